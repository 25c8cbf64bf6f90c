// Connecting a test to its emulated controller, one helper per road. The product's device search listens
// a fixed short window; a loaded machine (or a sanitized emulator) may answer it late, and the reply is
// lost with the search's socket. The tests that use these check what runs over the link, not the search's
// timing, so they search again while no controller answered; the search's own tests call the roads bare.
#pragma once
#include "kvtest/wait.h"

#include <cstdint>
#if __has_include("vyl_ziv20.h")
#include "vyl_ziv20.h"
#endif
#if __has_include("kv_scpt_itf.h")
#include "kv_scpt_itf.h"
#endif

namespace kvtest {

// Calls open (a road's connect, 0 once connected) again while it fails with unanswered, the road's code
// for a search that found no controller; gives its last result, so that another failure shows its code.
template <class Open>
int OpenedWithin(Open open, int unanswered, Ms base = kWait) {
    int r = unanswered;
    WaitUntil([&] { return (r = open()) != unanswered; }, base);
    return r;
}

// A script run-time link (Scpt_Connect) connected to the first controller found.
template <class RunTime>
bool ConnectedWithin(RunTime& rt, Ms base = kWait) {
    return WaitUntil([&rt] { return rt.Scpt_Connect(0) == 0; }, base);
}

// A tool's dialog (make gives it in a std::unique_ptr) whose action act got past the device search: while the
// dialog's lines show that its search found no controller (unanswered), the action runs on a fresh dialog.
template <class Make, class Act, class Unanswered>
auto ActedWithin(Make make, Act act, Unanswered unanswered, Ms base = kWait) -> decltype(make()) {
    decltype(make()) dialog;
    WaitUntil([&] { dialog = make(); act(*dialog); return !unanswered(*dialog); }, base);
    return dialog;
}

#if __has_include("vyl_ziv20.h")
// The controller library's open by search index (VYL_DevOpen; 3: no controller at that index).
inline int DevOpenedWithin(int16_t index, uint16_t* handle, Ms base = kWait) {
    return OpenedWithin([&] { return VYL_DevOpen(index, handle); }, 3, base);
}
#endif

#if __has_include("kv_scpt_itf.h")
// A slot of the flat script interface initialised on the first controller found (ScptItf_Init).
inline int ItfInitWithin(uint32_t slot, int32_t timeoutMs, int32_t retries, Ms base = kWait) {
    return OpenedWithin([&] { return ScptItf_Init(slot, 0, 0, timeoutMs, retries); }, SCPTITF_ERR_CONNECT, base);
}
#endif

} // namespace kvtest
