// Late replies against tag reuse: queries to the emulated controller (in this process), one in twenty
// of whose first replies comes 1 to 5 s late, far past its try's time-out, while the retry is answered at
// once. The late reply reaches the library while later queries run; it must never be taken for their
// answer. Each query's answer is a function of its question, so a wrong one shows. Both tag forms, with
// the library's default retries. Arguments: [queries per form] [try time-out in µs]; without a time-out
// both 10 ms (the library's default) and 20 ms run.
//
// While a late reply is out its tag stays out of use. Short tags have 256 values and long ones vary in the
// same 8 bits, so the tags run out when more than 256 late replies are out at once: at a 10 ms time-out a
// late query costs 10 ms, about 90 come a second, and with 3 s of mean delay about 270 are out. A query
// that finds every tag held then waits for a late reply to free one (from a time-out of 20 ms, about 150
// out, none waits). The same queries with those first replies lost instead show that a link that loses
// replies, whose tags stay held, does not make its queries wait: the time is the late run's or less.
#include "../../controller/tests/echo_word.h"
#include "benchtable.h"
#include "controller_emulator.h"
#include "lib/lifetime.h"
#include "link/transport.h"
#include "vyl_ziv20.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLateShare = 0.05;
constexpr int kLateMinMs = 1000, kLateMaxMs = 5000;

struct Form {
    const char* name;
    const char* firmware; // the open switches to long tags from 2.4 on
    uint16_t longTag;
};

struct Tally {
    long wrong = 0, failed = 0, late = 0;
    double seconds = 0;
    bool opened = false;
};

Tally Run(const Form& form, int queries, uint32_t timeoutUs, emu::FaultKind fault) {
    Tally t;
    vyl::LibStateReset(); // each form as a freshly loaded library: no holds left from the other's replies
    emu::EmulatorConfig config;
    config.version = form.firmware;
    emu::CControllerEmulator controller(config);
    uint16_t dev = 0;
    if (!controller.Start() || VYL_DevOpen(0, &dev) != 0 || vyl::GetLongTagMode() != form.longTag)
        return t;
    t.opened = true;
    VYL_SetCommPara(dev, timeoutUs, 1000);
    echoword::Install(controller);
    std::mt19937 random(20261214u + form.longTag);
    std::uniform_real_distribution<double> share(0, 1);
    std::uniform_int_distribution<int> lateMs(kLateMinMs, kLateMaxMs);
    const auto start = Clock::now();
    for (int i = 0; i < queries; ++i) {
        if (share(random) < kLateShare) {
            controller.InjectFault(emu::Fault(fault, 1, 0, lateMs(random)));
            ++t.late;
        }
        const uint32_t q = uint32_t(i) + 1;
        uint32_t got = 0;
        const int16_t r = vyl::DevCmdQuery(uint16_t(dev << 8), echoword::kWord, &q, 4, &got, 4);
        if (r == 0) {
            t.wrong += got != echoword::Answer(q) ? 1 : 0;
            continue;
        }
        ++t.failed;
        vyl::DevMarkConnected(dev); // counted; the next query goes out at once
    }
    t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    VYL_DevClose(&dev);
    controller.Stop();
    return t;
}

// Late replies: no wrong answer, no failed query.
bool LateRows(const Form& form, int queries, uint32_t timeoutUs, const Tally& late) {
    printf("%s, try of %u us: %d queries, %ld with a late first reply, %ld wrong, %ld failed, %.1f s%s\n", form.name,
           timeoutUs, queries, late.late, late.wrong, late.failed, late.seconds,
           late.opened ? "" : " (the emulator could not be opened)");
    const std::string what = std::to_string(queries) + " queries, 5 % of replies 1-5 s late, try of " +
                             std::to_string(timeoutUs / 1000) + " ms, " + form.name;
    bool met = kvbench::ValueRow("wrong answers, " + what, late.opened ? double(late.wrong) : 1.0, "0", "",
                                 kvbench::Goal::Max(0));
    met &= kvbench::ValueRow("failed queries, " + what, late.opened ? double(late.failed) : 1.0, "0", "",
                             kvbench::Goal::Max(0));
    return met;
}

// The same first replies lost: they hold their tags as late ones do, but no query may wait for them, so
// these queries take no longer than the late ones (each lost or late first reply costs the same retry).
bool LostRows(const Form& form, int queries, uint32_t timeoutUs, const Tally& late) {
    const Tally lost = Run(form, queries, timeoutUs, emu::FaultKind::Drop);
    printf("%s, try of %u us, those first replies lost: %ld wrong, %ld failed, %.1f s%s\n", form.name, timeoutUs,
           lost.wrong, lost.failed, lost.seconds, lost.opened ? "" : " (the emulator could not be opened)");
    const std::string what = std::to_string(queries) + " queries, 5 % of first replies lost, try of " +
                             std::to_string(timeoutUs / 1000) + " ms, " + form.name;
    bool met = kvbench::ValueRow("wrong answers, " + what, lost.opened ? double(lost.wrong) : 1.0, "0", "",
                                 kvbench::Goal::Max(0));
    const double ratio = lost.opened && late.seconds > 0 ? lost.seconds / late.seconds : 2.0;
    met &= kvbench::ValueRow("time with lost first replies / with late ones, " + what, ratio, "1", "",
                             kvbench::Goal::Max(1.25));
    return met;
}

} // namespace

int main(int argc, char** argv) {
    const int queries = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 20000;
    // The library's default time-out, where the tags run out (lost replies compared there), and 20 ms,
    // where they do not.
    std::vector<uint32_t> timeouts = {10000, 20000};
    if (argc > 2 && atoi(argv[2]) > 0)
        timeouts = {uint32_t(atoi(argv[2]))};
    const Form forms[] = {{"short tags", "2.2.0", 0}, {"long tags", "2.4.1", 1}};
    bool met = true;
    for (uint32_t timeoutUs : timeouts)
        for (const Form& form : forms) {
            const Tally late = Run(form, queries, timeoutUs, emu::FaultKind::Delay);
            met &= LateRows(form, queries, timeoutUs, late);
            if (timeoutUs == timeouts.front())
                met &= LostRows(form, queries, timeoutUs, late);
        }
    return met ? 0 : 1;
}
