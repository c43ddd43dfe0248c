#pragma once

namespace kx::host::validate {

// Which records the host passes a rig's objects are placed in pages of their own.
enum class Guarding {
    None,
    // Every record the host hands the module to read: time information, events, texts.
    Handed,
    // Those, and every record the host's own walk lends the module to fill: its pin
    // descriptors and its properties.
    HandedAndLent,
};

}  // namespace kx::host::validate
