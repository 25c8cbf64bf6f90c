// The reset of all library-wide state: the one place that knows every piece of it.
#pragma once

namespace vyl {

// Returns the library to what a freshly loaded library holds: no device slot open, an empty search table,
// the link's targets, tag counters, connection states and settings (time-out, retries, trace, tag base,
// long tags, protocol level) at their defaults, the command log off, the host state of coordinated motion
// new, no segment tap and no debugger sink. Only while no other thread uses the library; test programs
// call it before each test case, so that cases pass in one process and in any order.
void LibStateReset();

} // namespace vyl
