// Fuzzes the run-time calls that turn a controller's reply into the caller's records (status, task status,
// a global's value, user variables, statistics, registers, upload and listing blocks): a stand-in link
// answers with the input's replies. The caller's buffers are exact-size, and a single reply's bytes past
// what the request can be answered with are unreadable, so a reader that strays is caught.
#include "fuzz_util.h"
#include "replay_link.h"
#include "scpt_reply_calls.h"

#include "scptruntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::TReplyInput in;
    if (!kvfuzz::DecodeReplyInput(data, size, &in))
        return 0;
    auto* link = new CReplayLink(std::move(in.replies));
    link->guardTail = kvfuzz::ReadsOnce(in.call);
    CScptRunTime rt;
    rt.UseLink(link);
    if (rt.Scpt_ConnectByHandle(1) != 0)
        __builtin_trap();
    kvfuzz::RunReplyCall(rt, in.call, in.a, in.b, kvfuzz::ScratchDir());
    link->Settle();
    return 0;
}
