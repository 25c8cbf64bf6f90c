// The library's load and unload, and the reset of all library-wide state.
#include "lifetime.h"

#include "link/cmdlog.h"
#include "link/errtable.h"
#include "link/hooks.h"
#include "link/platform/debugout.h"
#include "link/search.h"
#include "link/transport.h"

namespace vyl {

namespace {

// Opens the sockets when the library loads; releases everything in a safe order when it unloads.
struct LibLifetime {
    LibLifetime() { TransportOpen(); }
    ~LibLifetime() { LibUnload(); }
} g_lifetime;

} // namespace

void LibStateReset() {
    CmdLogReset(); // first: closing the log also reaches the transport (its trace flag)
    TransportReset();
    SearchReset();
    HooksRun(Hook::StateFresh);
    platform::SetDebugSink(nullptr);
}

// Everything the library made on the heap goes back, so that a program that unloads and loads it again
// keeps nothing of the old one. The error texts go last: everything before may still look one up.
void LibUnload() {
    LibDetach();
    HooksRun(Hook::Unload);
    CmdLogRelease();
    SearchRelease();
    TransportRelease();
    ErrTableRelease();
}

} // namespace vyl
