// The emulator's disk folder is one it made itself, for its user alone: a folder or link another local
// user placed at a name it might use is never taken.
#include "controller_emulator.h"
#include "emulator_shutdown.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DiskFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("TMPDIR");
        m_oldTmp = old ? old : "";
        m_hadTmp = old != nullptr;
        m_tmp = fs::temp_directory_path() / ("kv-disk-folder-" + std::to_string(getpid()));
        fs::remove_all(m_tmp);
        fs::create_directories(m_tmp / "elsewhere");
        setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override {
        if (m_hadTmp)
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(m_tmp);
    }
    fs::path m_tmp;

private:
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

TEST_F(DiskFolder, IsMadeFreshForItsUserAloneWhateverWasPlacedBefore) {
    // Links at the names a predictable scheme would use, pointing where another user wants the disk.
    const std::string prefix = "kv-emu-127.0.0.2-" + std::to_string(getpid()) + "-";
    for (int n = 0; n < 4; ++n)
        fs::create_directory_symlink(m_tmp / "elsewhere", m_tmp / (prefix + std::to_string(n)));
    fs::path made;
    {
        emu::CControllerEmulator emulator;
        for (const auto& entry : fs::directory_iterator(m_tmp)) {
            if (entry.is_symlink() || entry.path().filename() == "elsewhere")
                continue;
            EXPECT_TRUE(made.empty()) << entry.path();
            made = entry.path();
        }
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.filename().string().rfind(prefix, 0), 0u) << made;
        struct stat st {};
        ASSERT_EQ(lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(lstat((made / "SmDisk").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(fs::is_empty(m_tmp / "elsewhere"));
    }
    EXPECT_FALSE(fs::exists(made)); // removed with the emulator
    EXPECT_TRUE(fs::is_empty(m_tmp / "elsewhere"));
}

// Folders of emulators, anywhere below the test's temporary folder.
int EmulatorFolders(const fs::path& root) {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        n += entry.path().filename().string().rfind("kv-emu-", 0) == 0;
    return n;
}

// A shutdown that outlasts its bound ends the process anyway, with a status that says so, and takes the
// disk folders of its emulators with it.
TEST_F(DiskFolder, IsRemovedWhenTheShutdownIsCutShort) {
    EXPECT_EXIT(
        {
            new emu::CControllerEmulator(); // never shut down: the stop below outlasts the bound
            if (EmulatorFolders(m_tmp) != 1)
                _exit(1);
            emu::EndWithin(std::chrono::milliseconds(50),
                           [] { std::this_thread::sleep_for(std::chrono::seconds(60)); });
            _exit(0);
        },
        ::testing::ExitedWithCode(emu::kForcedExit), "took too long");
    EXPECT_EQ(EmulatorFolders(m_tmp), 0);
}

TEST_F(DiskFolder, IsRemovedByAShutdownWithinItsBound) {
    auto emulator = std::make_unique<emu::CControllerEmulator>();
    ASSERT_EQ(EmulatorFolders(m_tmp), 1);
    emu::EndWithin(std::chrono::seconds(60), [&emulator] { emulator.reset(); });
    EXPECT_EQ(EmulatorFolders(m_tmp), 0);
}

} // namespace
