// The reset of all library-wide state. A module that gains state of its own adds its reset here.
#include "libstate.h"

#include "../coord/hooks.h"
#include "cmdlog.h"
#include "platform/debugout.h"
#include "search.h"
#include "transport.h"

namespace vyl {

void LibStateReset() {
    CmdLogReset(); // first: closing the log also reaches the transport (its trace flag)
    TransportReset();
    SearchReset();
    CrdHostFresh();
    platform::SetDebugSink(nullptr);
}

} // namespace vyl
