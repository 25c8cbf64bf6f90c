// Test helpers of the run-time tests: a run-time on a manual clock and a disk folder of its own, and
// short forms of the packets the tools send.
#pragma once
#include "core/packethost.h"
#include "core/scriptengine.h"
#include "machine/machine.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace kvrt::test {

class RtFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / (std::string("kvrt_") + info->test_suite_name() + "_" +
                                                        info->name() + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        clock = std::make_shared<kvm::CManualClock>(1000000);
        machine = std::make_shared<kvm::CMachine>(clock);
        TRuntimeOptions o;
        o.diskRoot = (dir / "disk").string();
        o.machine = machine;
        rt = std::make_unique<CPacketHost>(o);
    }
    void TearDown() override {
        rt.reset();
        std::filesystem::remove_all(dir);
    }

    int16_t Write(const uint8_t* buf, int len) { return rt->WriteProc(buf, len); }
    int16_t Read(const uint8_t* buf, int len, uint8_t* reply, int cap = 1024) {
        int n = 0;
        return rt->ReadProc(buf, len, reply, cap, &n);
    }
    TScptSts Status() {
        uint8_t req[1024], reply[1024];
        const int len = kvpkt::BuildStatus(req);
        EXPECT_EQ(Read(req, len, reply), 0);
        TScptSts sts;
        memcpy(&sts, reply + 2, sizeof sts);
        return sts;
    }

    // Puts a script on the disk and loads it (class 11, long form). Returns the load result.
    int16_t LoadScript(const std::string& text, const std::string& name = "t.bin") {
        EXPECT_EQ(rt->Disk().WriteAll(name, reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
        uint8_t req[1024], reply[1024];
        const int len = kvpkt::BuildLoad(req, name);
        return Read(req, len, reply);
    }
    int16_t Sub(uint8_t sub, int32_t p1 = 0, int32_t p2 = 0) {
        uint8_t req[1024];
        return Write(req, kvpkt::BuildRunControl(req, sub, p1, p2));
    }
    int16_t Mask(uint8_t sub, uint32_t mask) {
        uint8_t req[1024];
        return Write(req, kvpkt::BuildTaskMask(req, sub, mask));
    }
    // Steps the run-time (machine time advancing 10 ms a step) until pred holds; false after maxSteps.
    template <class P> bool StepUntil(P&& pred, int maxSteps = 2000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (pred())
                return true;
            rt->Main();
            clock->Advance(10000);
        }
        return pred();
    }
    int16_t RunSts() { return rt->RunSts(); }
    // Message text of a status record ("" when none).
    static std::string Message(const TScptSts& s) {
        if (s.msgLen <= 0 || s.watchLen < 0 || s.watchLen > 511)
            return "";
        return std::string(s.text + s.watchLen + 1);
    }
    static std::string Watch(const TScptSts& s) { return std::string(s.text, size_t(s.watchLen)); }
    std::string Global(const std::string& name) {
        uint8_t req[1024], reply[1024];
        const int len = kvpkt::BuildGetGlobal(req, name);
        EXPECT_EQ(Read(req, len, reply), 0);
        return std::string(reinterpret_cast<char*>(reply + 2));
    }
    // Collects the messages of status reads until the run-time has none left.
    std::string DrainMessages() {
        std::string all;
        for (int i = 0; i < 100; ++i) {
            const std::string m = Message(Status());
            if (m.empty())
                break;
            all += m + "\n";
        }
        return all;
    }

    std::filesystem::path dir;
    std::shared_ptr<kvm::CManualClock> clock;
    std::shared_ptr<kvm::CMachine> machine;
    std::unique_ptr<CPacketHost> rt;
};

} // namespace kvrt::test
