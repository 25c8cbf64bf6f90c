// Connecting a test's script link to its emulated controller.
#pragma once
#include "kvtest/wait.h"

namespace kvtest {

// Connects the link (a script run-time link: Scpt_Connect) to the first controller found, searching again
// while a loaded machine leaves a search unanswered within its window: the tests that use it check what
// runs over the link, not the search's timing.
template <class RunTime>
bool ConnectedWithin(RunTime& rt, Ms base = kWait) {
    return WaitUntil([&rt] { return rt.Scpt_Connect(0) == 0; }, base);
}

} // namespace kvtest
