// The command log's modes, targets and line formats.
#include "emu_fixture.h"
#include "link/platform/debugout.h"
#include "link/platform/logpipe.h"
#include "link/transport.h"

#include "kvtest/files.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using kvtest::FileBytes;

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class CmdLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "vyl_log_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0755);
        file = dir + "/a.log";
        other = dir + "/b.log";
        pipePath = dir + "/pipe";
        setenv("VYL_CMDLOG_PIPE", pipePath.c_str(), 1);
    }
    void TearDown() override {
        VYL_SetCmdDebug(0, nullptr);
        unlink(file.c_str());
        unlink(other.c_str());
        unlink(pipePath.c_str());
        rmdir(dir.c_str());
    }

    std::string dir, file, other, pipePath;
};

TEST_F(CmdLogTest, FreshFileModeEmptiesTheFileAndRepeatedModeKeepsIt) {
    WriteFile(file, "old content\n");
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    EXPECT_EQ(FileBytes(file), "");
    VYL_UserPrint("line %d\r\n", 1);
    EXPECT_EQ(VYL_SetCmdDebug(2, other.c_str()), 0); // same mode: the new name is ignored
    VYL_UserPrint("line %d\r\n", 2);
    EXPECT_EQ(FileBytes(file), "line 1\r\nline 2\r\n");
    EXPECT_FALSE(std::ifstream(other).good());
    ASSERT_EQ(VYL_SetCmdDebug(0, nullptr), 0);
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    EXPECT_EQ(FileBytes(file), "");
}

TEST_F(CmdLogTest, UnknownModeIsKeptAndWritesNothing) {
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    EXPECT_EQ(VYL_SetCmdDebug(7, nullptr), 11);
    uint16_t mode = 0;
    EXPECT_EQ(VYL_GetCmdDebug(&mode, nullptr), 0);
    EXPECT_EQ(mode, 7);
    VYL_UserPrint("dropped\r\n");
    EXPECT_EQ(FileBytes(file), "");
}

TEST_F(CmdLogTest, FileThatCannotBeCreatedKeepsTheMode) {
    EXPECT_EQ(VYL_SetCmdDebug(2, (dir + "/missing/x.log").c_str()), 12);
    uint16_t mode = 9;
    VYL_GetCmdDebug(&mode, nullptr);
    EXPECT_EQ(mode, 0);
}

TEST_F(CmdLogTest, UserPrintWhileOffWritesNothing) {
    EXPECT_EQ(VYL_UserPrint("x %d %d %d\r\n", 1, 2, 3), 0);
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    EXPECT_EQ(VYL_UserPrint("x %d %d %d\r\n", 1, 2, 3), 0);
    EXPECT_EQ(FileBytes(file), "x 1 2 3\r\n");
}

TEST_F(CmdLogTest, TraceModeSwitchesTheTransportTrace) {
    ASSERT_EQ(VYL_SetCmdDebug(1, nullptr), 0);
    EXPECT_TRUE(vyl::TransportTraceOn());
    ASSERT_EQ(VYL_SetCmdDebug(4, nullptr), 0);
    EXPECT_TRUE(vyl::TransportTraceOn()); // stays on until mode 0
    ASSERT_EQ(VYL_SetCmdDebug(0, nullptr), 0);
    EXPECT_FALSE(vyl::TransportTraceOn());
}

TEST_F(CmdLogTest, PipeWithoutReaderNeverBlocksNorSignals) {
    signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end the test process
    ASSERT_EQ(VYL_SetCmdDebug(3, nullptr), 0);
    struct stat st {};
    ASSERT_EQ(stat(pipePath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(VYL_UserPrint("nobody listens %d\r\n", i), 0);
    // A reader that comes and goes: lines while it listens arrive, the rest are dropped.
    int rd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    VYL_UserPrint("heard\r\n");
    char buf[64] = {};
    EXPECT_EQ(read(rd, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "heard\r\n");
    close(rd);
    EXPECT_EQ(VYL_UserPrint("after the reader left\r\n"), 0);
}

// 3 -> x -> 3: each change closes the pipe and the return to 3 opens it again, so logging never
// stops silently.
TEST_F(CmdLogTest, PipeLoggingResumesAfterAnyOtherMode) {
    for (int16_t away : {0, 1, 2, 4, 7}) {
        SCOPED_TRACE(away);
        ASSERT_EQ(VYL_SetCmdDebug(3, nullptr), 0);
        const int rd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(rd, 0);
        VYL_SetCmdDebug(away, file.c_str());
        VYL_UserPrint("away\r\n");
        ASSERT_EQ(VYL_SetCmdDebug(3, nullptr), 0);
        VYL_UserPrint("to pipe\r\n");
        char buf[64] = {};
        EXPECT_EQ(read(rd, buf, sizeof buf), 9);
        EXPECT_STREQ(buf, "to pipe\r\n");
        close(rd);
        ASSERT_EQ(VYL_SetCmdDebug(0, nullptr), 0);
    }
    EXPECT_EQ(FileBytes(file), "away\r\n"); // only mode 2 wrote there
}

// Descriptors of this process that point at path.
int OpenDescriptorsOf(const std::string& path) {
    char want[PATH_MAX];
    if (!realpath(path.c_str(), want))
        return 0;
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = d ? readdir(d) : nullptr) {
        char link[PATH_MAX] = {};
        const std::string fd = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = readlink(fd.c_str(), link, sizeof link - 1);
        n += len > 0 && std::string(link, size_t(len)) == want ? 1 : 0;
    }
    if (d)
        closedir(d);
    return n;
}

// The file of mode 2 is closed by every change to another mode, so no handle is left behind.
TEST_F(CmdLogTest, LeavingFileModeClosesTheFile) {
    for (int16_t next : {1, 3, 4, 7, 0}) {
        SCOPED_TRACE(next);
        ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
        EXPECT_EQ(OpenDescriptorsOf(file), 1);
        VYL_SetCmdDebug(next, nullptr);
        EXPECT_EQ(OpenDescriptorsOf(file), 0);
        VYL_SetCmdDebug(0, nullptr);
    }
}

struct ModeStep {
    int16_t mode;
    bool useFile;      // pass the test's file name (else a file in a missing folder)
    int16_t result;
    uint16_t reported; // what VYL_GetCmdDebug says afterwards
    bool trace;        // transport-error trace on afterwards
};

TEST_F(CmdLogTest, ModeTable) {
    const ModeStep steps[] = {
        {1, true, 0, 1, true},       // transport trace on
        {1, true, 0, 1, true},       // the same mode again: nothing happens
        {2, false, 12, 1, true},     // file not creatable: mode stays 1
        {2, true, 0, 2, true},       // the trace stays on after mode 1
        {2, false, 0, 2, true},      // the same mode: the new name is ignored
        {4, true, 0, 4, true},
        {3, true, 0, 3, true},
        {7, true, 11, 7, true},      // outside 0..4: kept and reported, lines go nowhere
        {-1, true, 11, 0xFFFF, true},
        {0, true, 0, 0, false},      // off: everything closed, trace off
        {0, true, 0, 0, false},
        {5, true, 11, 5, false},
        {4, true, 0, 4, false},
    };
    const std::string missing = dir + "/missing/x.log";
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const ModeStep& s = steps[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(VYL_SetCmdDebug(s.mode, (s.useFile ? file : missing).c_str()), s.result);
        uint16_t mode = 0x5555;
        EXPECT_EQ(VYL_GetCmdDebug(&mode, nullptr), 0);
        EXPECT_EQ(mode, s.reported);
        EXPECT_EQ(vyl::TransportTraceOn(), s.trace);
    }
}

TEST_F(CmdLogTest, PipeThatCannotBeCreatedGives14AndWritesNothing) {
    WriteFile(pipePath, "a plain file where the pipe should be\n");
    EXPECT_EQ(VYL_SetCmdDebug(3, nullptr), 14);
    uint16_t mode = 0;
    VYL_GetCmdDebug(&mode, nullptr);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(VYL_UserPrint("dropped\r\n"), 0);
    EXPECT_EQ(FileBytes(pipePath), "a plain file where the pipe should be\n");
}

TEST_F(CmdLogTest, DebuggerModeWritesEachLineToTheDebuggerOutput) {
    TraceCapture::Start();
    ASSERT_EQ(VYL_SetCmdDebug(4, nullptr), 0);
    VYL_SetCommPara(3, 10000, 2);
    VYL_UserPrint("user %d\r\n", 5);
    VYL_SetCmdDebug(0, nullptr);
    VYL_UserPrint("not logged\r\n");
    vyl::platform::SetDebugSink(nullptr);
    EXPECT_EQ(TraceCapture::Lines(),
              (std::vector<std::string>{"VYL_SetCommPara(0x3,10000,2) = 0\r\n", "user 5\r\n"}));
}

TEST_F(CmdLogTest, LinesFromSeveralThreadsStayWhole) {
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                VYL_UserPrint("thread %d line %d with some padding text\r\n", t, i);
        });
    for (auto& th : threads)
        th.join();
    std::istringstream in(FileBytes(file));
    std::string line;
    int count = 0;
    const std::regex whole(R"(thread \d line \d+ with some padding text\r)");
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    EXPECT_EQ(count, 1200);
}

TEST_F(CmdLogTest, OverlongLinesAreCutToTheBuffer) {
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    VYL_UserPrint("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(FileBytes(file), std::string(511, 'x'));
}

TEST_F(CmdLogTest, CutLineKeepsItsLineEnd) {
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    const std::string longText(600, 'y');
    VYL_UserPrint("%s\r\n", longText.c_str());
    VYL_UserPrint("next %d\r\n", 2);
    EXPECT_EQ(FileBytes(file), std::string(509, 'y') + "\r\nnext 2\r\n");
    // A line exactly one character too long loses a character of text, not its line end.
    ASSERT_EQ(VYL_SetCmdDebug(0, nullptr), 0);
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    VYL_UserPrint("%s\r\n", std::string(510, 'z').c_str());
    EXPECT_EQ(FileBytes(file), std::string(509, 'z') + "\r\n");
}

TEST_F(CmdLogTest, LinkExportsWriteTheirLines) {
    ASSERT_EQ(VYL_SetCmdDebug(2, file.c_str()), 0);
    VYL_SetCommPara(5, 20000, 3);
    uint16_t h = 0;
    VYL_DevOpen(-1, &h);
    VYL_CrdOpenEx(2, 1, &h);
    VYL_CrdOpenEx(2, 5, &h); // result 8 writes no line
    VYL_CrdOpen(0, &h);
    VYL_CrdClose(&h);
    VYL_DevClose(&h);
    VYL_DevOpenByID("", &h);
    VYL_SetDebugErrorEn(0, 0); // no line
    EXPECT_EQ(FileBytes(file), "VYL_SetCommPara(0x5,20000,3) = 0\r\n"
                              "VYL_DevOpen(-1) = 0\r\n"
                              "VYL_CrdOpenEx(0x2,1) = 0\r\n"
                              "VYL_CrdOpen(0x0) = 7\r\n"
                              "VYL_CrdClose() = 0\r\n"
                              "VYL_DevClose() = 0\r\n"
                              "VYL_DevOpenByID() = 0\r\n");
}

// Without an explicit path the pipe lies in the user's runtime folder, readable by its owner alone; a
// pipe left there with wider rights is narrowed before use.
TEST_F(CmdLogTest, PipeLiesInTheRuntimeFolderWithOwnerRightsOnly) {
    unsetenv("VYL_CMDLOG_PIPE");
    const char* old = getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    const std::string path = dir + "/CMD_LOG_Pipe";
    EXPECT_EQ(vyl::platform::LogPipePath(), path);
    for (const mode_t before : {mode_t(0), mode_t(0666)}) {
        SCOPED_TRACE(before);
        if (before) {
            ASSERT_EQ(mkfifo(path.c_str(), before), 0);
        }
        vyl::platform::CLogPipe pipe;
        ASSERT_TRUE(pipe.Create());
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        pipe.Close();
        unlink(path.c_str());
    }
    // Something that is not a FIFO at the path is never written into.
    WriteFile(path, "");
    vyl::platform::CLogPipe pipe;
    EXPECT_FALSE(pipe.Create());
    unlink(path.c_str());
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Without a runtime folder the pipe lies in the cache folder's korvane folder, but only while that folder is
// the user's own, a real folder and writable by no one else: another user could swap the pipe there.
TEST_F(CmdLogTest, CacheFolderFallbackRefusesAFolderOthersCanChange) {
    unsetenv("VYL_CMDLOG_PIPE");
    const char* oldRuntime = getenv("XDG_RUNTIME_DIR");
    const char* oldCache = getenv("XDG_CACHE_HOME");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "", savedCache = oldCache ? oldCache : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    const std::string folder = dir + "/korvane", elsewhere = dir + "/elsewhere";
    const struct {
        const char* name;
        std::function<bool()> make;
        bool used;
        bool privileged; // only a privileged user can make it (give a folder away)
    } cases[] = {
        {"made afresh", [] { return true; }, true, false},
        {"own and 0700", [&] { return mkdir(folder.c_str(), 0700) == 0; }, true, false},
        {"mode 0777", [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0777) == 0; },
         false, false},
        {"group-writable",
         [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0770) == 0; }, false, false},
        {"another user's",
         [&] {
             return mkdir(folder.c_str(), 0700) == 0 && chown(folder.c_str(), geteuid() + 1, getegid()) == 0;
         },
         false, true},
        {"a link to a private folder",
         [&] {
             return mkdir(elsewhere.c_str(), 0700) == 0 && symlink(elsewhere.c_str(), folder.c_str()) == 0;
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool made = c.make();
        if (!made && c.privileged && errno == EPERM) {
            rmdir(folder.c_str());
            continue;
        }
        ASSERT_TRUE(made);
        const std::string expected = c.used ? folder + "/CMD_LOG_Pipe" : "";
        EXPECT_EQ(vyl::platform::LogPipePath(), expected);
        vyl::platform::CLogPipe pipe;
        EXPECT_EQ(pipe.Create(), c.used);
        pipe.Close();
        struct stat st {};
        EXPECT_EQ(lstat((folder + "/CMD_LOG_Pipe").c_str(), &st) == 0, c.used) << "pipe made in the folder";
        EXPECT_EQ(VYL_SetCmdDebug(3, nullptr), c.used ? 0 : 14);
        VYL_SetCmdDebug(0, nullptr);
        unlink((folder + "/CMD_LOG_Pipe").c_str());
        if (unlink(folder.c_str()) != 0)
            rmdir(folder.c_str());
        rmdir(elsewhere.c_str());
    }
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (oldCache)
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

} // namespace
