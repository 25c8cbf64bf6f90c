// A small client of the script run-time behind a controller's user-command channel: it sends the script
// command packets through vyl_ziv20, as the tools' controller link does. Used by the demo and the tests.
#pragma once
#include "packet/scptpacket.h"
#include "vyl_ziv20.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace kvrt::client {

// Opens the first controller found; a controller that is still starting may miss the first searches.
inline int16_t OpenFirst(uint16_t* dev) {
    int16_t r = -1;
    for (int i = 0; i < 50 && r != 0; ++i) {
        r = VYL_DevOpen(0, dev);
        if (r != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r;
}

inline int16_t Write(uint16_t dev, const uint8_t* req, int len) {
    return VYL_UserCmdWrite(dev, req, uint32_t(len));
}

// A read whose reply is as long as the request; the packet's data land in reply[2..].
inline int16_t Read(uint16_t dev, const uint8_t* req, int len, uint8_t* reply) {
    return VYL_UserCmdRead(dev, req, uint32_t(len), reply + 2, uint32_t(len));
}

// Downloads `text` as the disk file `name` in blocks of 1000 bytes, then has the run-time load it.
// Sends a file to the controller: start, the data in blocks, end.
inline int16_t Download(uint16_t dev, const std::string& text, const std::string& name) {
    uint8_t req[kvpkt::kPacketSize];
    int16_t r = Write(dev, req, kvpkt::BuildDownloadStart(req, name));
    for (size_t off = 0; r == 0 && off < text.size(); off += kvpkt::kTransferBlock) {
        const int n = int(std::min<size_t>(kvpkt::kTransferBlock, text.size() - off));
        r = Write(dev, req,
                  kvpkt::BuildDownloadData(req, reinterpret_cast<const uint8_t*>(text.data()) + off, n));
    }
    if (r == 0)
        r = Write(dev, req, kvpkt::BuildDownloadEnd(req));
    return r;
}

inline int16_t DownloadAndLoad(uint16_t dev, const std::string& text, const std::string& name) {
    int16_t r = Download(dev, text, name);
    if (r == 0) {
        uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2];
        r = Read(dev, req, kvpkt::BuildLoad(req, name), reply);
    }
    return r;
}

inline int16_t RunControl(uint16_t dev, uint8_t sub) {
    uint8_t req[kvpkt::kPacketSize];
    return Write(dev, req, kvpkt::BuildRunControl(req, sub));
}

inline int16_t Status(uint16_t dev, TScptSts* sts) {
    uint8_t req[kvpkt::kPacketSize], reply[kvpkt::kPacketSize + 2] = {};
    const int16_t r = Read(dev, req, kvpkt::BuildStatus(req), reply);
    if (r == 0)
        memcpy(sts, reply + 2, sizeof *sts);
    return r;
}

inline std::string Message(const TScptSts& s) {
    if (s.msgLen <= 0 || s.watchLen < 0 || s.watchLen > 510)
        return "";
    return std::string(s.text + s.watchLen + 1, strnlen(s.text + s.watchLen + 1, size_t(511 - s.watchLen)));
}

} // namespace kvrt::client
