// Host coordinated-motion hooks: device open, virtual device, device reset, the library-wide reset and the
// library unload reach the host state through them. They register themselves while the library loads, in
// the file that defines them, so that they are present wherever the host state is.
#include "hooks.h"

#include "builders.h"
#include "crd_state.h"
#include "link/hooks.h"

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

void CrdHostRelease() {
    crd::HostStateRelease();
}

void CrdHostFresh() {
    crd::HostStateFresh();
    crd::SetSegmentTap(nullptr);
}

namespace {

const bool g_registered =
    HookAdd(Hook::DevOpening, CrdStateHook) && HookAdd(Hook::VirtualDevOpen, [] { VirtualDevEnable(); }) &&
    HookAdd(Hook::DevReset, [] { CrdHostReset(); }) && HookAdd(Hook::StateFresh, CrdHostFresh) &&
    HookAdd(Hook::Unload, CrdHostRelease);

} // namespace

} // namespace vyl
