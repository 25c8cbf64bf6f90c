// The emulator's disk folder is one it made itself, for its user alone: a folder or link another local
// user placed at a name it might use is never taken.
#include "controller_emulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

} // namespace
