// The controller-emulator program under hostile input over UDP on loopback: odd compile names, malformed
// packets of every class and scripts that try to keep its processor. After each, the program answers a
// status read; a stop ends a hostile run, the next script loads and runs, and SIGTERM ends the program
// while a hostile script runs. Time bounds are loose (a sanitizer build on a busy machine must pass):
// they tell an answer from a freeze; the measured figures come from bench/hostile.
#include "core/rterrors.h"
#include "demo/scriptclient.h"
#include "emulator_process.h"
#include "emulator_shutdown.h"
#include "hostile_input.h"
#include "kvtest/wait.h"
#include "raw_peer.h"
#include "status_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace kvrt::client;
using Clock = std::chrono::steady_clock;
using kvrt::test::THostileScript;

class EmulatorHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's temporary folder is the test's own, so that its disk folder is told apart.
        m_tmp = std::filesystem::temp_directory_path() / ("kv-hostile-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_tmp);
        std::filesystem::create_directories(m_tmp);
        const char* old = getenv("TMPDIR");
        const std::string oldTmp = old ? old : "";
        setenv("TMPDIR", m_tmp.c_str(), 1);
        const bool started = m_program.Start();
        if (old)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ASSERT_TRUE(started);
        // One try, never repeated (a repeated run command would find the run going), answered within the
        // bound of a stop or the next script's run (stretched in sanitizer builds): a packet that needs the
        // engine may wait for a script's library call that fills fresh memory, which is slow on a busy
        // machine.
        VYL_SetCommPara(0, uint32_t(std::chrono::microseconds(kvtest::Scaled(kvrt::test::kEndBound)).count()), 1);
        ASSERT_EQ(OpenFirst(&dev), 0);
    }
    void TearDown() override {
        if (dev)
            VYL_DevClose(&dev);
        std::error_code ec;
        std::filesystem::remove_all(m_tmp, ec);
    }
    bool ReadStatus(TScptSts* s) { return Status(dev, s) == 0; }
    TScptSts TimedStatus() {
        return kvrt::test::TimedStatus([this](TScptSts* s) { return ReadStatus(s); });
    }
    template <class P> bool StatusBefore(P&& pred) {
        return kvrt::test::StatusBefore([this](TScptSts* s) { return ReadStatus(s); }, pred);
    }
    // SIGTERM: whether the program ended within the bound, cleanly or cut short when its shutdown took
    // too long (a loaded machine), and left no disk folder either way.
    ::testing::AssertionResult Terminate() {
        VYL_DevClose(&dev);
        dev = 0;
        const int status = m_program.Terminate(kvrt::test::kEndBound);
        if (status != 0 && status != emu::kForcedExit)
            return ::testing::AssertionFailure() << "exit status " << status;
        if (!std::filesystem::is_empty(m_tmp))
            return ::testing::AssertionFailure()
                   << "exit status " << status << ", left: " << std::filesystem::directory_iterator(m_tmp)->path();
        return ::testing::AssertionSuccess() << "exit status " << status;
    }

    uint16_t dev = 0;

private:
    std::filesystem::path m_tmp;
    kvrt::test::CEmulatorProcess m_program;
};

// ---- hostile scripts
// ----------------------------------------------------------------------------------------

class HostileScriptOnEmulator : public EmulatorHost, public ::testing::WithParamInterface<THostileScript> {};

TEST_P(HostileScriptOnEmulator, AnswersStopsLoadsTheNextAndEndsOnSigterm) {
    ASSERT_EQ(DownloadAndLoad(dev, GetParam().text, "hostile.bin"), 0);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubRun), 0);
    for (int i = 0; i < 10; ++i) { // about 100 ms of the script at its worst
        TimedStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(RunControl(dev, kvpkt::kSubStop), 0);
    EXPECT_TRUE(StatusBefore([](const TScptSts& s) { return s.runSts != 2; }));
    // Busy while the stopped run's state is still let go on a slow machine: asked again, as a client does.
    int loaded = kvrt::kRtBusy;
    EXPECT_TRUE(kvtest::WaitUntil(
        [&] { return (loaded = DownloadAndLoad(dev, "done = 1\n", "next.bin")) != kvrt::kRtBusy; }));
    ASSERT_EQ(loaded, 0);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubRun), 0);
    EXPECT_TRUE(StatusBefore([](const TScptSts& s) { return s.runSts == 1 && s.errCode == 0; }));
    // Once more, and the program is ended while the script is at its worst.
    uint8_t req[1024], reply[1026];
    ASSERT_EQ(Read(dev, req, kvpkt::BuildLoad(req, "hostile.bin"), reply), 0);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubRun), 0);
    TimedStatus();
    EXPECT_TRUE(Terminate());
}

INSTANTIATE_TEST_SUITE_P(Emulator, HostileScriptOnEmulator, ::testing::ValuesIn(kvrt::test::kHostileScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- hostile packets
// ----------------------------------------------------------------------------------------

// A compile names a file of the emulator's disk: host paths, existing or not, all answer alike, and the
// message names no path.
TEST_F(EmulatorHost, CompileNamesOutsideItsDiskAnswerAlikeAndNameNoPath) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv-odd-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> names = {"/etc/passwd", "../../../../etc/passwd", "/proc/self/mem", "."};
    for (const kvrt::test::TOddPath& odd : kvrt::test::kOddPaths)
        names.push_back(kvrt::test::MakeOddPath(odd.name, dir.string()));
    std::string firstMessage;
    for (const std::string& name : names) {
        uint8_t req[1024], reply[1026];
        EXPECT_EQ(Read(dev, req, kvpkt::BuildCompile(req, name), reply), name.size() > 255 ? 56 : 57) << name;
        const std::string message = Message(TimedStatus());
        EXPECT_EQ(message.find('/'), std::string::npos) << message;
        if (firstMessage.empty())
            firstMessage = message;
        if (name.empty() || name.size() > 255)
            EXPECT_EQ(message, "") << name; // refused before any file is looked at
        else
            EXPECT_EQ(message, firstMessage) << name;
    }
    std::filesystem::remove_all(dir);
    uint8_t req[1024], reply[1026];
    ASSERT_EQ(DownloadAndLoad(dev, "x = 1\n", "ok.bin"), 0);
    EXPECT_EQ(Read(dev, req, kvpkt::BuildCompile(req, "ok.bin"), reply), 0);
    EXPECT_EQ(TimedStatus().errCode, 0);
}

// SIGTERM while a big script compiles (a load from a second peer) ends the program: the compile does not
// keep it.
TEST_F(EmulatorHost, SigtermDuringABigCompileEndsTheProgram) {
    std::string text = "x = 0\n";
    while (text.size() < (4u << 20))
        text += "x = x + 1\n";
    uint8_t req[1024];
    ASSERT_EQ(Download(dev, text, "big.bin"), 0);
    kvrt::test::CRawPeer peer;
    peer.Send(req, kvpkt::BuildLoad(req, "big.bin"));
    TimedStatus(); // answered after the load was taken
    EXPECT_TRUE(Terminate());
}

TEST_F(EmulatorHost, MalformedPacketsOfEveryClassLeaveItAnswering) {
    ASSERT_EQ(DownloadAndLoad(dev, "while true do delay(1000) end\n", "idle.bin"), 0);
    ASSERT_EQ(RunControl(dev, kvpkt::kSubRun), 0);
    std::vector<uint8_t> reply(1100);
    for (const std::vector<uint8_t>& p : kvrt::test::MalformedPackets()) {
        std::vector<uint8_t> req = p;
        req.resize(1100);
        VYL_UserCmdRead(dev, req.data(), uint32_t(p.size()), reply.data(), uint32_t(p.size()));
        VYL_UserCmdWrite(dev, req.data(), uint32_t(p.size()));
        TScptSts s{};
        ASSERT_EQ(Status(dev, &s), 0) << "class " << int(p.empty() ? -1 : p[0]) << " length " << p.size();
    }
    EXPECT_TRUE(Terminate());
}

} // namespace
