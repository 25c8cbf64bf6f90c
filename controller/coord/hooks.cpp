// Host coordinated-motion hooks of the controller link: device open, virtual device, device reset and
// library unload reach the host state through them.
#include "hooks.h"

#include "builders.h"
#include "crd_state.h"

namespace vyl {

void CrdStateHook() {}

int16_t VirtualDevEnable() {
    crd::Host().virtualDev = true;
    return 0;
}

bool VirtualDevIsOpen() {
    return crd::Host().virtualDev;
}

int16_t CrdHostReset() {
    crd::HostStateReset();
    return 0;
}

void CrdQueueFreeOnUnload() {
    crd::HostQueuesFree();
}

void CrdHostFresh() {
    crd::HostStateFresh();
    crd::SetSegmentTap(nullptr);
}

} // namespace vyl
