// vyl-move: opens the first controller found, moves one axis point-to-point and prints its position
// while it runs. Usage: vyl-move [axis] [target] [velocity pulses/ms]
#include "vyl_ziv20.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A controller that is still starting may miss the first searches.
int16_t OpenFirstController(uint16_t* dev) {
    int16_t r = -1;
    // Starting r at -1 forces a first try. Up to 50 tries with a 100 ms pause after each failure
    // add about 5 s of waiting to the searches; the last code is returned.
    for (int i = 0; i < 50 && r != 0; ++i) {
        r = VYL_DevOpen(0, dev);
        if (r != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const int axisIndex = argc > 1 ? atoi(argv[1]) : 0;
    const int32_t target = argc > 2 ? int32_t(atol(argv[2])) : 20000;
    const double vel = argc > 3 ? atof(argv[3]) : 50.0;

    VYL_SetCommPara(0, 20000, 5);
    uint16_t dev = 0, axis = 0;
    int16_t r = OpenFirstController(&dev);
    if (r != 0) {
        printf("no controller: %d\n", r);
        return 1;
    }
    if ((r = VYL_MtOpen(dev, int16_t(axisIndex), &axis)) != 0) {
        printf("VYL_MtOpen: %d\n", r);
        return 1;
    }
    // Zero-filling leaves startVel, endVel and smoothCoef at 0; only the two ramps are set, in
    // pulses/ms².
    TPtpPara ptp = {};
    ptp.acc = 0.5;
    ptp.dec = 0.5;
    // The chain stops at the first non-zero status and keeps it in r, so VYL_MtUpdate is reached
    // only after every setting was accepted.
    if ((r = VYL_MtSetSvOn(axis)) != 0 || (r = VYL_MtSetPrfMode(axis, 0)) != 0 ||
        (r = VYL_MtSetPtpPara(axis, &ptp)) != 0 || (r = VYL_MtSetVel(axis, vel)) != 0 ||
        (r = VYL_MtSetPtpTgtPos(axis, target)) != 0 || (r = VYL_MtUpdate(axis)) != 0) {
        printf("move set-up failed: %d\n", r);
        return 1;
    }
    printf("axis %d: moving to %d at %.1f pulses/ms\n", axisIndex + 1, target, vel);
    int32_t pos = 0;
    for (;;) {
        int16_t sts = 0;
        double v = 0;
        // Status is read before position, so when bit 0 is found clear, pos was fetched afterwards
        // and serves as the final position below.
        if ((r = VYL_MtGetSts(axis, &sts)) != 0 || (r = VYL_MtGetPrfPos(axis, &pos)) != 0 ||
            (r = VYL_MtGetPrfVel(axis, &v)) != 0) {
            printf("status read failed: %d\n", r);
            return 1;
        }
        // The cast stops sign extension: a status of -32768 prints as 0x8000, not 0xFFFF8000.
        printf("  pos %8d  vel %7.2f  sts 0x%04X\n", pos, v, uint16_t(sts));
        // Bit 0 set is taken as still moving.
        if (!(sts & 0x0001))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int32_t enc = 0;
    VYL_MtGetEncPos(axis, &enc);
    printf("axis %d: stopped at %d (encoder %d)\n", axisIndex + 1, pos, enc);
    VYL_MtClose(&axis);
    VYL_DevClose(&dev);
    return 0;
}
