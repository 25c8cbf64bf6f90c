// Modbus register view and statistics view against the emulated controller.
#include "toolsviewmodbus.h"
#include "toolsviewstats.h"
#include "tv_testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest/QTest>
#include <atomic>

namespace {

// A Modbus packet as laid out: [14][0][0][0][write u16][count u16][types][offsets][values].
struct ModbusReq {
    // Both fields are unsigned 16-bit on the wire and are widened to int here, so tests can
    // compare them with plain integer literals.
    int write, count;
    // Parallel lists with one entry per register row, each holding count entries after Decode.
    std::vector<int> types, offsets, values;
};
// Walks three arrays whose start depends on count, with two unread bytes after the types and two
// more after the offsets. With count 6 the types start at byte 8, the offsets at 22 and the values
// at 36.
ModbusReq Decode(const Packet& p) {
    ModbusReq r{LeU16(p, 4), LeU16(p, 6), {}, {}, {}};
    for (int i = 0; i < r.count; ++i) {
        r.types.push_back(LeU16(p, size_t(8 + 2 * i)));
        r.offsets.push_back(LeU16(p, size_t(10 + 2 * r.count + 2 * i)));
        // The cast back to int restores the sign: the bytes of 0xFFFFFFFB read as -5.
        r.values.push_back(int(LeU32(p, size_t(12 + 4 * r.count + 4 * i))));
    }
    return r;
}

class ModbusNet : public TvEmuTest {};

TEST_F(ModbusNet, EachTickReadsAllSixRowsStartingAtInputRegisterOne) {
    CToolsViewModbus view;
    view.Init(tk());
    EXPECT_EQ(view.GetCaption(), "Modbus寄存器监控");
    // Needs to be a named variable, because UpdateScptSts takes the record by non-const reference.
    TScptSts sts = ZeroSts();
    view.UpdateScptSts(sts);
    view.UpdateScptSts(sts);
    const auto sent = PacketsOf(14);
    ASSERT_EQ(sent.size(), 2u);
    const ModbusReq r = Decode(sent[0]);
    EXPECT_EQ(r.write, 0);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(r.types, std::vector<int>(6, 2));
    EXPECT_EQ(r.offsets, std::vector<int>(6, 1));
}

// Each tick reads the registers; values that stay the same leave the boxes unpainted.
TEST_F(ModbusNet, SteadyRegistersPaintNothing) {
    CToolsViewModbus view;
    view.Init(tk());
    EXPECT_EQ(SteadyRedraws(view, ZeroSts(), 5), std::make_pair(0, 0)); // paints, style changes
    // SteadyRedraws feeds the record once before it starts counting paints, so five ticks give 1 +
    // 5 = 6 reads.
    EXPECT_EQ(PacketsOf(14).size(), 6u);                                // every tick still read them
}

TEST_F(ModbusNet, ChangingOneWriteValueWritesAllRowsAndTheNextTickReadsThemBack) {
    CToolsViewModbus view;
    view.Init(tk());
    // All rows get their type and offset first; neither change may send a packet, which the
    // emptiness check after the loop proves.
    for (int i = 0; i < 6; ++i) {
        view.typeBoxes[i]->setCurrentIndex(3);
        view.offsetBoxes[i]->setValue(10 + i);
    }
    EXPECT_TRUE(PacketsOf(14).empty()); // nothing written before a write value changes
    view.writeBoxes[2]->setValue(4321);
    auto sent = PacketsOf(14);
    ASSERT_EQ(sent.size(), 1u);
    const ModbusReq w = Decode(sent[0]);
    EXPECT_EQ(w.write, 1);
    EXPECT_EQ(w.types, std::vector<int>(6, 3));
    EXPECT_EQ(w.offsets, (std::vector<int>{10, 11, 12, 13, 14, 15}));
    // A row's place in the packet is its box index, so the edited row 2 lands third and the
    // untouched rows send their 0.
    EXPECT_EQ(w.values, (std::vector<int>{0, 0, 4321, 0, 0, 0}));

    // This tick reads from the emulator, so 4321 in the value box shows that the write really
    // changed the register.
    TScptSts sts = ZeroSts();
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.valueBoxes[2]->value(), 4321);
    EXPECT_EQ(view.valueBoxes[1]->value(), 0);
}

TEST_F(ModbusNet, TypingWritesOncePerKeystrokeAndReadValuesAreClamped) {
    CToolsViewModbus view;
    view.Init(tk());
    view.typeBoxes[0]->setCurrentIndex(3);
    view.offsetBoxes[0]->setValue(7);
    // Selecting the old text makes the first key replace it; otherwise the digits would join the 0
    // already in the box.
    view.writeBoxes[0]->selectAll();
    QTest::keyClicks(view.writeBoxes[0], "123");
    const auto sent = PacketsOf(14);
    // The box reports a change after each key, so "123" is written as 1, then 12, then 123.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Decode(sent[0]).values[0], 1);
    EXPECT_EQ(Decode(sent[1]).values[0], 12);
    EXPECT_EQ(Decode(sent[2]).values[0], 123);

    // The registers are set through the run-time rather than the view, since these values lie
    // outside what the view shows: 20000000 is to appear as 9999999 and -5 as 0.
    short types[2] = {3, 3}, offsets[2] = {7, 8};
    int values[2] = {20000000, -5};
    ASSERT_EQ(rt()->Scpt_RWModbusReg(1, 2, types, offsets, values), 0);
    // Row 1 now points at register 8 of type 3, where -5 was stored; row 0 still points at
    // register 7 from the typing above.
    view.offsetBoxes[1]->setValue(8);
    view.typeBoxes[1]->setCurrentIndex(3);
    TScptSts sts = ZeroSts();
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.valueBoxes[0]->value(), 9999999);
    EXPECT_EQ(view.valueBoxes[1]->value(), 0);
    // The spin box limits the offset itself, so 150 is stored as 99 and no larger offset can come
    // from this row.
    view.offsetBoxes[0]->setValue(150);
    EXPECT_EQ(view.offsetBoxes[0]->value(), 99);
}

TEST(ModbusView, FailedReadLeavesTheValuesAsTheyWere) {
    TempToolkit t; // never connected: the read answers 6
    CToolsViewModbus view;
    view.Init(t.get());
    // 77 differs from the 0 a box starts with, so a failed read that cleared the boxes would be
    // noticed.
    view.valueBoxes[0]->setValue(77);
    TScptSts sts = ZeroSts();
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.valueBoxes[0]->value(), 77);
}

// The statistics are answered by the test: 128 words after the status.
class StatsNet : public TvEmuTest {
protected:
    // The base SetUp has to run first, because it creates the emulator that the handler is
    // installed on.
    void SetUp() override {
        TvEmuTest::SetUp();
        emulator->SetUserHandler(
            [this](uint8_t type, const uint8_t* data, size_t n, std::vector<uint8_t>& reply) {
                // Byte 0 equal to 16 marks a statistics request and byte 1 equal to 1 asks for a
                // reset. A reset is counted in requests as well.
                if (type == 6 && n >= 2 && data[0] == 16) {
                    ++requests;
                    if (data[1] == 1)
                        ++resets;
                    // The reply is as long as the request; the words fill its first 512 bytes,
                    // lowest byte first.
                    reply.assign(n, 0);
                    for (int i = 0; i < 128; ++i)
                        for (int b = 0; b < 4; ++b)
                            reply[size_t(4 * i + b)] = uint8_t(words[i] >> (8 * b));
                    return int16_t(0);
                }
                // Other type 6 packets get zeros of their own length, so traffic besides the
                // statistics is still answered.
                if (type == 6)
                    reply.assign(n, 0);
                return int16_t(0);
            });
        for (int i = 0; i < 128; ++i)
            words[i] = 0;
    }
    // Atomic, so that the test body can change words and read the counters while the handler may
    // run on another thread.
    std::atomic<uint32_t> words[128];
    std::atomic<int> requests{0}, resets{0};
};

TEST_F(StatsNet, FetchShowsRunTimeAndTheFourGroups) {
    CToolsViewStats view;
    view.Init(tk());
    EXPECT_EQ(view.GetCaption(), "状态统计工具");
    words[0] = 12345;
    // Each word holds ten times its index, so a cell's text tells which word it came from: cell
    // (0, 1) shows 200 from word 20. Row 0 takes words 20 to 23, while rows 1 to 3 take 8 to 19 in
    // order.
    for (int i = 8; i < 24; ++i)
        words[i] = uint32_t(i * 10);
    words[7] = 999; // not shown
    Click(&view, "btnUpdate");
    EXPECT_EQ(view.runTimeEdit->text(), "12.345");
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(view.statsTable->item(0, g)->text(), QString::number((19 + g) * 10));
        EXPECT_EQ(view.statsTable->item(1, g)->text(), QString::number((7 + g) * 10));
        EXPECT_EQ(view.statsTable->item(2, g)->text(), QString::number((11 + g) * 10));
        EXPECT_EQ(view.statsTable->item(3, g)->text(), QString::number((15 + g) * 10));
    }
    EXPECT_EQ(resets, 0);
}

TEST_F(StatsNet, RunTimeIsUnsignedAndInGeneralFormat) {
    CToolsViewStats view;
    view.Init(tk());
    // The word is divided by 1000 and shown with six significant digits: 1234567890 becomes
    // 1234567.89 and then 1.23457e+06. Read as signed, 0xFFFFFFFF would come out as -0.001.
    const std::pair<uint32_t, const char*> cases[] = {
        {12345u, "12.345"}, {1234567890u, "1.23457e+06"}, {0u, "0"}, {0xFFFFFFFFu, "4.29497e+06"}};
    for (const auto& c : cases) {
        words[0] = c.first;
        Click(&view, "btnUpdate");
        EXPECT_EQ(view.runTimeEdit->text(), QString(c.second)) << c.first;
    }
}

TEST_F(StatsNet, ResetAsksTheControllerAndKeepsTheShownFigures) {
    CToolsViewStats view;
    view.Init(tk());
    words[20] = 5;
    Click(&view, "btnUpdate");
    // The word is zeroed before the reset, so a view that displayed the figures of the reset reply
    // would show 0 instead of the 5 fetched earlier.
    words[20] = 0;
    Click(&view, "btnReset");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(view.statsTable->item(0, 1)->text(), "5");
}

TEST_F(StatsNet, TicksFetchOnlyWhileAutoUpdateIsTicked) {
    CToolsViewStats view;
    view.Init(tk());
    TScptSts sts = ZeroSts();
    view.UpdateScptSts(sts);
    EXPECT_EQ(requests, 0);
    view.autoUpdateBox->setChecked(true);
    view.UpdateScptSts(sts);
    view.UpdateScptSts(sts);
    // Two ticks give exactly two requests, so ticking the box does not fetch by itself.
    EXPECT_EQ(requests, 2);
}

TEST_F(StatsNet, FailedFetchLogsItsCodeAndChangesNothing) {
    LogLines log(tk()->log);
    CToolsViewStats view;
    view.Init(tk());
    // The injected status 9 is the code expected between the angle brackets of the log line.
    emulator->InjectFault(emu::Fault(emu::FaultKind::Status, 1, 9));
    // 5000 would show as 5 if the view took data from the failed reply.
    words[0] = 5000;
    Click(&view, "btnUpdate");
    ASSERT_EQ(LogTexts(log, 2).size(), 1);
    EXPECT_TRUE(LogTexts(log, 2)[0].startsWith("获取数据错误<9>")) << LogTexts(log, 2)[0].toStdString();
    EXPECT_EQ(view.runTimeEdit->text(), "");
    EXPECT_EQ(view.statsTable->item(0, 1)->text(), "0");
}

} // namespace
