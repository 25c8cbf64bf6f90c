// A coordinate system on the emulated controller, ready for host look-ahead: crd 1 of the first device,
// status-pack positions the test chooses, and the segment stream the controller received.
#pragma once
#include "coord/crd_state.h"
#include "coord/hooks.h"
#include "coord_words.h"
#include "crd_test_support.h"
#include "emu_fixture.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

class CrdHostTest : public EmuTest {
protected:
    void SetUp() override {
        ResetHost();
        EmuTest::SetUp();
        emu->SetHandler(1155, [this](const emu::Command&, std::vector<uint8_t>& reply) {
            reply.assign(388, 0);
            for (size_t i = 0; i < std::size(axisPos); ++i) {
                const int32_t pos = axisPos[i];
                memcpy(reply.data() + 72 + 4 * i, &pos, sizeof pos);
            }
            return int16_t(0);
        });
        dev = OpenFirst();
        ASSERT_EQ(VYL_CrdOpenEx(dev, 0, &crd), 0);
    }

    // The crd records start from the defaults a device reset loads.
    static void ResetHost() { vyl::crd::HostStateReset(); }

    static TCrdConfig Config(int axes) {
        TCrdConfig c{};
        c.axCnts = int16_t(axes);
        for (int i = 0; i < 4; ++i) {
            c.pAxAry[i] = int16_t(i < axes ? i : -1);
            c.port[i] = -1;
        }
        return c;
    }

    static TCrdPara Para(double vel = 1000, double acc = 100) {
        TCrdPara p{};
        p.orgFlag = 1;
        p.synVelMax = vel;
        p.synAccMax = acc;
        return p;
    }

    void Configure(int axes = 3) {
        TCrdConfig c = Config(axes);
        ASSERT_EQ(VYL_CrdConfig(crd, &c), 0);
        TCrdPara p = Para();
        ASSERT_EQ(VYL_CrdSetPara(crd, &p), 0);
    }

    int16_t SetUpLookAhead(int16_t depth, uint16_t event = 0) {
        TCrdExtPara e{};
        e.T = 1.0;
        e.lookAheadSwitch = depth;
        e.event = event;
        return VYL_CrdSetExtPara(crd, &e);
    }

    // What the builders do before each segment, then the hand-over.
    int16_t Push(const vyl::crd::SegRecord& s) {
        vyl::crd::CrdHostResync(0);
        return vyl::crd::CrdSegPush(crd, s);
    }

    std::vector<vyl::crd::SegRecord> Stream() const {
        const std::vector<emu::SegmentBytes> got = emu::Coord(*emu).Recorded(1);
        std::vector<vyl::crd::SegRecord> out(got.size());
        for (size_t i = 0; i < out.size(); ++i)
            memcpy(&out[i], got[i].data(), sizeof out[i]);
        return out;
    }

    std::vector<emu::RecordedFrame> FramesOf(uint16_t word) const {
        std::vector<emu::RecordedFrame> out;
        for (const auto& f : emu->Frames())
            if (f.Word() == word)
                out.push_back(f);
        return out;
    }

    std::vector<uint16_t> Words() const {
        std::vector<uint16_t> out;
        for (const auto& f : emu->Frames())
            out.push_back(f.Word());
        return out;
    }

    vyl::crd::CrdHost& Crd1() { return vyl::crd::Host().crd[0][0]; }

    uint16_t dev = 0;
    uint16_t crd = 0;
    // Read by the emulator's thread when the status pack is asked for.
    std::atomic<int32_t> axisPos[12] = {};
};
