// Error codes and texts: sample texts byte for byte in GBK, the empty text of unlisted codes, the
// 84-byte bound, and the built table against its UTF-8 source list.
#include "link/errtable.h"
#include "vyl_ziv20.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iconv.h>
#include <string>

namespace {

// The buffer is larger than the 84 bytes the library may use, so an overlong text still arrives
// whole and fails the comparison. EXPECT is used because ASSERT macros return without a value and
// cannot stand in a function that returns one.
std::string Desc(int16_t code) {
    char text[256];
    memset(text, 0x7F, sizeof text);
    EXPECT_EQ(VYL_GetErrDesc(code, text), 0);
    return text;
}

struct TextCase {
    int16_t code;
    const char* gbk; // the stored bytes, written out from the GBK code chart
    // Byte count without the closing NUL, so a double-byte character counts as two.
    size_t length;
};

TEST(ErrTexts, SampleTextsAreStoredAsGbkBytes) {
    // A hex escape takes in every hex digit after it, so code 11 ends its literal after \xE2: the
    // D, e and b of "Debug" would otherwise join the escape. Its length is 16 bytes of prefix, 2
    // for the first character, 5 for "Debug" and 8 for the rest, 31 in all.
    const TextCase cases[] = {
        {-21, "\xC6\xE4\xCB\xFB\xB4\xED\xCE\xF3", 8}, // 其他错误
        {-3, "\xE8\xE5\xCA\xFD\xBE\xDD\xB3\xF6\xB4\xED\xA3\xAC" // 桢数据出错，
             "\xD6\xB8\xC1\xEE\xE8\xE5\xB3\xA4\xB6\xC8\xB3\xAC",   // 指令桢长度超
         24},
        {-1, "\xBF\xE2\xD6\xB8\xC1\xEE\xB2\xBB\xD6\xA7\xB3\xD6", 12},        // 库指令不支持
        {0, "\xD6\xB8\xC1\xEE\xB3\xC9\xB9\xA6\xD6\xB4\xD0\xD0", 12},         // 指令成功执行
        {11, "VYL_SetCmdDebug:\xBF\xE2" "Debug\xC4\xA3\xCA\xBD\xB4\xED\xCE\xF3", 31},
        {14, "VYL_SetCmdDebug:\xCD\xA8\xD1\xB6\xB4\xF2\xBF\xAA", 24},
        {18, "VYL_BackSramWrite\xCA\xFD\xBE\xDD\xB3\xA4\xB6\xC8\xB3\xAC\xB3\xF6\xB7\xB6\xCE\xA7[1,240]", 40},
        {23, "VYL_GetCollectData:len", 22},
        {567, "CrdLaserFollow\xA3\xBA\xD7\xF8\xB1\xEA\xCF\xB5\xBC\xA4\xB9\xE2\xB8\xFA\xCB\xE6"
              "\xB5\xC4\xCB\xD9\xB6\xC8\xC0\xE0\xD0\xCD\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3",
         48},
        {734, "\xD3\xC3\xBB\xA7\xC3\xFB\xB2\xBB\xD6\xA7\xB3\xD6\xA3\xAC"
              "\xB5\xB1\xC7\xB0\xD6\xBB\xD6\xA7\xB3\xD6\x22USER1\x22",
         31},
        {1269, "VYL_MtHome\xBB\xF2\xD5\xDFVYL_MtTryHome\xB5\xF7\xD3\xC3\xCA\xB1\xA3\xAC"
               "\xB5\xE7\xBB\xFA\xB8\xBA\xCF\xF2\xCF\xDE\xCE\xBB\xB4\xA5\xB7\xA2\xA3\xAC"
               "\xB2\xA2\xC7\xD2\xB8\xBA\xCF\xF2\xCF\xDE\xCE\xBB\xBF\xAA\xB9\xD8"
               "\xCE\xB4\xCA\xE4\xC8\xEB\xBE\xE4\xB1\xFA\xB4\xED\xCE\xF3",
         83}, // the longest text: exactly fills the 84-byte buffer with its NUL
        {1525, "VYL_CommonWrite:\xD6\xB8\xC1\xEE\xD7\xD6\xB2\xBB\xD6\xA7\xB3\xD6", 28},
        {10050, "\xD6\xF7\xD5\xBE\xD5\xFD\xD4\xDA\xC9\xA8\xC3\xE8\xB4\xD3\xD5\xBE\xA3\xAC"
                "\xD0\xE8\xB5\xC8\xB4\xFD\xD6\xF7\xD5\xBE\xD7\xB4\xCC\xAC\xCD\xEA\xB3\xC9",
         36},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Checks the expected bytes themselves first, so a mistyped escape is not reported as a
        // wrong library text.
        ASSERT_EQ(strlen(c.gbk), c.length);
        EXPECT_EQ(Desc(c.code), std::string(c.gbk, c.length));
    }
}

TEST(ErrTexts, UnlistedAndEmptyCodesGiveTheEmptyText) {
    // Holds both ends of the int16_t range, and -22 and 10051, the direct neighbours of the listed
    // codes -21 and 10050.
    const int16_t codes[] = {-32768, -22, 29, 99, 113, 499, 551, 558, 603, 651, 853, 854, 882, 969, 998,
                             1009, 1333, 1366, 1399, 1428, 1548, 1549, 1550, 1610, 5000, 10000, 10051, 32767};
    for (int16_t code : codes) {
        char text[84];
        memset(text, 'x', sizeof text);
        EXPECT_EQ(VYL_GetErrDesc(code, text), 0) << code;
        EXPECT_EQ(text[0], 0) << code;
        EXPECT_EQ(text[1], 'x') << code; // only the NUL is written
    }
}

TEST(ErrTexts, CodeIsSignExtended) {
    // A code kept in an unsigned 16-bit variable must still find its negative entry: 65535 becomes
    // -1 and 65534 becomes -2.
    EXPECT_EQ(Desc(int16_t(uint16_t(65535))), Desc(-1));
    EXPECT_EQ(Desc(int16_t(uint16_t(65534))), // 库指令参数错不支持
              "\xBF\xE2\xD6\xB8\xC1\xEE\xB2\xCE\xCA\xFD\xB4\xED\xB2\xBB\xD6\xA7\xB3\xD6");
}

TEST(ErrTexts, EveryTextFitsTheCallersBuffer) {
    int withText = 0;
    // The counter is an int because an int16_t could not pass 32767 and the loop would not end.
    for (int code = -32768; code <= 32767; ++code) {
        char text[256];
        memset(text, 0x7F, sizeof text);
        ASSERT_EQ(VYL_GetErrDesc(int16_t(code), text), 0);
        const size_t n = strnlen(text, sizeof text);
        // 83 bytes plus the NUL fill the 84-byte buffer. Without a NUL strnlen returns 256, which
        // fails here too.
        ASSERT_LE(n, 83u) << code;
        ASSERT_EQ(text[84], 0x7F) << code; // nothing beyond the caller's 84 bytes
        withText += n > 0 ? 1 : 0;
    }
    EXPECT_EQ(withText, 807);
    // Size also counts entries with an empty text, so the two equal totals mean that no code in
    // the built table has one.
    EXPECT_EQ(vyl::ErrTable().Size(), 807);
}

TEST(ErrTexts, NullBufferIsIgnored) { EXPECT_EQ(VYL_GetErrDesc(-1, nullptr), 0); }

// The source list next to the library code, converted here with the C library's own iconv.
std::string SourceList() {
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string,
    // which the caller asserts against.
    std::ifstream in(VYL_ERRTEXTS_PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    // GBK needs at most two bytes for a character and UTF-8 at least one, so twice the input size
    // is enough.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* dst = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &outLeft), (size_t)-1) << utf8;
    iconv_close(cd);
    // iconv lowers outLeft by what it wrote. A three-byte character gets a 10-byte buffer, leaves
    // 8 and is cut to 2.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(ErrTexts, TableHoldsEveryPairOfTheSourceList) {
    const std::string list = SourceList();
    ASSERT_FALSE(list.empty());
    size_t pos = 0;
    int pairs = 0, previous = -100000;
    while (pos < list.size()) {
        const size_t end = list.find('\n', pos);
        const std::string line = list.substr(pos, end - pos);
        // A last line without a newline gives npos: substr then stops at the end of the list, and
        // pos is set there to end the loop.
        pos = end == std::string::npos ? list.size() : end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int code = std::stoi(line.substr(0, tab));
        // Strictly ascending order also rules out duplicate codes, so no pair can be hidden behind
        // an earlier one.
        EXPECT_GT(code, previous) << "the list is in ascending code order";
        previous = code;
        const std::string text = line.substr(tab + 1);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(Desc(int16_t(code)), ToGbk(text)) << code;
        ++pairs;
    }
    // Together with the 807 non-empty texts found by the full sweep, this shows that the table
    // holds nothing beyond the list.
    EXPECT_EQ(pairs, 807);
}

TEST(ErrTableParse, FirstOccurrenceCountsAndCommentsAreSkipped) {
    const char list[] = "# comment\n"
                        "5\tfirst\n"
                        "-7\tminus seven\r\n"
                        "\n"
                        "5\tsecond\n"
                        "3\tthree\n"
                        "x\tnot a code\n"
                        "9 no tab\n"
                        "12\t";
    // The length leaves out the literal's own NUL, so the list ends right after the tab of code
    // 12.
    const vyl::CErrTable table(list, sizeof list - 1);
    // The four are 5, -7, 3 and 12. The second 5, the line without a number and the line without a
    // tab add nothing.
    EXPECT_EQ(table.Size(), 4);
    EXPECT_STREQ(table.ErrTextLookup(5), "first");
    EXPECT_STREQ(table.ErrTextLookup(-7), "minus seven");
    EXPECT_STREQ(table.ErrTextLookup(3), "three");
    // Code 12 is stored with an empty text, yet looks the same as the rejected 9 and the absent 4;
    // only Size tells them apart.
    EXPECT_STREQ(table.ErrTextLookup(12), "");
    EXPECT_STREQ(table.ErrTextLookup(9), "");
    EXPECT_STREQ(table.ErrTextLookup(4), "");
}

TEST(ErrTableParse, BoundedCopyNeverSplitsADoubleByteCharacter) {
    // 82 ASCII bytes and one double-byte character: 84 bytes, cut before the character.
    const std::string text = std::string(82, 'a') + "\xD6\xB8";
    // With 83 bytes allowed, the last would be the first half of the character, so the prefix
    // stops at 82.
    EXPECT_EQ(vyl::GbkPrefix(text.c_str(), 83), 82u);
    EXPECT_EQ(vyl::GbkPrefix(text.c_str(), 84), 84u);
    EXPECT_EQ(vyl::GbkPrefix("\xD6\xB8\xC1\xEE", 3), 2u);
    EXPECT_EQ(vyl::GbkPrefix("abc", 83), 3u);
}

} // namespace
