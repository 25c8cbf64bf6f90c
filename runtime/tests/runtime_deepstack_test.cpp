// Scripts that run with a deep call stack, stepped by threads of their own while a host asks and stops.
// Each quantum's end marks every frame of the running coroutine (the hook the preemption timer sets), so
// the deeper the stack, the longer the timer's signal takes; several run-times at once, more than the
// processors, stretch it further. Every run must still answer a host and end at a stop, round after round.
#include "core/packethost.h"
#include "core/rterrors.h"
#include "kvtest/wait.h"
#include "machine/machine.h"
#include "machine/virtualdisk.h"
#include "packet/scptpacket.h"
#include "platform/preempttimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kvrt::CPacketHost;

struct TDeepScript {
    const char* name;
    const char* text;
    const char* bottom; // what the global `bottom` holds once the stack is deep ("nil": an overflow ended it)
};

const TDeepScript kDeepScripts[] = {
    {"RecursionToOverflow", "local function f(n) return f(n + 1) + 1 end\nf(1)\n", "nil"},
    {"DeepStackHeld",
     "local function f(n) if n > 0 then return f(n - 1) + 1 end bottom = true while true do end end\n"
     "f(450000)\n", "true"},
    {"DeepStackHeldInCoroutine",
     "local function f(n) if n > 0 then return f(n - 1) + 1 end bottom = true while true do end end\n"
     "coroutine.wrap(function() f(450000) end)()\n", "true"},
};

constexpr int kRunners = 4; // more run-times than a small machine's processors
constexpr int kRounds = 4;

// One run-time and the thread that steps it, as the simulation link and the emulator step theirs.
class CSteppedRuntime {
public:
    explicit CSteppedRuntime(const std::filesystem::path& dir) {
        clock_ = std::make_shared<kvm::CManualClock>(1000000);
        kvrt::TRuntimeOptions o;
        o.diskRoot = (dir / "disk").string();
        o.machine = std::make_shared<kvm::CMachine>(clock_);
        rt_ = std::make_unique<CPacketHost>(o);
        stepper_ = std::thread([this] {
            while (!quit_) {
                rt_->Main();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stepped_ = true;
        });
    }
    // A stepping thread that never comes back from a step cannot be joined: the test fails instead of
    // hanging, and the run-time is left to it.
    ~CSteppedRuntime() {
        quit_ = true;
        if (kvtest::WaitUntil([this] { return stepped_.load(); })) {
            stepper_.join();
            return;
        }
        ADD_FAILURE() << "a step never ended";
        stepper_.detach();
        static_cast<void>(rt_.release());
    }

    int16_t Read(const uint8_t* req, int len) {
        uint8_t reply[1024];
        int n = 0;
        return rt_->ReadProc(req, len, reply, sizeof reply, &n);
    }
    int16_t Run(const std::string& text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ(rt_->Disk().WriteAll("deep.bin", bytes, text.size()), 0);
        uint8_t req[1024];
        int16_t rc = kvrt::kRtBusy;
        if (!kvtest::WaitUntil([&] { return (rc = Read(req, kvpkt::BuildLoad(req, "deep.bin"))) != kvrt::kRtBusy; }))
            return rc;
        return rc != 0 ? rc : rt_->WriteProc(req, kvpkt::BuildRunControl(req, kvpkt::kSubRun));
    }
    // The engine answers a packet that needs it (the task gives the processor back at its quanta) once
    // `bottom` holds `value`.
    bool Reaches(const std::string& value) {
        uint8_t req[1024], reply[1024];
        int n = 0;
        return kvtest::WaitUntil([&] {
            return rt_->ReadProc(req, kvpkt::BuildGetGlobal(req, "bottom"), reply, sizeof reply, &n) == 0 &&
                   value == reinterpret_cast<const char*>(reply + 2);
        });
    }
    bool Stops() {
        uint8_t req[1024];
        EXPECT_EQ(rt_->WriteProc(req, kvpkt::BuildRunControl(req, kvpkt::kSubStop)), 0);
        return kvtest::WaitUntil([&] { return rt_->RunSts() != 2; });
    }

private:
    std::shared_ptr<kvm::CManualClock> clock_;
    std::unique_ptr<CPacketHost> rt_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> stepped_{false};
    std::thread stepper_;
};

class DeepStack : public ::testing::TestWithParam<TDeepScript> {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kvrt_deepstack_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        for (int i = 0; i < kRunners; ++i)
            std::filesystem::create_directories(dir_ / std::to_string(i));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_P(DeepStack, AnswersAndStopsEveryRound) {
    // Where signals come late (a race-checker build), the count hook that reads the clock stays on and
    // each quantum's end sets hooks over the whole held stack on the engine thread: far too slow there to
    // grow such a stack within the bounds.
    if (!kvrt::CPreemptTimer::kSignalsOnTime && std::string(GetParam().bottom) != "nil")
        GTEST_SKIP() << "the held stacks need the timer's signals on time";
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        std::vector<std::unique_ptr<CSteppedRuntime>> runners;
        for (int i = 0; i < kRunners; ++i)
            runners.push_back(std::make_unique<CSteppedRuntime>(dir_ / std::to_string(i)));
        for (auto& r : runners)
            ASSERT_EQ(r->Run(GetParam().text), 0);
        // Long enough for the stacks to grow deep (the overflow, or the loop at the bottom).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (size_t i = 0; i < runners.size(); ++i) {
            EXPECT_TRUE(runners[i]->Reaches(GetParam().bottom)) << "round " << round << ", run-time " << i;
            EXPECT_TRUE(runners[i]->Stops()) << "round " << round << ", run-time " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runtime, DeepStack, ::testing::ValuesIn(kDeepScripts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
