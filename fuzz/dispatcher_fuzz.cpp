// Fuzzes the run-time's whole packet dispatcher: a fresh run-time (own machine on a manual clock, empty
// disk) takes a sequence of packets, each followed by one step, as a tool would send them. Input: records
// of [kind][length, 2 bytes little-endian][packet]; kind bit 0 chooses a read packet (with a reply) over a
// write packet. No exception may leave a packet.
#include "fuzz_util.h"

#include "core/packethost.h"
#include "machine/machine.h"
#include "machine/machineclock.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxPackets = 16;
constexpr int kSliceUs = 500; // a runaway script costs little per step
constexpr int64_t kStepUs = 10000;

struct TPacket {
    bool read;
    std::vector<uint8_t> bytes;
};

std::vector<TPacket> Split(const uint8_t* data, size_t size) {
    std::vector<TPacket> packets;
    size_t i = 0;
    while (i + 3 <= size && int(packets.size()) < kMaxPackets) {
        const bool read = (data[i] & 1) != 0;
        const size_t len = std::min<size_t>({size_t(data[i + 1] | data[i + 2] << 8), size - i - 3,
                                             size_t(kvpkt::kPacketSize)});
        packets.push_back({read, std::vector<uint8_t>(data + i + 3, data + i + 3 + len)});
        i += 3 + len;
    }
    return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string disk = kvfuzz::ScratchDir() + "/disk";
    std::filesystem::remove_all(disk); // every input starts on an empty disk
    auto clock = std::make_shared<kvm::CManualClock>(1000000);
    kvrt::TRuntimeOptions options;
    options.diskRoot = disk;
    options.machine = std::make_shared<kvm::CMachine>(clock);
    options.sliceUs = kSliceUs;
    kvrt::CPacketHost rt(options);
    for (const TPacket& p : Split(data, size)) {
        if (p.read) {
            std::vector<uint8_t> reply(kvpkt::kPacketSize);
            int len = 0;
            rt.ReadProc(p.bytes.data(), int(p.bytes.size()), reply.data(), int(reply.size()), &len);
            if (len < 0 || len > int(reply.size()))
                __builtin_trap();
        } else {
            rt.WriteProc(p.bytes.data(), int(p.bytes.size()));
        }
        rt.Main();
        clock->Advance(kStepUs);
    }
    return 0;
}
