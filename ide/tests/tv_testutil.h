// Helpers of the tool-view tests: a toolkit linked to an emulated controller whose own script run-time
// answers, the script packets the controller received, and status records made by hand.
#pragma once
#include "kvtest/connect.h"
#include "controller_emulator.h"
#include "scptruntime.h"
#include "shell_testutil.h"

#include <QMessageBox>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kvtest/bytes.h"
#include "kvtest/emulator.h"
#include "msgboxseam.h"

using Packet = std::vector<uint8_t>;

inline uint32_t LeU32(const Packet& p, size_t at) { return kvtest::Le(p, at, 4); }
inline uint16_t LeU16(const Packet& p, size_t at) { return uint16_t(kvtest::Le(p, at, 2)); }
using kvtest::TextAt;

// An extended command as laid out: [3][5][0][0][cmd u16][0][0][a][b][c][d], integers little-endian.
struct ExtCmd {
    int cmd, a, b, c, d;
    bool operator==(const ExtCmd& o) const {
        return cmd == o.cmd && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};
inline std::ostream& operator<<(std::ostream& os, const ExtCmd& e) {
    return os << "(" << e.cmd << "," << e.a << "," << e.b << "," << e.c << "," << e.d << ")";
}

// A toolkit connected to an emulated controller on 127.0.0.2 over the controller library; the emulator's
// own script run-time answers the script packets.
class TvEmuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kvtest::StartEmulator(emulator));
        rt()->Scpt_DisableSim(1);
        ASSERT_EQ(rt()->Scpt_Init(0, kEmuLinkTimeoutMs, kEmuLinkRetries), 0);
        ASSERT_TRUE(kvtest::ConnectedWithin(*rt()));
        emulator->ClearRecord();
    }
    void TearDown() override { emulator->Stop(); }

    CScptRunTime* rt() { return t.get()->runTime; }
    CScptToolkit* tk() { return t.get(); }

    // The script packets (user-command frames of types 6 and 7) received since the last clear.
    std::vector<Packet> Packets() {
        std::vector<Packet> out;
        for (const emu::RecordedFrame& f : emulator->Frames())
            if ((f.type == 6 || f.type == 7) && f.valid)
                out.push_back(f.payload);
        return out;
    }
    // The packets of one class.
    std::vector<Packet> PacketsOf(uint8_t cls) {
        std::vector<Packet> out;
        for (const Packet& p : Packets())
            if (!p.empty() && p[0] == cls)
                out.push_back(p);
        return out;
    }
    std::vector<ExtCmd> ExtCmds() {
        std::vector<ExtCmd> out;
        for (const Packet& p : PacketsOf(3)) {
            EXPECT_EQ(p.size(), 24u);
            EXPECT_EQ(p[1], 5);
            out.push_back({int(int16_t(LeU16(p, 4))), int(LeU32(p, 8)), int(LeU32(p, 12)), int(LeU32(p, 16)),
                           int(LeU32(p, 20))});
        }
        return out;
    }
    TScptSts Status() {
        TScptSts sts;
        memset(&sts, 0, sizeof sts);
        EXPECT_EQ(rt()->Scpt_GetSts(&sts), 0);
        return sts;
    }

    TempToolkit t;
    std::unique_ptr<emu::CControllerEmulator> emulator;
};

// A zeroed status record.
inline TScptSts ZeroSts() {
    TScptSts sts;
    memset(&sts, 0, sizeof sts);
    return sts;
}

// Shows a view fed `sts` and lets it finish its first paint; then hands it the same record `ticks` more
// times, as the poll does, turning the event loop after each. Returns the paints and style changes of
// those ticks.
template <typename View> std::pair<int, int> SteadyRedraws(View& view, TScptSts sts, int ticks) {
    view.UpdateScptSts(sts);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    RedrawCount count(&view);
    for (int i = 0; i < ticks; ++i) {
        view.UpdateScptSts(sts);
        QCoreApplication::processEvents();
    }
    return {count.paints, count.styles};
}

// A record carrying watch values and a message as the controller lays them out.
inline TScptSts StsWithText(const std::string& watch, const std::string& message) {
    TScptSts sts = ZeroSts();
    memcpy(sts.text, watch.data(), watch.size());
    sts.watchLen = int16_t(watch.size());
    memcpy(sts.text + watch.size() + 1, message.data(), message.size());
    sts.msgLen = int16_t(message.size());
    return sts;
}

// The texts of the log lines of one level.
inline QStringList LogTexts(const LogLines& log, int level) {
    QStringList out;
    for (const auto& l : log.logs)
        if (l.first == level)
            out.append(l.second);
    return out;
}
