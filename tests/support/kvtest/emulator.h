// A test's emulated controller: one way to start it, and the recorder that answers the script packets in
// place of the emulator's own run-time where a test plays the controller's script side.
#pragma once
#include "controller_emulator.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

// Stops an emulator already in slot, then starts a new one there; the result says why it did not start.
inline ::testing::AssertionResult StartEmulator(std::unique_ptr<emu::CControllerEmulator>& slot,
                                                emu::EmulatorConfig config = {}) {
    if (slot)
        slot->Stop();
    slot.reset(new emu::CControllerEmulator(std::move(config)));
    std::string error;
    if (!slot->Start(&error))
        return ::testing::AssertionFailure() << "the emulator did not start: " << error;
    return ::testing::AssertionSuccess();
}

// One script packet as the controller received it.
struct UserPacket {
    uint8_t type; // 6 read, 7 write
    std::vector<uint8_t> bytes;
};

// Records every script packet and answers it with a status (0 unless set), a read with zeroed data of the
// request's length. Outlives the emulator it answers for.
class UserPacketRecorder {
public:
    void AnswerFor(emu::CControllerEmulator& e) {
        e.SetUserHandler([this](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_packets.push_back({type, std::vector<uint8_t>(data, data + n)});
            if (type == 6)
                reply.assign(n, 0);
            return m_status;
        });
    }
    void SetStatus(int16_t status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }
    std::vector<UserPacket> Packets() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<UserPacket> m_packets;
    int16_t m_status = 0;
};

} // namespace kvtest
