// The library's two exports: one module, number 0.
#include "level_light.h"
#include "split/split_entries.h"

KX_SPLIT_MODULE_PROPERTIES(example::describeLevelLight);
KX_SPLIT_MAKE_MODULE(example::LevelLightProcess, example::LevelLightEditor);
