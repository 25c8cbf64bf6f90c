// The run-time calls that read a controller's reply into the caller's records, as the reply fuzz target and
// its seeds run them, and the target's input: [call][a][b], then the replies in the order the call reads
// them, each as [u16 length][bytes] (the last one may be cut short by the input's end).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScptRunTime;

namespace kvfuzz {

using ReplyBytes = std::vector<uint8_t>;

enum class EReplyCall : uint8_t {
    Status, TaskStatus, GlobalValue, UserVar, Stats, Modbus, Upload, Dir, Output, Count
};

struct TReplyInput {
    EReplyCall call = EReplyCall::Status;
    uint8_t a = 0; // call arguments, see RunReplyCall
    uint8_t b = 0;
    std::vector<ReplyBytes> replies;
};

bool DecodeReplyInput(const uint8_t* data, size_t size, TReplyInput* out);
ReplyBytes EncodeReplyInput(const TReplyInput& in);

// True when the call reads one reply (upload and listing read one per block, the output one per record).
bool ReadsOnce(EReplyCall call);

// Runs the call on rt with the caller's records and buffers allocated at their exact sizes, so that a
// write past one is caught. a and b pick the arguments: the task (a); the user variables' type (a & 7),
// area (a >> 3) and count (b); the statistics reset (a & 1); the register count (a) and type (b). The
// upload and the listing write into dir; the output reads up to a + 1 records through the output reader. Traps when a global's value comes back without its NUL.
short RunReplyCall(CScptRunTime& rt, EReplyCall call, uint8_t a, uint8_t b, const std::string& dir);

} // namespace kvfuzz
