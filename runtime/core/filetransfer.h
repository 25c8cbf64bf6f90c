// File transfer of the simulated controller (packet classes 7 to 10) on the virtual disk. A download
// collects its blocks in memory and writes the file whole at its end packet, so an interrupted download
// never leaves half a file. Upload and directory blocks are answered by toggle: a block request with the
// same toggle as the one before is a retry and gets the same block again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvm {
class CVirtualDisk;
}

namespace kvrt {

class CFileTransfer {
public:
    static constexpr size_t kMaxFileBytes = 16u << 20; // larger than the tools' 10 MB limit
    static constexpr size_t kMaxNameBytes = 255;
    static constexpr int kBlock = 1000;

    explicit CFileTransfer(kvm::CVirtualDisk& disk) : m_disk(disk) {}

    int16_t DownloadStart(std::string_view name);
    int16_t DownloadData(const uint8_t* data, int n);
    int16_t DownloadEnd();

    // `allowed` decides whether a resolved file may be read (the read-back pass word).
    int16_t UploadStart(std::string_view name, bool allowed);
    // Writes i16 n at reply[4] and n bytes from reply[6]; *len = 6 + n. cap = reply capacity.
    int16_t UploadBlock(uint8_t toggle, uint8_t* reply, int cap, int* len);
    void UploadAbort();

    int16_t DirStart(std::string_view dir);
    // Writes u8 last at reply[2] and the NUL-terminated text from reply[4].
    int16_t DirBlock(uint8_t toggle, uint8_t* reply, int cap, int* len);

    int16_t Delete(std::string_view name);

    // The disk's file as the engine loads it (kRtBinOpen when missing, kRtPathLong for a long name).
    int16_t ReadScript(std::string_view name, std::string* text) const;

private:
    struct TOutgoing {
        bool open = false;
        std::vector<uint8_t> data;
        size_t offset = 0;   // start of the current block
        size_t blockLen = 0; // bytes of the current block
        uint8_t toggle = 0;  // toggle of the current block (0 before the first)
        bool done = false;   // the final block has been sent
    };
    static bool NextBlock(TOutgoing& o, uint8_t toggle, size_t maxBlock);

    kvm::CVirtualDisk& m_disk;
    bool m_dlOpen = false;
    std::string m_dlName;
    std::vector<uint8_t> m_dlData;
    TOutgoing m_up;
    TOutgoing m_dir;
};

} // namespace kvrt
