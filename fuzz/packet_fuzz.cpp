// Fuzzes the script command packets: any bytes as a request (the run-time's parser) and as an upload or
// directory reply (the readers of kv_scpt_comm). Every view a reader hands out must lie inside the input.
#include "packet/scptpacket.h"

#include <vector>

namespace {

bool Inside(const uint8_t* p, size_t n, const std::vector<uint8_t>& buf) {
    return n == 0 || (p >= buf.data() && p + n <= buf.data() + buf.size());
}

bool Inside(std::string_view v, const std::vector<uint8_t>& buf) {
    return Inside(reinterpret_cast<const uint8_t*>(v.data()), v.size(), buf);
}

void CheckRequest(const std::vector<uint8_t>& buf) {
    kvpkt::TRequest r;
    if (kvpkt::ParseRequest(buf.data(), int(buf.size()), &r) != kvpkt::kParseOk)
        return;
    if (!Inside(r.text, buf) || !Inside(r.value, buf) || r.dataLen < 0 ||
        !Inside(r.data, size_t(r.dataLen), buf))
        __builtin_trap();
    if (r.cls == kvpkt::kClsModbus && (!Inside(r.types, 2u * r.count, buf) ||
                                       !Inside(r.offsets, 2u * r.count, buf) || !Inside(r.values, 4u * r.count, buf)))
        __builtin_trap();
}

void CheckReplies(const std::vector<uint8_t>& buf) {
    int n = 0;
    const uint8_t* data = nullptr;
    if (kvpkt::ReadUploadReply(buf.data(), int(buf.size()), &n, &data) && !Inside(data, size_t(n), buf))
        __builtin_trap();
    bool last = false;
    std::string_view text;
    if (kvpkt::ReadDirReply(buf.data(), int(buf.size()), &last, &text) && !Inside(text, buf))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(kvpkt::kPacketSize))
        return 0;
    const std::vector<uint8_t> buf(data, data + size); // exact size: reads past the packet are caught
    CheckRequest(buf);
    CheckReplies(buf);
    return 0;
}
