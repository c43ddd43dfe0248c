// The library's one export.
#include "bpm_clock/bpm_clock.h"
#include "single_part/module_entries.h"

KX_MODULE_MAIN(bpmClockMain, bpm_clock::BpmClock);
