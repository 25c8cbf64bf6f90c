// A test's emulated controller: one way to start it, and the recorder that answers the script packets in
// place of the emulator's own run-time where a test plays the controller's script side.
#pragma once
#include "controller_emulator.h"

#include <functional>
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

// What the test's script side answers to a packet: a status and, to a read, the reply data (the reply is
// cut or padded with zeros to the request's length, as the controller's own run-time answers).
struct UserAnswer {
    int16_t status = 0;
    std::vector<uint8_t> data;
};

// Records every script packet and answers it through the responder, or without one with a status (0
// unless set) and, to a read, zeroed data. Outlives the emulator it answers for.
class UserPacketRecorder {
public:
    using Responder = std::function<UserAnswer(uint8_t type, const std::vector<uint8_t>& bytes)>;

    void AnswerFor(emu::CControllerEmulator& e) {
        e.SetUserHandler([this](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
            std::vector<uint8_t> bytes(data, data + n);
            Responder respond;
            UserAnswer answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_packets.push_back({type, bytes});
                respond = m_responder;
                answer.status = m_status;
            }
            // Called outside the lock: a responder may ask for the packets so far.
            if (respond)
                answer = respond(type, bytes);
            if (type == 6) {
                reply = std::move(answer.data);
                reply.resize(n, 0);
            }
            return answer.status;
        });
    }
    void SetStatus(int16_t status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }
    void Respond(Responder f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(f);
    }
    std::vector<UserPacket> Packets() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<UserPacket> m_packets;
    Responder m_responder;
    int16_t m_status = 0;
};

} // namespace kvtest
