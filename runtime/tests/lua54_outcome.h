// A script's outcome (what it printed, the error that ended it) under the lua5.4 program and under the
// run-time, in one form, so that a test compares them: the run-time must do what lua5.4 does.
#pragma once
#include "rt_test_util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kvrt::test {

struct TScriptOutcome {
    std::string output; // the printed lines, each ended by "\n"
    std::string error;  // "text at line N" (the run-time's form of "script:N: text"); "" when none
    bool operator==(const TScriptOutcome& o) const { return output == o.output && error == o.error; }
};

inline std::ostream& operator<<(std::ostream& os, const TScriptOutcome& o) {
    return os << "output [" << o.output << "] error [" << o.error << "]";
}

// "script:12: text" -> "text at line 12"; other texts stay as they are.
inline std::string RunTimeErrorForm(const std::string& msg) {
    const std::string prefix = "script:";
    const size_t colon = msg.compare(0, prefix.size(), prefix) == 0 ? msg.find(": ", prefix.size()) : std::string::npos;
    if (colon == std::string::npos)
        return msg;
    return msg.substr(colon + 2) + " at line " + msg.substr(prefix.size(), colon - prefix.size());
}

// Runs `text` as the file "script" of `dir` with the lua5.4 program (no arguments, no LUA_INIT).
inline TScriptOutcome RunWithLua54(const std::string& text, const std::filesystem::path& dir) {
    {
        std::ofstream f(dir / "script", std::ios::binary);
        f << text;
    }
    const std::string cmd = "cd '" + dir.string() +
                            "' && env -u LUA_INIT -u LUA_INIT_5_4 timeout 60 lua5.4 script 2>stderr.txt";
    TScriptOutcome o;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            o.output.append(buf, n);
        pclose(p);
    }
    std::ifstream e(dir / "stderr.txt", std::ios::binary);
    std::string err((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    const std::string tag = "lua5.4: ";
    if (err.compare(0, tag.size(), tag) == 0)
        o.error = RunTimeErrorForm(err.substr(tag.size(), err.find('\n') - tag.size()));
    return o;
}

// The outcome of a run from the messages it left (printed lines, "run error N: text").
inline TScriptOutcome OutcomeOf(const std::string& messages) {
    TScriptOutcome o;
    for (size_t at = 0, end; at < messages.size(); at = end + 1) {
        end = messages.find('\n', at);
        const std::string line = messages.substr(at, end - at);
        const size_t colon = line.find(": ");
        if (line.compare(0, 10, "run error ") == 0 && colon != std::string::npos)
            o.error = line.substr(colon + 2);
        else if (line.compare(0, 15, "compile error: ") == 0)
            o.error = line.substr(15);
        else
            o.output += line + "\n";
    }
    return o;
}

// Runs scripts in the run-time and gives their outcome in the same form.
class LuaOutcomeFixture : public RtFixture {
protected:
    enum class ERun { Plain, Debug, DebugWithBreakpoint };

    // A run of `text` to its end; with a breakpoint on `bpLine` (one the run never reaches).
    TScriptOutcome RunInRunTime(const std::string& text, ERun run, int bpLine = 0) {
        DrainMessages();
        if (LoadScript(text) == 0) {
            Sub(kvpkt::kSubClearBps);
            if (run == ERun::DebugWithBreakpoint)
                Sub(kvpkt::kSubSetBp, bpLine - 1);
            Sub(run == ERun::Plain ? kvpkt::kSubRun : kvpkt::kSubDebugRun);
            EXPECT_TRUE(StepUntil([&] { return RunSts() != 2; }, 20000));
            EXPECT_NE(RunSts(), 4) << "halted at line " << Status().curLine;
        }
        return OutcomeOf(DrainMessages());
    }
};

} // namespace kvrt::test
