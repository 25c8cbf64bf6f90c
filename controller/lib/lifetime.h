// The library's lifetime and the reset of all library-wide state. The link's own pieces are reset here by
// name; every module above the link resets through the hooks it registered (link/hooks.h).
#pragma once

namespace vyl {

// Returns the library to what a freshly loaded library holds: no device slot open, an empty search table,
// the link's targets, tag counters, connection states and settings (time-out, retries, trace, tag base,
// long tags, protocol level) at their defaults, the command log off, every registered module fresh (the
// host state of coordinated motion new, no segment tap) and no debugger sink. Only while no other thread
// uses the library; test programs call it before each test case, so that cases pass in one process and
// in any order.
void LibStateReset();

// The library unload: the link detaches (reconnect thread joined, sockets closed, command log closed),
// the modules' unload hooks run, then the link's own state goes back to the heap. Runs when the process
// ends or the library is unloaded; nothing may call into the library after it.
void LibUnload();

} // namespace vyl
