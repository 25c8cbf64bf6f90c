// The emulated controller's device-wide state behind the device and system command words: user
// parameter area, battery-backed memory, output-message queue, identity, version, device parameters,
// data collection, and the sub-word handlers of the generic channel (words 1252 and 1253).
#pragma once
#include "backsram.h"
#include "controller_emulator.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

class CDeviceState {
public:
    static constexpr size_t kUserParaSize = 16384;  // bytes of the user parameter area
    static constexpr size_t kBackSramSize = CBackSram::kGeneralSize; // general area of battery-backed memory

    CDeviceState();

    // Queues bytes that the controller's output-message query hands out (at most 254 per reply).
    void PushOutputMsg(const std::string& bytes);
    size_t OutputMsgQueued() const;
    void SetVersionRecord(const std::array<uint8_t, 8>& record);
    void SetUid(const std::array<uint8_t, 16>& uid);
    std::string Id() const;
    uint8_t UserApp() const;
    std::vector<uint8_t> UserPara(size_t start, size_t n) const;
    // Battery-backed memory: empty, or false, when the bytes do not lie inside one of its regions.
    std::vector<uint8_t> BackSram(size_t address, size_t n) const;
    bool WriteBackSram(size_t address, const std::vector<uint8_t>& bytes);

    // Sub-word handlers of the generic channel. A read handler fills the reply (it is cut or padded to
    // the length the request asked for); the Command it receives carries the sub-word as its word and
    // the data after the sub-word (and reply length) as its arguments.
    void SetCommonReadHandler(uint16_t subWord, CommandHandler handler);
    void SetCommonWriteHandler(uint16_t subWord, CommandHandler handler);

private:
    friend void InstallDeviceWords(CControllerEmulator& emu);

    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_userPara;
    CBackSram m_backSram;
    std::string m_outputMsg;
    std::array<uint8_t, 8> m_version;
    std::array<uint8_t, 16> m_uid;
    std::string m_id;
    uint8_t m_userApp = 0;
    uint32_t m_cmdDebugFlag = 0;
    std::map<uint32_t, uint32_t> m_params;
    std::vector<uint8_t> m_collectConfig;
    uint16_t m_collectOn = 0;
    uint32_t m_collectCount = 0;
    std::map<uint16_t, CommandHandler> m_commonRead;
    std::map<uint16_t, CommandHandler> m_commonWrite;
};

void InstallDeviceWords(CControllerEmulator& emu);

} // namespace emu
