/*
 * Moves whole files and directory listings between packet blocks and the virtual disk. A download
 * must run start, data, end, and reaches the disk only at the end. An upload or listing is read
 * completely at its start, then cut into blocks by NextBlock. Each of the three has its own state,
 * so they can be open side by side, while a new start discards the previous transfer of its kind.
 */
#include "core/filetransfer.h"

#include "core/rterrors.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <algorithm>
#include <cstring>

namespace kvrt {

namespace {

int16_t DiskCode(int r) {
    return r == kvm::kDiskOk ? int16_t(kRtOk) : int16_t(kRtFileIo);
}

} // namespace

int16_t CFileTransfer::DownloadStart(std::string_view name) {
    m_dlOpen = false;
    m_dlData.clear();
    if (name.size() > kMaxNameBytes)
        return kRtPathLong;
    std::string path;
    // The resolved path is dropped: the call only tests the name, and DownloadEnd passes the name
    // as given to the disk.
    if (m_disk.Resolve(std::string(name), &path) != kvm::kDiskOk)
        return kRtFileIo;
    m_dlName = name;
    m_dlOpen = true;
    return kRtOk;
}

int16_t CFileTransfer::DownloadData(const uint8_t* data, int n) {
    if (!m_dlOpen)
        return kRtFileFormat;
    // Going over the limit closes the download, so later blocks and the end packet get
    // kRtFileFormat and nothing is written.
    if (m_dlData.size() + size_t(n) > kMaxFileBytes) {
        m_dlOpen = false;
        m_dlData.clear();
        return kRtFileIo;
    }
    m_dlData.insert(m_dlData.end(), data, data + n);
    return kRtOk;
}

int16_t CFileTransfer::DownloadEnd() {
    if (!m_dlOpen)
        return kRtFileFormat;
    // Closed before the write, so after a disk error the host must begin again with DownloadStart.
    m_dlOpen = false;
    const int r = m_disk.WriteAll(m_dlName, m_dlData.data(), m_dlData.size());
    m_dlData.clear();
    m_dlData.shrink_to_fit();
    return DiskCode(r);
}

int16_t CFileTransfer::UploadStart(std::string_view name, bool allowed) {
    m_up = TOutgoing{};
    if (name.size() > kMaxNameBytes)
        return kRtPathLong;
    // Tested before the disk is read, so a refused request gets kRtPassword even when the file is
    // missing.
    if (!allowed)
        return kRtPassword;
    const int r = m_disk.ReadAll(std::string(name), kMaxFileBytes, &m_up.data);
    if (r != kvm::kDiskOk)
        return DiskCode(r);
    m_up.open = true;
    return kRtOk;
}

bool CFileTransfer::NextBlock(TOutgoing& o, uint8_t toggle, size_t maxBlock) {
    if (!o.open)
        return false;
    // Toggle 0 marks that no block has been cut yet, so it is not matched as a retry.
    if (toggle == o.toggle && o.toggle != 0)
        return true; // a retry: the same block again
    if (o.done)
        return false;
    // Steps over the previous block; blockLen is 0 before the first, which therefore starts at
    // offset 0.
    o.offset += o.blockLen;
    o.blockLen = std::min(maxBlock, o.data.size() - o.offset);
    o.toggle = toggle;
    // Only a short block ends the transfer: 2500 bytes go as 1000, 1000, 500, but 2000 bytes as
    // 1000, 1000 and an empty block.
    o.done = o.blockLen < maxBlock;
    return true;
}

int16_t CFileTransfer::UploadBlock(uint8_t toggle, uint8_t* reply, int cap, int* len) {
    // Needs room for a full block even if the next is shorter, and is tested before NextBlock so
    // that a refusal does not skip data.
    if (cap < 6 + kBlock)
        return kRtLength;
    if (!NextBlock(m_up, toggle, kBlock))
        return kRtFileFormat;
    reply[2] = reply[3] = 0;
    kvpkt::PutU16(reply + 4, uint16_t(m_up.blockLen));
    // An empty file has no storage at all: copy through iterators, never from a null pointer.
    std::copy_n(m_up.data.begin() + long(m_up.offset), m_up.blockLen, reply + 6);
    *len = 6 + int(m_up.blockLen);
    return kRtOk;
}

void CFileTransfer::UploadAbort() {
    m_up = TOutgoing{};
}

int16_t CFileTransfer::DirStart(std::string_view dir) {
    m_dir = TOutgoing{};
    if (dir.size() > kMaxNameBytes)
        return kRtPathLong;
    std::string listing;
    const int r = m_disk.List(std::string(dir), &listing);
    if (r != kvm::kDiskOk)
        return DiskCode(r);
    m_dir.data.assign(listing.begin(), listing.end());
    m_dir.open = true;
    return kRtOk;
}

int16_t CFileTransfer::DirBlock(uint8_t toggle, uint8_t* reply, int cap, int* len) {
    if (cap < 5 + kBlock)
        return kRtLength;
    if (!NextBlock(m_dir, toggle, kBlock))
        return kRtFileFormat;
    reply[2] = m_dir.done ? 1 : 0;
    reply[3] = 0;
    std::copy_n(m_dir.data.begin() + long(m_dir.offset), m_dir.blockLen, reply + 4);
    // The terminator follows the text and is counted in the length: a full block puts it at
    // reply[1004] and gives 1005.
    reply[4 + m_dir.blockLen] = 0;
    *len = 5 + int(m_dir.blockLen);
    return kRtOk;
}

int16_t CFileTransfer::Delete(std::string_view name) {
    if (name.size() > kMaxNameBytes)
        return kRtPathLong;
    return DiskCode(m_disk.Remove(std::string(name)));
}

// Leaves *text unchanged on failure and does not touch a transfer in progress.
int16_t CFileTransfer::ReadScript(std::string_view name, std::string* text) const {
    if (name.empty())
        return kRtBinOpen;
    if (name.size() > kMaxNameBytes)
        return kRtPathLong;
    std::vector<uint8_t> data;
    if (m_disk.ReadAll(std::string(name), kMaxFileBytes, &data) != kvm::kDiskOk)
        return kRtBinOpen;
    text->assign(data.begin(), data.end());
    return kRtOk;
}

} // namespace kvrt
