// Request decoding and reply encoding of the controller's command port.
#include "wire.h"

namespace emu {

uint8_t Sum8(const uint8_t* data, size_t n) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += data[i];
    return uint8_t(s & 0xFF);
}

// Fields of out are filled as decoding goes on, so after false they may be partly overwritten; the
// payload is assigned only once every check has passed.
bool DecodeRequest(const uint8_t* data, int n, Request* out) {
    if (n < 6 || n % 2 != 0)
        return false;
    out->type = data[0];
    out->longForm = data[0] == 10 || data[0] == 11;
    const int hdr = out->longForm ? 7 : 4;
    if (n < hdr + 2)
        return false;
    if (out->longForm)
        out->tag = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    else
        out->tag = data[1];
    const int len = data[hdr - 2] | data[hdr - 1] << 8;
    // The sum byte counts towards the even size: a short frame with length 3 takes 4 + 3 + 1 = 8
    // bytes, with length 4 it takes 9 and a pad makes 10.
    int total = hdr + len + 1;
    if (total % 2 != 0)
        ++total;
    // The exact size match also keeps the payload copy below inside the datagram. A pad byte may
    // hold any value but is part of the sum.
    if (total != n || Sum8(data, size_t(n - 1)) != data[n - 1])
        return false;
    out->payload.assign(data + hdr, data + hdr + len);
    return true;
}

std::vector<uint8_t> EncodeReply(const Request& req, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f;
    f.reserve(payload.size() + 10);
    f.push_back(6);
    if (req.longForm) {
        for (int i = 0; i < 4; ++i)
            f.push_back(uint8_t(req.tag >> (8 * i)));
    } else {
        f.push_back(uint8_t(req.tag));
    }
    f.push_back(uint8_t(payload.size()));
    f.push_back(uint8_t(payload.size() >> 8));
    f.insert(f.end(), payload.begin(), payload.end());
    // The pad must go in before the sum, which covers it and stays the last byte.
    if ((f.size() + 1) % 2 != 0)
        f.push_back(0);
    f.push_back(Sum8(f.data(), f.size()));
    return f;
}

std::vector<uint8_t> EncodeSearchReply(const std::string& id) {
    const std::string text = "This is HX8P52, ID:" + id;
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace emu
