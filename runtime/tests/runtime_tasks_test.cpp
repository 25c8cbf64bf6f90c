// Tasks from the task table: configuration functions, initialisation and work tasks, the cyclic task,
// task status and the task-mask operations.
#include "rt_test_util.h"

#include <gtest/gtest.h>

namespace {

using kvrt::test::RtFixture;

// A combined script in the form the build writes: configuration functions, then the sources.
const char* kTaskScript = "function mc_config()\n"
                          "kvcfg.cfgstopaction(0,0,0,0)\n"
                          "kvcfg.cfgmech(1,10.000,1000.0,-100.000,100.000)\n"
                          "end\n"
                          "function task_config()\n"
                          "kvcfg.setprop(1,1,5,0,0)\n"     // initialisation task
                          "kvcfg.setprop(2,0,5,0,0)\n"     // work task
                          "kvcfg.setprop(3,0,7,0,0)\n"     // work task
                          "kvcfg.setprop(25,0,5000,0,0)\n" // cyclic task every 5 ms
                          "end\n"
                          "order = ''\n"
                          "ticks = 0\n"
                          "function task1_main() order = order .. 'i' end\n"
                          "function task2_main() order = order .. 'a'; while true do delay(10) end end\n"
                          "function task3_main() order = order .. 'b'; while true do delay(10) end end\n"
                          "function tm_task1_main() ticks = ticks + 1 end\n";

// Adds two readers to the fixture: the letters that the tasks of kTaskScript append to a global,
// and the status record of one task.
class TaskFixture : public RtFixture {
protected:
    // Before the main chunk has set the variable, Global gives the text "nil". That is three
    // characters long, so without this mapping a wait for size() == 3 would succeed before any
    // task had run.
    std::string Order() {
        const std::string o = Global("order");
        return o == "nil" ? "" : o;
    }
    // Reads the status record of task n and checks the answer code against expect. Callers that
    // expect a refusal ignore the returned record.
    TScptTaskSts Task(uint16_t n, int16_t expect = 0) {
        uint8_t req[1024], reply[1024];
        const int len = kvpkt::BuildTaskSts(req, n);
        // This 18 is the length of the request in bytes, not the code 18 that the tests of refused
        // requests expect.
        EXPECT_EQ(len, 18);
        EXPECT_EQ(Read(req, len, reply), expect);
        TScptTaskSts s;
        // The record starts after the first two bytes of the reply. Copying it out avoids reading
        // a struct through a byte pointer that may not be aligned for it.
        memcpy(&s, reply + 2, sizeof s);
        return s;
    }
};

TEST_F(TaskFixture, InitTaskRunsFirstThenWorkTasksByPriority) {
    ASSERT_EQ(LoadScript(kTaskScript), 0);
    // Both configurations are requested explicitly before the run here. The tests below go
    // straight to the run request and still find their tasks configured.
    ASSERT_EQ(Sub(kvpkt::kSubTakeTaskCfg), 0);
    ASSERT_EQ(Sub(kvpkt::kSubTakeMcCfg), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // Each task adds one letter, and tasks 2 and 3 then loop in delay, so the length stays at 3
    // once reached.
    ASSERT_TRUE(StepUntil([&] { return Order().size() == 3; }));
    EXPECT_EQ(Global("order"), "iba"); // task 3 has the higher priority
    // The initialisation task has returned and is back in state 1, while the work tasks never
    // return.
    EXPECT_EQ(Task(1).runSts, 1);
    EXPECT_EQ(Task(2).runSts, 5); // waiting in delay
    EXPECT_EQ(Task(3).prio, 7);
    EXPECT_EQ(Task(1).type, 1);
    // mc_config ran: axis 1 has 100 pulses per unit.
    kvm::TAxisView v;
    // View counts axes from 0, so index 0 is axis 1 of the script. The expected value follows from
    // the cfgmech line: 1000.0 / 10.000 = 100.
    machine->View(0, &v);
    EXPECT_DOUBLE_EQ(v.unitPulses, 100.0);
}

// Task 25 runs tm_task1_main, and its prio field carries the period in microseconds, here 5000.
TEST_F(TaskFixture, CyclicTaskRunsOncePerPeriod) {
    ASSERT_EQ(LoadScript(kTaskScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Order().size() == 3; }));
    // The waiting above may already have run some passes, so both counters are read here and only
    // their growth is checked.
    const TScptTaskSts before = Task(25);
    EXPECT_EQ(before.type, 2);
    EXPECT_EQ(before.prio, 5000);
    const std::string t0 = Global("ticks");
    for (int i = 0; i < 10; ++i) { // 10 steps of 5 ms: one pass each
        // The clock moves by exactly one period before each step: ten steps make 50000
        // microseconds and ten passes.
        clock->Advance(5000);
        rt->Main();
    }
    EXPECT_EQ(std::stoi(Global("ticks")) - std::stoi(t0), 10);
    EXPECT_EQ(Task(25).runCount - before.runCount, 10u);
}

// In a task mask, bit n - 1 stands for task n: 0x2 is task 2, 0x4 is task 3 and 0x6 is both. The
// states seen here are 1 for not running, 3 for paused and 5 for waiting in delay.
TEST_F(TaskFixture, TaskMasksPauseResumeStopAndRun) {
    ASSERT_EQ(LoadScript(kTaskScript), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return Order().size() == 3; }));
    ASSERT_EQ(Mask(kvpkt::kSubPauseMask, 0x2), 0);
    EXPECT_EQ(Task(2).runSts, 3);
    EXPECT_EQ(Task(3).runSts, 5);
    ASSERT_EQ(Mask(kvpkt::kSubResumeMask, 0x2), 0);
    // Resuming returns the task to the delay it was paused in.
    EXPECT_EQ(Task(2).runSts, 5);
    ASSERT_EQ(Mask(kvpkt::kSubStopMask, 0x6), 0);
    EXPECT_EQ(Task(2).runSts, 1);
    EXPECT_EQ(Task(3).runSts, 1);
    EXPECT_EQ(RunSts(), 2); // the cyclic task still runs
    // Task 3 starts again from the top of its function and adds a second 'b'. The earlier letters
    // remain, so the main chunk, which would empty the variable, is not run again.
    ASSERT_EQ(Mask(kvpkt::kSubRunMask, 0x4), 0);
    ASSERT_TRUE(StepUntil([&] { return Order().size() == 4; }));
    EXPECT_EQ(Global("order"), "ibab");
    EXPECT_EQ(Task(2).runSts, 1);
    // 0x1000004 has bits 24 and 2 set, which are tasks 25 and 3. With the cyclic task gone nothing
    // keeps the run alive, and it ends in state 1.
    ASSERT_EQ(Mask(kvpkt::kSubStopMask, 0x1000004), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(RunSts(), 1);
}

// From a fresh load the main chunk still has to run first, because task 2 appends to a variable
// that the chunk creates. The initialisation task is left out as well, since its bit is not in the
// mask.
TEST_F(TaskFixture, RunByMaskStartsOnlyTheTasksOfTheMask) {
    ASSERT_EQ(LoadScript(kTaskScript), 0);
    ASSERT_EQ(Mask(kvpkt::kSubRunMask, 0x2), 0);
    ASSERT_TRUE(StepUntil([&] { return Order().size() >= 1; }));
    // One more step gives a task outside the mask the chance to show itself before the check.
    rt->Main();
    EXPECT_EQ(Global("order"), "a");
    EXPECT_EQ(Task(3).runSts, 1);
    EXPECT_EQ(Task(25).runSts, 1);
}

TEST_F(TaskFixture, TaskFunctionGetsItsTwoParameters) {
    // The last two arguments of setprop become p and q: 11 * 1000 + (-22) = 10978, a result that
    // would change if they were swapped or lost their sign.
    ASSERT_EQ(LoadScript("function task_config()\nkvcfg.setprop(4,0,3,11,-22)\nend\n"
                         "function task4_main(p, q) got = p * 1000 + q end\n"),
              0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("got"), "10978");
    EXPECT_EQ(Task(4).runCount, 1u);
}

TEST_F(TaskFixture, BadTaskNumbersAndEmptyMasksAreRefused) {
    ASSERT_EQ(LoadScript(kTaskScript), 0);
    // 0 and 26 lie just outside the task numbers 1 to 25.
    Task(0, 18);
    Task(26, 18);
    EXPECT_EQ(Mask(kvpkt::kSubRunMask, 0), 18);
    // A valid number without a setprop entry is answered, with state 0; a configured task that is
    // not running has state 1.
    EXPECT_EQ(Task(5).runSts, 0);
}

TEST_F(TaskFixture, BadTaskConfigurationEndsTheRunWithItsCode) {
    ASSERT_EQ(LoadScript("function task_config()\nkvcfg.setprop(1,0,99,0,0)\nend\n"), 0);
    // The run request itself is accepted; the priority 99 is refused only when task_config
    // executes, so the error appears in the status, with the line of the setprop call.
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    const TScptSts s = Status();
    EXPECT_EQ(s.runSts, 3);
    EXPECT_EQ(s.errCode, 58);
    EXPECT_EQ(s.curLine, 2);
}

TEST_F(TaskFixture, FailingControllerConfigurationGives63) {
    ASSERT_EQ(LoadScript("function mc_config()\nkvcfg.cfgmech(1,0,0,0,0)\nend\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() != 2; }));
    EXPECT_EQ(Status().errCode, 63);
}

TEST_F(TaskFixture, StopEndsEveryTaskAndTheMotion) {
    ASSERT_EQ(LoadScript("mc.jog(1, 1000)\nwhile true do delay(5) end\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    // Waits for the motion to begin, as otherwise the final check for an idle axis could pass
    // without any stop.
    ASSERT_TRUE(StepUntil([&] {
        kvm::TAxisView v;
        machine->View(0, &v);
        return v.busy;
    }));
    ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
    EXPECT_EQ(RunSts(), 3);
    // The run state changes with the stop request, but the axis may need further steps to come to
    // rest.
    ASSERT_TRUE(StepUntil([&] {
        kvm::TAxisView v;
        machine->View(0, &v);
        return !v.busy;
    }));
}

TEST_F(TaskFixture, ScriptMovesAnAxisAndWaitsForIt) {
    ASSERT_EQ(LoadScript("mc.moveabs(2, 500, 5000)\nmc.waitaxis(2)\narrived = mc.getpos(2)\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("arrived"), "500");
    // The script's axis 2 is index 1 in the status record.
    EXPECT_FLOAT_EQ(Status().axisPos[1], 500.0f);
}

TEST_F(TaskFixture, ModbusAndUserVariablesReachTheMachine) {
    ASSERT_EQ(LoadScript("mbus.setreg(3, 10, 1234)\nmc.setvar(0, 5, 2.5)\nr = mbus.getreg(3, 10)\n"), 0);
    ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
    ASSERT_TRUE(StepUntil([&] { return RunSts() == 1; }));
    EXPECT_EQ(Global("r"), "1234");
    double v = 0;
    ASSERT_EQ(machine->UserVarGet(0, 5, &v), 0);
    EXPECT_DOUBLE_EQ(v, 2.5);
}

} // namespace

// A host that runs scripts continuously steps again at once only while a task is ready to run: not while
// every task waits, after the run ended, while halted or after a stop.
TEST_F(RtFixture, WorkLeftOnlyWhileATaskIsReadyToRun) {
    // left is the expected answer once the script has been started and stepped twice.
    const struct {
        const char* script;
        bool left;
    } cases[] = {{"n = 0\nwhile true do n = n + 1 end\n", true},
                 {"while true do delay(1000) end\n", false},
                 {"x = 1\n", false}};
    for (const auto& c : cases) {
        // The second script is still waiting in its delay when the third is loaded, so a load must
        // also succeed during a run.
        ASSERT_EQ(LoadScript(c.script), 0);
        EXPECT_FALSE(rt->WorkLeft()) << c.script;
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        rt->Main();
        rt->Main();
        EXPECT_EQ(rt->WorkLeft(), c.left) << c.script;
        // Only the endless loop goes on to the pause, resume and stop checks.
        if (!c.left)
            continue;
        ASSERT_EQ(Sub(kvpkt::kSubPause), 0);
        rt->Main();
        EXPECT_FALSE(rt->WorkLeft()) << "halted";
        ASSERT_EQ(Sub(kvpkt::kSubRun), 0);
        rt->Main();
        EXPECT_TRUE(rt->WorkLeft()) << "resumed";
        ASSERT_EQ(Sub(kvpkt::kSubStop), 0);
        rt->Main();
        EXPECT_FALSE(rt->WorkLeft()) << "stopped";
    }
}
