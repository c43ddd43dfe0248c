#pragma once

// The host side of the single-part interface: the loaded plug-in and an instance made from it.
#include "host/run/single_part_instance.h"
#include "host/run/single_part_plugin.h"
