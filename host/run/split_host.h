#pragma once

// The host side of the split interface, one header per part: the loaded plug-in, the
// processing object, the editor object, the pin store and the instance that makes both in
// the host's order.
#include "host/run/split_editor.h"
#include "host/run/split_instance.h"
#include "host/run/split_pin_store.h"
#include "host/run/split_plugin.h"
#include "host/run/split_processor.h"
