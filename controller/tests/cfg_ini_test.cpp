// The INI reader: sections, keys, comments, blanks, lookups that find the last entry, and the files it
// refuses.
#include "link/ini.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace {

struct IniCase {
    const char* name;
    std::string text;
    bool parses;
    const char* section;
    const char* key;
    int found;
    std::string value;
};

std::ostream& operator<<(std::ostream& os, const IniCase& c) {
    return os << c.name;
}

const IniCase kCases[] = {
    {"PlainKey", "[axis1]\nhomeSns=1\n", true, "axis1", "homeSns", 0, "1"},
    {"LaterDuplicateKeyWins", "[a]\nk=1\nk=2\n", true, "a", "k", 0, "2"},
    {"KeyBeforeFirstSectionIsGlobal", "g=7\n[a]\nx=1\n", true, "a", "g", 0, "7"},
    {"SectionKeyHidesGlobal", "k=7\n[a]\nk=1\n", true, "a", "k", 0, "1"},
    {"LaterSectionOfSameNameIsSearched", "[a]\nk=1\n[b]\nj=1\n[a]\nm=2\n", true, "a", "k", 3, ""},
    {"EmptyValueAddsNoKey", "[a]\nk=\nj=1\n", true, "a", "k", 3, ""},
    {"BlanksAroundNameAndValueAreCut", "[ a ]\n  k  =  v w \t\r\n", true, "a", "k", 0, "v w"},
    {"CrCrLfLines", "[axis1]\r\r\nhomeSns=3\r\r\n\r\r\n", true, "axis1", "homeSns", 0, "3"},
    {"CommentsAreSkipped", "# one\n; two\n[a]\n;k=1\nk=2\n", true, "a", "k", 0, "2"},
    {"EmptyNameIsAKey", "[a]\n=5\n", true, "a", "", 0, "5"},
    {"LookupIsCaseSensitive", "[A]\nK=1\n", true, "a", "K", 2, ""},
    {"MissingSection", "[a]\nk=1\n", true, "b", "k", 2, ""},
    {"MissingKey", "[a]\nk=1\n", true, "a", "j", 3, ""},
    {"HighBytesAreNotBlanks", "[a]\nname=\xC4\xE3\xBA\xC3\xA0\n", true, "a", "name", 0,
     "\xC4\xE3\xBA\xC3\xA0"},
    {"HighByteNameKeepsItsBytes", "[\xB0\xA1]\n\xA0k=1\n", true, "\xB0\xA1", "\xA0k", 0, "1"},
    {"LastLineWithoutLineFeed", "[a]\nk=1", true, "a", "k", 0, "1"},
    {"SectionWithoutClose", "[a\nk=1\n", false, "", "", 1, ""},
    {"CloseOnNextLine", "[a\n]\n", false, "", "", 1, ""},
    {"EmptySectionName", "[  ]\nk=1\n", false, "", "", 1, ""},
    {"KeyLineWithoutEquals", "[a]\njunk\n", false, "", "", 1, ""},
    {"KeyAtEndWithNothingAfterEquals", "[a]\nk=", false, "", "", 1, ""},
    {"KeyAtEndWithBlanksAfterEquals", "[a]\nk=  \t", false, "", "", 1, ""},
};

class IniTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniTest, ParsesAndLooksUp) {
    const IniCase& c = GetParam();
    vyl::IniPtr table = vyl::IniParse(c.text.data(), c.text.size());
    ASSERT_EQ(table != nullptr, c.parses);
    char out[64] = "untouched";
    EXPECT_EQ(vyl::IniGet(table.get(), c.section, c.key, out, sizeof out), c.found);
    EXPECT_EQ(std::string(out), c.value);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniGetTest, CopiesAtMostSizeMinusOneBytes) {
    const std::string text = "[a]\nk=abcdef\n";
    vyl::IniPtr table = vyl::IniParse(text.data(), text.size());
    ASSERT_TRUE(table);
    char out[4];
    EXPECT_EQ(vyl::IniGet(table.get(), "a", "k", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "abc");
}

TEST(IniHashTest, MultipliesBy31OverSignedBytes) {
    EXPECT_EQ(vyl::IniHash("ab", 2), 97u * 31u + 98u);
    EXPECT_EQ(vyl::IniHash("\xFF", 1), ~uint64_t(0)); // -1 as a signed byte
    EXPECT_EQ(vyl::IniHash("", 0), 0u);
}

TEST(IniReadTest, MissingFileGivesNoTable) {
    EXPECT_EQ(vyl::IniRead("/nonexistent/dir/file.ini"), nullptr);
    EXPECT_EQ(vyl::IniRead(nullptr), nullptr);
}

// A FIFO would block the open for good, a huge file be read whole: both are refused before reading.
TEST(IniReadTest, FifoFolderAndOversizedFilesGiveNoTable) {
    const std::string base = ::testing::TempDir() + "vyl_ini_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo((base + "_fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((base + "_dir").c_str(), 0700), 0);
    {
        std::ofstream big(base + "_big", std::ios::binary);
        big << "[axis1]\r\nhomeSns=1\r\n";
    }
    ASSERT_EQ(truncate((base + "_big").c_str(), vyl::kIniMaxBytes + 1), 0);
    {
        std::ofstream limit(base + "_limit", std::ios::binary);
        limit << "[axis1]\r\nhomeSns=1\r\n";
    }
    ASSERT_EQ(truncate((base + "_limit").c_str(), vyl::kIniMaxBytes), 0);
    const struct {
        const char* suffix;
        bool read;
    } cases[] = {{"_fifo", false}, {"_dir", false}, {"_big", false}, {"_limit", true}};
    for (const auto& c : cases)
        EXPECT_EQ(vyl::IniRead((base + c.suffix).c_str()) != nullptr, c.read) << c.suffix;
    unlink((base + "_fifo").c_str());
    rmdir((base + "_dir").c_str());
    unlink((base + "_big").c_str());
    unlink((base + "_limit").c_str());
}

} // namespace
