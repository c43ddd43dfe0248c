// The library's two exports. It holds one module, number 0, and refuses every other number.
#include "panel_switch/panel_switch.h"
#include "split/split_entries.h"

KX_SPLIT_MODULE_PROPERTIES(panel_switch::fillModuleProperties);
KX_SPLIT_MAKE_MODULE(panel_switch::PanelSwitchProcess, panel_switch::PanelSwitchEditor);
