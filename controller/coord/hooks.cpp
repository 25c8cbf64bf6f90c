// Host coordinated-motion hooks of the controller link. The coordinated-motion state replaces the
// bodies of the reset and unload hooks.
#include "hooks.h"

#include <atomic>

namespace vyl {

namespace {
std::atomic<bool> g_virtualDev{false};
}

void CrdStateHook() {}

int16_t VirtualDevEnable() {
    g_virtualDev = true;
    return 0;
}

bool VirtualDevIsOpen() { return g_virtualDev; }

int16_t CrdHostReset() { return 0; }

void CrdQueueFreeOnUnload() {}

} // namespace vyl
