// The output reader: the messages of a series of status records become the lines a script printed, the
// pieces of a long line joined by the records' marks, a controller's unmarked records each whole.
#include "scptoutput.h"

#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One record as it comes off the wire: the message and the two bytes at 222.
struct TRec {
    std::string msg;
    uint8_t marks = 0;
    uint8_t tag = 0;
};
constexpr uint8_t kTag = 0x6B, kContinues = 0x01;

TScptSts Record(const TRec& r) {
    TScptSts sts;
    std::memset(&sts, 0, sizeof sts);
    std::memcpy(sts.text + 1, r.msg.data(), r.msg.size()); // no watch text: the message starts at 1
    sts.msgLen = int16_t(r.msg.size());
    auto* bytes = reinterpret_cast<uint8_t*>(&sts);
    bytes[222] = r.marks;
    bytes[223] = r.tag;
    return sts;
}

TEST(OutputReader, JoinsMarkedPiecesAndKeepsUnmarkedRecordsWhole) {
    const std::string utf = "\xe4\xbd\xa0"; // one character in three bytes
    const struct {
        const char* name;
        std::vector<TRec> records;
        QStringList lines; // every line the reader gave, in order
        bool open;         // a line's head still waits for its rest
    } cases[] = {
        {"whole lines", {{"a\nb"}, {"c"}}, {"a", "b", "c"}, false},
        {"a controller's bytes at 222 without the tag", {{"head", kContinues, 0}, {"tail"}}, {"head", "tail"}, false},
        {"another tag", {{"head", kContinues, 0x01}, {"tail"}}, {"head", "tail"}, false},
        {"pieces", {{"a\nhe", kContinues, kTag}, {"a", kContinues, kTag}, {"d\nb"}}, {"a", "head", "b"}, false},
        {"a piece alone completes nothing", {{"he", kContinues, kTag}}, {}, true},
        {"a record without room keeps the head", {{"he", kContinues, kTag}, {"", kContinues, kTag}, {"ad"}},
         {"head"}, false},
        {"an empty rest ends the line", {{"head", kContinues, kTag}, {""}}, {"head"}, false},
        {"a character cut in two", {{"x" + utf.substr(0, 2), kContinues, kTag}, {utf.substr(2)}},
         {QString("x") + QString::fromUtf8(utf.c_str())}, false},
    };
    for (const auto& c : cases) {
        CScptOutputReader reader;
        QStringList lines;
        for (const TRec& r : c.records) {
            QString text;
            if (reader.Read(Record(r), &text))
                lines += text.split('\n');
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(reader.HasOpenLine(), c.open) << c.name;
    }
}

TEST(OutputReader, HeadPastItsBoundIsGivenOutAsItStands) {
    CScptOutputReader reader;
    const std::string piece(500, 'p');
    QString text;
    int pieces = 0;
    while (!reader.Read(Record({piece, kContinues, kTag}), &text))
        ++pieces;
    EXPECT_EQ(pieces, CScptOutputReader::kMaxOpenBytes / 500);
    EXPECT_EQ(text.size(), (pieces + 1) * 500);
    EXPECT_FALSE(reader.HasOpenLine());
}

TEST(OutputReader, ResetForgetsTheHead) {
    CScptOutputReader reader;
    QString text;
    EXPECT_FALSE(reader.Read(Record({"lost", kContinues, kTag}), &text));
    reader.Reset();
    ASSERT_TRUE(reader.Read(Record({"new"}), &text));
    EXPECT_EQ(text, "new");
}

} // namespace
