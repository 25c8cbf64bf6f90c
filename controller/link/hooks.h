// The points where the link and the library's lifetime hand over to the host-side modules above them.
// A module registers its own functions once, while the library loads; the link and the lifetime run
// whatever is registered, so that nothing here names the modules it serves.
#pragma once
#include <cstdint>

namespace vyl {

enum class Hook : uint8_t {
    DevOpening,     // every open, before its search
    VirtualDevOpen, // VYL_DevOpen(32767): the virtual device is open
    DevReset,       // a device reset the controller accepted
    StateFresh,     // the library-wide reset: every module back to a fresh load's state
    Unload,         // the last step of the library unload
    Count
};

using HookFn = void (*)();

// Adds fn to the point's list; returns false when the list is full (nothing is added). Only during
// static initialisation, before any other thread uses the library.
bool HookAdd(Hook point, HookFn fn);

// Runs the point's functions in the order they were added.
void HooksRun(Hook point);

} // namespace vyl
