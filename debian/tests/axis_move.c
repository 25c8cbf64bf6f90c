/* Opens the first controller found, moves axis 1 to a target and checks that it arrives there. */
#include <vyl_ziv20.h>

#include <stdio.h>
#include <time.h>

static void SleepMs(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

int main(void) {
    uint16_t dev = 0, axis = 0;
    int16_t r = -1;
    int i;
    TPtpPara ptp = {0};
    int32_t pos = 0;
    /* The emulator may still be starting: it misses the first searches. */
    for (i = 0; i < 100 && r != 0; ++i) {
        r = VYL_DevOpen(0, &dev);
        if (r != 0)
            SleepMs(100);
    }
    if (r != 0) {
        printf("FAIL: no controller found (%d)\n", r);
        return 1;
    }
    ptp.acc = 0.5;
    ptp.dec = 0.5;
    if ((r = VYL_MtOpen(dev, 0, &axis)) != 0 || (r = VYL_MtSetSvOn(axis)) != 0 ||
        (r = VYL_MtSetPrfMode(axis, 0)) != 0 || (r = VYL_MtSetPtpPara(axis, &ptp)) != 0 ||
        (r = VYL_MtSetVel(axis, 50.0)) != 0 || (r = VYL_MtSetPtpTgtPos(axis, 5000)) != 0 ||
        (r = VYL_MtUpdate(axis)) != 0) {
        printf("FAIL: move set-up (%d)\n", r);
        return 1;
    }
    for (i = 0; i < 600; ++i) { /* up to a minute on a slow testbed */
        int16_t sts = 0;
        if ((r = VYL_MtGetSts(axis, &sts)) != 0 || (r = VYL_MtGetPrfPos(axis, &pos)) != 0) {
            printf("FAIL: status read (%d)\n", r);
            return 1;
        }
        if (!(sts & 0x0001))
            break;
        SleepMs(100);
    }
    VYL_MtClose(&axis);
    VYL_DevClose(&dev);
    if (pos != 5000) {
        printf("FAIL: axis 1 stopped at %d, not 5000\n", (int)pos);
        return 1;
    }
    printf("ok: axis 1 moved to %d\n", (int)pos);
    return 0;
}
