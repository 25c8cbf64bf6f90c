// The host side of coordinated motion at device open, virtual device, device reset and library unload.
// Each is registered with the link's hook points (link/hooks.h) when the library loads.
#pragma once
#include <cstdint>

namespace vyl {

void CrdStateHook();        // before every open's search
int16_t VirtualDevEnable(); // VYL_DevOpen(32767): the planner works without frames
bool VirtualDevIsOpen();
int16_t CrdHostReset();      // after a successful VYL_DevReset
void CrdHostRelease();       // library unload: the host state goes
void CrdHostFresh();         // the host state as a fresh load has it, no segment tap

} // namespace vyl
