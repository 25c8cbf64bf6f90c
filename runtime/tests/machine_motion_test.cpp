// Axis motion of the machine model on a manual clock: trapezoid and triangle profiles at exact instants,
// independence from the step size, jog, stop, re-planning, limits, alarms, homing and refusals.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace kvm;

namespace {

// Drives a CMachine with a clock that moves only when a test advances it, so positions and speeds
// can be compared with values worked out by hand. The usual path is to set an axis up through
// WithAxis, give a command, advance the clock and read a view; the view reflects the clock at that
// instant without a separate update call. Commands answer with a code at once, while limits,
// alarms and homing results show up later as status bits.
class MachineTest : public ::testing::Test {
protected:
    std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>(1000000);
    // The machine is built from the clock, so the clock member has to stay declared before it:
    // members are initialised in order of declaration.
    CMachine m{clock};

    void SetMotion(int axis, double vel, double acc, double dec) {
        m.WithAxis(axis, [&](TAxis& a) {
            a.motion.vel = vel;
            a.motion.acc = acc;
            a.motion.dec = dec;
            // Jogs have their own acceleration and deceleration. Setting both pairs alike lets one
            // set of numbers serve moves and jogs.
            a.motion.jogAcc = acc;
            a.motion.jogDec = dec;
        });
    }
    // The clock takes whole microseconds. Rounding instead of cutting keeps a difference of two
    // doubles from losing a microsecond.
    void AdvanceMs(double ms) { clock->Advance(int64_t(std::llround(ms * 1000.0))); }
    TAxisView View(int axis) {
        TAxisView v;
        EXPECT_EQ(m.View(axis, &v), 0);
        return v;
    }
};

// Positions of a 0 -> 10000 move, vel 1000, acc = dec = 10000: 0.1 s up (50 pulses), 9.9 s cruise, 0.1 s
// down; values written from x = a*t^2/2 and x = 50 + 1000*(t - 0.1).
struct TSample {
    // Time since the start of the move, not since the previous sample.
    double ms;
    double pos;
    double vel;
    bool moving;
};

TEST_F(MachineTest, TrapezoidMoveFollowsItsProfile) {
    SetMotion(0, 1000, 10000, 10000);
    // A speed of 0 selects the axis's own motion.vel, here 1000.
    ASSERT_EQ(m.MoveTo(0, 10000, 0), 0);
    const TSample samples[] = {
        {50, 12.5, 500, true},     {100, 50, 1000, true},      {5000, 4950, 1000, true},
        {10000, 9950, 1000, true}, {10050, 9987.5, 500, true}, {10100, 10000, 0, false},
        {12000, 10000, 0, false},
    };
    double now = 0;
    for (const TSample& s : samples) {
        // The samples hold absolute times, so the clock moves on by the difference from the last
        // one.
        AdvanceMs(s.ms - now);
        now = s.ms;
        const TAxisView v = View(0);
        EXPECT_NEAR(v.pos, s.pos, 1e-6) << "at " << s.ms << " ms";
        EXPECT_NEAR(v.vel, s.vel, 1e-6) << "at " << s.ms << " ms";
        EXPECT_EQ((v.status & kAxMoving) != 0, s.moving) << "at " << s.ms << " ms";
    }
    EXPECT_TRUE(View(0).status & kAxArrived);
}

TEST_F(MachineTest, ShortMoveIsATriangle) {
    // 36 pulses at acc = dec = 10000 never reach 1000/s: peak sqrt(36 * 10000) = 600 after 0.06 s.
    SetMotion(1, 1000, 10000, 10000);
    ASSERT_EQ(m.MoveTo(1, 36, 0), 0);
    AdvanceMs(60);
    // Half the way is covered at the peak: 600 * 0.06 / 2 = 18 pulses.
    EXPECT_NEAR(View(1).pos, 18.0, 1e-9);
    EXPECT_NEAR(View(1).vel, 600.0, 1e-9);
    AdvanceMs(60);
    EXPECT_NEAR(View(1).pos, 36.0, 1e-9);
    EXPECT_FALSE(View(1).status & kAxMoving);
}

TEST_F(MachineTest, StepSizeDoesNotChangeTheResult) {
    // 0 -> -1234.5 at 800/s, acc 3000, dec 7000: after 1 s it has covered 800^2/6000 + 800 * (1 - 800/3000).
    const double at1s = -(800.0 * 800.0 / 6000.0 + 800.0 * (1.0 - 800.0 / 3000.0));
    const double steps[] = {0.1, 1.0, 7.3, 250.0, 1000.0};
    for (double step : steps) {
        clock->Set(0);
        // A new machine for each step size starts at rest at position 0, with the clock set back
        // to 0 beforehand.
        CMachine mm{clock};
        mm.WithAxis(2, [](TAxis& a) {
            a.motion.acc = 3000;
            a.motion.dec = 7000;
        });
        ASSERT_EQ(mm.MoveTo(2, -1234.5, 800), 0);
        int64_t now = 0;
        while (now < 1000000) {
            // The last step is shortened to end at exactly one second, because a step such as 7.3
            // ms does not divide it evenly.
            const int64_t dt = std::min<int64_t>(int64_t(step * 1000.0), 1000000 - now);
            clock->Advance(dt);
            now += dt;
            mm.Sync();
        }
        TAxisView v;
        mm.View(2, &v);
        EXPECT_NEAR(v.pos, at1s, 1e-6) << "step " << step;
        // The whole move takes about 1.73 s: 0.27 s up, 1.35 s at 800/s and 0.11 s down. It is
        // therefore finished two seconds later, and the end position must be met exactly.
        clock->Advance(2000000);
        mm.View(2, &v);
        EXPECT_DOUBLE_EQ(v.pos, -1234.5) << "step " << step;
        EXPECT_FALSE(v.busy) << "step " << step;
    }
}

TEST_F(MachineTest, JogCruisesReversesThroughRestAndStops) {
    SetMotion(0, 1000, 10000, 20000);
    ASSERT_EQ(m.Jog(0, 500), 0);
    AdvanceMs(1050); // 0.05 s up (12.5 pulses), then 1 s at 500/s
    EXPECT_NEAR(View(0).pos, 512.5, 1e-6);
    EXPECT_NEAR(View(0).vel, 500.0, 1e-9);
    ASSERT_EQ(m.Jog(0, -500), 0); // brake 0.025 s at 20000 (6.25 pulses), then up 0.05 s (12.5 pulses)
    AdvanceMs(25);
    EXPECT_NEAR(View(0).vel, 0.0, 1e-9);
    // The axis still moves forward while it brakes: 512.5 + 6.25 = 518.75. Only then does it run
    // back 12.5 pulses to 506.25.
    EXPECT_NEAR(View(0).pos, 518.75, 1e-6);
    AdvanceMs(50);
    EXPECT_NEAR(View(0).vel, -500.0, 1e-9);
    EXPECT_NEAR(View(0).pos, 506.25, 1e-6);
    ASSERT_EQ(m.Stop(0), 0); // brake from 500/s at 20000: 6.25 pulses
    AdvanceMs(1000);
    EXPECT_NEAR(View(0).pos, 500.0, 1e-6);
    EXPECT_FALSE(View(0).busy);
}

TEST_F(MachineTest, NewTargetBehindBrakesAndComesBack) {
    SetMotion(0, 1000, 10000, 10000);
    ASSERT_EQ(m.MoveTo(0, 10000, 0), 0);
    AdvanceMs(1000);
    // The axis is at 950 and moving at 1000/s. It brakes for 0.1 s up to 1000 before it turns, so
    // after 50 ms it still has 500/s forward.
    ASSERT_EQ(m.MoveTo(0, 0, 0), 0);
    AdvanceMs(50);
    EXPECT_GT(View(0).vel, 0.0); // still braking forward
    AdvanceMs(5000);
    EXPECT_DOUBLE_EQ(View(0).pos, 0.0);
    EXPECT_FALSE(View(0).busy);
}

TEST_F(MachineTest, RelativeMovesAddUpWhileMoving) {
    SetMotion(3, 1000, 10000, 10000);
    ASSERT_EQ(m.MoveBy(3, 300, 0), 0);
    AdvanceMs(20);
    // The second distance is added to the pending target of 300. Added to the position at this
    // instant, which is only 2 pulses, it would end at 202 instead of 500.
    ASSERT_EQ(m.MoveBy(3, 200, 0), 0);
    AdvanceMs(5000);
    EXPECT_DOUBLE_EQ(View(3).pos, 500.0);
}

TEST_F(MachineTest, SoftLimitsClampMovesAndStopJogs) {
    SetMotion(0, 1000, 10000, 10000);
    m.WithAxis(0, [](TAxis& a) {
        a.limit.softOn = true;
        a.limit.softNeg = -100;
        a.limit.softPos = 200;
    });
    // A target beyond the soft limit is accepted and clamped to 200, so the return code does not
    // tell the caller that the move was shortened.
    ASSERT_EQ(m.MoveTo(0, 5000, 0), 0);
    AdvanceMs(3000);
    EXPECT_DOUBLE_EQ(View(0).pos, 200.0);
    EXPECT_EQ(View(0).status & (kAxPosSoftLmt | kAxNegSoftLmt), kAxPosSoftLmt);
    ASSERT_EQ(m.Jog(0, 400), 0); // already at the limit: stays
    AdvanceMs(1000);
    EXPECT_DOUBLE_EQ(View(0).pos, 200.0);
    ASSERT_EQ(m.Jog(0, -400), 0);
    AdvanceMs(3000);
    EXPECT_DOUBLE_EQ(View(0).pos, -100.0);
    EXPECT_EQ(View(0).status & (kAxPosSoftLmt | kAxNegSoftLmt), kAxNegSoftLmt);
}

TEST_F(MachineTest, HardLimitStopsMotionTowardItAndLatchesAnError) {
    SetMotion(0, 1000, 10000, 10000);
    // In mode 2 the input bit is on while the switch is hit; mode 1 works the other way round, as
    // the normally closed test shows.
    m.WithAxis(0, [](TAxis& a) { a.limit.negMode = 2; });
    ASSERT_EQ(m.Jog(0, -300), 0);
    AdvanceMs(200);
    // The members are the negative limit, the positive limit and the drive alarm, in that order.
    ASSERT_EQ(m.SetWorld(0, TAxisWorld{true, false, false}), 0);
    const TAxisView hit = View(0);
    EXPECT_FALSE(hit.busy);
    EXPECT_EQ(hit.status & (kAxNegHardLmt | kAxMotionErr), kAxNegHardLmt | kAxMotionErr);
    EXPECT_TRUE(hit.io & kIoNegLimit);
    // The latched error refuses jogs in either direction, even away from the switch, until
    // ClearStatus has been called.
    EXPECT_EQ(m.Jog(0, 300), kMcAxisError);
    ASSERT_EQ(m.ClearStatus(0), 0);
    ASSERT_EQ(m.Jog(0, 300), 0); // away from the switch is allowed
    AdvanceMs(100);
    EXPECT_TRUE(View(0).busy);
    // The command itself returns 0 although the switch is still hit; the stop shows up only as the
    // error bit.
    ASSERT_EQ(m.Jog(0, -300), 0); // toward it again: stopped at once
    AdvanceMs(100);
    EXPECT_TRUE(View(0).status & kAxMotionErr);
}

TEST_F(MachineTest, NormallyClosedLimitReadsOffWhenHit) {
    m.WithAxis(5, [](TAxis& a) { a.limit.posMode = 1; });
    EXPECT_TRUE(View(5).io & kIoPosLimit);
    m.SetWorld(5, TAxisWorld{false, true, false});
    // The input bit follows the signal and goes off, while the status bit follows its meaning and
    // goes on. Code that wants to know whether the limit is hit should read the status.
    EXPECT_FALSE(View(5).io & kIoPosLimit);
    EXPECT_TRUE(View(5).status & kAxPosHardLmt);
}

TEST_F(MachineTest, DriveAlarmDisablesUntilClearedAfterItEnds) {
    m.WithAxis(1, [](TAxis& a) { a.limit.alarmMode = 2; });
    ASSERT_EQ(m.Jog(1, 100), 0);
    m.SetWorld(1, TAxisWorld{false, false, true});
    // Comparing the masked status with kAxAlarm alone also proves that the enabled and moving bits
    // have gone.
    EXPECT_EQ(View(1).status & (kAxAlarm | kAxEnabled | kAxMoving), kAxAlarm);
    EXPECT_EQ(m.MoveTo(1, 10, 0), kMcNotEnabled);
    m.ClearStatus(1);
    EXPECT_TRUE(View(1).status & kAxAlarm); // the alarm still stands
    EXPECT_EQ(m.Enable(1, true), kMcAxisError);
    m.SetWorld(1, TAxisWorld{});
    // The earlier clear had no effect because the alarm was still standing. It has to be repeated
    // once the alarm has ended, and the axis then has to be enabled again.
    m.ClearStatus(1);
    ASSERT_EQ(m.Enable(1, true), 0);
    EXPECT_EQ(m.MoveTo(1, 10, 0), 0);
}

TEST_F(MachineTest, RefusalsCarryTheirCodes) {
    struct TCase {
        const char* what;
        // Each call is wrapped in a function, so it runs inside the loop, after axis 4 has been
        // disabled.
        std::function<int16_t()> call;
        int16_t expected;
    };
    m.Enable(4, false);
    const TCase cases[] = {
        {"axis -1", [&] { return m.MoveTo(-1, 1, 1); }, kMcBadAxis},
        {"axis 64", [&] { return m.Jog(kAxisCount, 1); }, kMcBadAxis},
        {"disabled", [&] { return m.MoveBy(4, 1, 1); }, kMcNotEnabled},
        {"home disabled", [&] { return m.Home(4); }, kMcNotEnabled},
        {"nan position", [&] { return m.MoveTo(0, std::nan(""), 1); }, kMcBadValue},
        {"infinite jog", [&] { return m.Jog(0, INFINITY); }, kMcBadValue},
        {"home all unconfigured", [&] { return m.HomeAll(); }, kMcNotConfigured},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(MachineTest, HomingSearchesTheSwitchMovesTheOffsetAndZeroes) {
    m.WithAxis(0, [](TAxis& a) {
        // Starting from default parameters keeps the fields not set below at known values.
        a.home = THomePara{};
        a.home.type = 0;
        a.home.hVel = 1000;
        a.home.lVel = 100;
        // At this acceleration 1000/s is reached within 1 ms, so the search over 500 pulses takes
        // about half a second.
        a.home.acc = 1.0e6;
        a.home.offset = 10;
        a.home.switchPos = 500;
    });
    ASSERT_EQ(m.Home(0), 0);
    EXPECT_TRUE(View(0).status & kAxHoming);
    EXPECT_EQ(m.MoveTo(0, 1, 0), kMcAxisBusy);
    AdvanceMs(2000);
    const TAxisView v = View(0);
    EXPECT_EQ(v.status & (kAxHomed | kAxHoming | kAxMoving), kAxHomed);
    EXPECT_DOUBLE_EQ(v.pos, 0.0);
    // Zero lies 10 pulses away from the switch because of the offset, so -10 is the switch
    // position in the new coordinates.
    ASSERT_EQ(m.MoveTo(0, -10, 0), 0); // back onto the switch
    AdvanceMs(1000);
    EXPECT_TRUE(View(0).io & kIoHome);
}

TEST_F(MachineTest, HomingFailsWhenTheSearchTravelRunsOut) {
    m.WithAxis(0, [](TAxis& a) {
        a.home.type = 1;
        a.home.hVel = 1000;
        a.home.acc = 1.0e6;
        a.home.switchPos = 500;
        a.home.maxDist = 200;
    });
    ASSERT_EQ(m.Home(0), 0);
    AdvanceMs(2000);
    const TAxisView v = View(0);
    EXPECT_EQ(v.status & (kAxHomed | kAxHomeErr), kAxHomeErr);
    // The switch is 500 pulses away but the search may cover only 200. The axis rests where the
    // travel ended, and its position is not zeroed.
    EXPECT_NEAR(v.pos, 200.0, 1e-9);
}

TEST_F(MachineTest, HomeAllRunsPriorityGroupsInOrder) {
    const auto configure = [&](int axis, int prio, double switchPos) {
        m.WithAxis(axis, [&](TAxis& a) {
            // HomeAll needs configured axes; without any it answers kMcNotConfigured. Groups with
            // a lower prio run first.
            a.configured = true;
            a.home.type = 0;
            a.home.prio = prio;
            a.home.hVel = 1000;
            a.home.acc = 1.0e6;
            a.home.switchPos = switchPos;
        });
    };
    configure(0, 1, 300);
    configure(1, 0, 500);
    configure(2, 0, 0); // already on its switch
    ASSERT_EQ(m.HomeAll(), 0);
    AdvanceMs(100);
    EXPECT_TRUE(View(1).status & kAxHoming);
    EXPECT_FALSE(View(0).busy); // waits for priority group 0
    EXPECT_FALSE(m.MachineHomed());
    // At 600 ms axis 1 has finished its 500 pulses and axis 0 is on its way. Axis 0 needs about
    // 0.3 s for its 300 pulses, so the next 500 ms complete the machine.
    AdvanceMs(500);
    EXPECT_TRUE(View(0).status & kAxHoming);
    AdvanceMs(500);
    EXPECT_TRUE(m.MachineHomed());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(View(axis).status & kAxHomed) << axis;
}

TEST_F(MachineTest, HomeTypesWithoutSearch) {
    m.WithAxis(0, [](TAxis& a) { a.home.type = 6; });
    m.WithAxis(1, [](TAxis& a) { a.home.type = 7; });
    m.SetPosition(1, 123);
    // The clock is not advanced in this test: types 6 and 7 finish within the call itself.
    ASSERT_EQ(m.Home(0), 0);
    ASSERT_EQ(m.Home(1), 0);
    EXPECT_TRUE(View(0).status & kAxHomed);
    EXPECT_TRUE(View(1).status & kAxHomed);
    EXPECT_DOUBLE_EQ(View(1).pos, 0.0);
}

TEST_F(MachineTest, EmergencyStopBrakesLatchesAndResetClears) {
    SetMotion(0, 1000, 10000, 10000);
    // The emergency stop uses this deceleration. With the ordinary 10000 the axis would run on for
    // 50 pulses instead of 5.
    m.WithAxis(0, [](TAxis& a) { a.motion.estopDec = 100000; });
    m.Jog(0, 1000);
    AdvanceMs(500);
    const double at = View(0).pos;
    m.EStopAll();
    AdvanceMs(100);
    EXPECT_NEAR(View(0).pos, at + 5.0, 1e-6); // 1000^2 / (2 * 100000)
    EXPECT_TRUE(View(0).status & kAxEstop);
    EXPECT_EQ(m.Jog(0, 10), kMcAxisError);
    // Some outputs are switched on first, so that the check after Reset shows it clears them.
    m.SetOutputs(0xFF, 0x0F);
    m.Reset();
    EXPECT_EQ(View(0).status & kAxLatched, 0);
    EXPECT_EQ(m.Outputs(), 0u);
    EXPECT_EQ(m.Jog(0, 10), 0);
}

TEST_F(MachineTest, StopActionHaltsMaskedAxesAndSetsOutputs) {
    SetMotion(0, 1000, 10000, 10000);
    SetMotion(1, 1000, 10000, 10000);
    m.Jog(0, 1000);
    m.Jog(1, 1000);
    m.SetOutputs(0xFFFFFFFF, 0x00000003);
    // The last three values are the axis mask, the output mask and the output value. Only axis 0
    // is halted, and outputs 3 become (3 & ~6) | 4 = 5.
    m.SetStopAction(TStopAction{0, 0x1, 0x6, 0x4});
    AdvanceMs(200);
    m.ApplyStopAction();
    // No time passes after the action, so the axis is halted at once and not braked over a ramp.
    EXPECT_FALSE(View(0).busy);
    EXPECT_TRUE(View(1).busy);
    EXPECT_EQ(m.Outputs(), 0x00000005u);
}

TEST_F(MachineTest, ConcurrentUseKeepsTheModelConsistent) {
    SetMotion(0, 1000, 10000, 10000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Only the first thread gives moves; all four advance the clock, read the view and
                // switch outputs at the same time.
                if (t == 0)
                    m.MoveTo(0, (i % 2) ? 1000 : -1000, 0);
                clock->Advance(100);
                TAxisView v;
                m.View(0, &v);
                // Targets alternate between -1000 and 1000 and the axis starts at 0, so no
                // re-planning in mid-move may carry it past either end.
                ASSERT_LE(std::fabs(v.pos), 1000.0 + 1e-9);
                // Each thread switches only its own bit, so no output above the lowest four may
                // ever be on.
                m.SetOutputs(1u << t, (i % 2) ? 0xFFFFFFFF : 0);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(m.Outputs() & ~0xFu, 0u);
}

} // namespace
