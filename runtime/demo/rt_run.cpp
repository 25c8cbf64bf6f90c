// rt-run: downloads a script to the first controller found (an emulator on loopback), loads and runs it,
// and prints the run-time's status while it runs: run state, line, axis 1, outputs and print output.
// Usage: rt-run [script file] [seconds]   (without a file it runs a short built-in script)
#include "demo/scriptclient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

const char* kDemoScript = "// a small demonstration script\n"
                          "print('moving axis 1')\n"
                          "mc.setdo(1, 1)\n"
                          "mc.moveabs(1, 200, 400)\n"
                          "mc.waitaxis(1)\n"
                          "/* back half way,\n   then switch the output off */\n"
                          "mc.moverel(1, -100, 400)\n"
                          "mc.waitaxis(1)\n"
                          "mc.setdo(1, 0)\n"
                          "print('done at ' .. mc.getpos(1))\n";

// The watch loop in main goes on only for 2; a halted run ends it just as a stopped one does.
const char* RunStateText(int s) {
    switch (s) {
    case 2:
        return "running";
    case 3:
        return "stopped (error or stop)";
    case 4:
        return "halted";
    default:
        return "stopped";
    }
}

} // namespace

// Exit codes: 2 when the script file cannot be read; 1 when connecting, loading or starting fails,
// a status read fails or the time runs out; 0 when the run leaves the running state with no error
// code.
int main(int argc, char** argv) {
    using namespace kvrt::client;
    std::string script = kDemoScript;
    if (argc > 1) {
        // Binary, so that no line-end conversion alters the bytes: a scrambled script is decoded
        // by byte position.
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            fprintf(stderr, "rt-run: cannot read %s\n", argv[1]);
            return 2;
        }
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    VYL_SetCommPara(0, 200000, 5);
    uint16_t dev = 0;
    if (int16_t r = OpenFirst(&dev)) {
        printf("no controller: %d\n", r);
        return 1;
    }
    if (int16_t r = DownloadAndLoad(dev, script, "rtdemo.bin")) {
        // Zeroed first because the result of this read is not checked; it only fetches the error
        // line and message for the report.
        TScptSts sts{};
        Status(dev, &sts);
        printf("load failed: %d, error line %d: %s\n", r, sts.errLine, Message(sts).c_str());
        return 1;
    }
    if (int16_t r = RunControl(dev, kvpkt::kSubRun)) {
        printf("run refused: %d\n", r);
        return 1;
    }
    // The steady clock keeps the watch time right when the system's clock is set meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    TScptSts sts{};
    // Stays 1 unless the loop sees the run end, so a script still running at the deadline counts
    // as a failure.
    int rc = 1;
    while (std::chrono::steady_clock::now() < end) {
        if (int16_t r = Status(dev, &sts)) {
            printf("status read failed: %d\n", r);
            break;
        }
        const std::string msg = Message(sts);
        printf("runSts %d (%s)  line %3d  axis1 %9.3f  outputs %08x  errCode %d%s%s\n", sts.runSts,
               RunStateText(sts.runSts), sts.curLine, double(sts.axisPos[0]), sts.gpo, sts.errCode,
               msg.empty() ? "" : "  output: ", msg.c_str());
        if (sts.runSts != 2) {
            // The error code decides, not the state: a run stopped in state 3 with errCode 0 gives
            // 0.
            rc = sts.errCode ? 1 : 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last status still says running, as when the deadline passed, so the script is stopped
    // rather than left going after the tool exits.
    if (sts.runSts == 2)
        RunControl(dev, kvpkt::kSubStop);
    VYL_DevClose(&dev);
    return rc;
}
