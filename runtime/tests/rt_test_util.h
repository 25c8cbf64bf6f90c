// Test helpers of the run-time tests: a run-time on a manual clock and a disk folder of its own, and
// short forms of the packets the tools send.
#pragma once
#include "core/scptruntime.h"
#include "machine/machine.h"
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
        dir = std::filesystem::temp_directory_path() /
              (std::string("kvrt_") + info->test_suite_name() + "_" + info->name() + "_" +
               std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        clock = std::make_shared<kvm::CManualClock>(1000000);
        machine = std::make_shared<kvm::CMachine>(clock);
        TRuntimeOptions o;
        o.diskRoot = (dir / "disk").string();
        o.machine = machine;
        rt = std::make_unique<CScptRuntime>(o);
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

    std::filesystem::path dir;
    std::shared_ptr<kvm::CManualClock> clock;
    std::shared_ptr<kvm::CMachine> machine;
    std::unique_ptr<CScptRuntime> rt;
};

} // namespace kvrt::test
