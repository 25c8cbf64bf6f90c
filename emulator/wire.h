// Frames as the controller sees them: request decoding and reply encoding, written for the emulator
// on its own so that it checks the library rather than agreeing with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct Request {
    uint8_t type = 0;
    uint32_t tag = 0; // low byte only in the short form
    bool longForm = false;
    std::vector<uint8_t> payload;
};

// Decodes one datagram; false when its length fields, padding or sum do not hold.
bool DecodeRequest(const uint8_t* data, int n, Request* out);

// Encodes [6][tag][len][payload][pad][sum] in the request's header form.
std::vector<uint8_t> EncodeReply(const Request& req, const std::vector<uint8_t>& payload);

// The reply to a device search: "This is HX8P52, ID:" followed by the controller's ID.
std::vector<uint8_t> EncodeSearchReply(const std::string& id);

uint8_t Sum8(const uint8_t* data, size_t n);

} // namespace emu
