// The position loop of an axis (closed-loop DAC output, control mode, PID sets), its reaction to position
// errors, the motion-protection groups of a device, moves started in one command (jog, absolute or
// relative point-to-point, eight axes in one frame, two-stage), and the straight-line move of several
// axes that the host plans through the single-axis exports.
#include "lib/export.h"

#include <cmath>
#include <cstdlib>

// Sends servo, protection and move settings as single commands, and plans one move on the host:
// the straight line over several axes. For that move VYL_MtMultiMoveAbs calls MultiMoveAbs, which
// first reads every selected axis, then derives each axis's share of the path, has LimitPath lower
// the path's limits, sets up each moving axis with SetUpAxis and starts them with one update at
// the very end. The plan lives in local arrays, so no state remains between calls. Records are
// copied to and from the link as raw bytes, hence the layout checks here.
static_assert(sizeof(TPidPara) == 28 && offsetof(TPidPara, outLmt) == 24, "TPidPara layout");
static_assert(sizeof(TMvProtectPara) == 48 && offsetof(TMvProtectPara, acc) == 24 &&
                  offsetof(TMvProtectPara, stop) == 40,
              "TMvProtectPara layout");
// The sizes add up as 8 bytes for the head, five arrays of eight 8-byte values (320) up to offset
// 328, eight 2-byte values up to 344 and eight 4-byte positions up to 376. The axis count is
// therefore built into the record.
static_assert(sizeof(TPtpPack8) == 376 && offsetof(TPtpPack8, acc) == 8 && offsetof(TPtpPack8, smth) == 328 &&
                  offsetof(TPtpPack8, pos) == 344,
              "TPtpPack8 layout");
// Five 8-byte values fill the first 40 bytes; form at 54 ends at 56, and the four prm1 values of 8
// bytes bring the total to 88.
static_assert(sizeof(TTwoStagePara) == 88 && offsetof(TTwoStagePara, tpos) == 40 &&
                  offsetof(TTwoStagePara, dirCode) == 48 && offsetof(TTwoStagePara, form) == 54,
              "TTwoStagePara layout");

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_MtSetCloseLoopDac, (uint16_t axis, const TCloseLoopDac* p),
           Send(Axis(axis), 220, Rec(p, sizeof *p)),
           "VYL_MtSetCloseLoopDac(0x%X,pPara)=%d\r\n", axis)
VYL_EXPORT(VYL_MtGetCloseLoopDac, (uint16_t axis, TCloseLoopDac* p),
           Query(Axis(axis), 221, To(p)),
           "VYL_MtGetCloseLoopDac(0x%X,config) = %d\r\n", axis)
VYL_EXPORT(VYL_MtSetCtrlMode, (uint16_t axis, int16_t mode),
           Send(Axis(axis), 222, mode),
           "VYL_MtSetCtrlMode(0x%X,pPara)=%d\r\n", axis)
VYL_EXPORT(VYL_MtGetCtrlMode, (uint16_t axis, int16_t* mode),
           Query(Axis(axis), 223, To(mode)),
           "VYL_MtGetCtrlMode(0x%X,%d) = %d\r\n", axis, *mode)
VYL_EXPORT(VYL_MtSetPIDPara, (uint16_t axis, uint16_t idx, const TPidPara* p),
           Send(Axis(axis), 224, idx, Rec(p, sizeof *p)),
           "VYL_MtSetPIDPara(0x%X,%d,kp=%.2f,ki=%.2f,kd=%.2f,kvff=%.2f,il=%d,dl=%d,outLmt=%d) = %d\r\n",
           axis, idx, p->kp, p->ki, p->kd, p->kvff, p->il, p->dl, p->outLmt)
VYL_EXPORT(VYL_MtGetPIDPara, (uint16_t axis, uint16_t idx, TPidPara* p),
           Query(Axis(axis), 225, To(p), idx),
           "VYL_MtGetPIDPara(0x%X,%d,*) = %d\r\n", axis, idx)
VYL_EXPORT(VYL_MtSetPIDIndex, (uint16_t axis, int16_t idx),
           Send(Axis(axis), 226, idx),
           "VYL_MtSetPIDIndex(0x%X,%d) = %d\r\n", axis, idx)
VYL_EXPORT(VYL_MtGetPIDIndex, (uint16_t axis, int16_t* idx),
           Query(Axis(axis), 227, To(idx)),
           "VYL_MtGetPIDIndex(0x%X,%d) = %d\r\n", axis, *idx)
VYL_EXPORT(VYL_MtSetPosErrAction, (uint16_t axis, int16_t action),
           Send(Axis(axis), 1248, action),
           "VYL_MtSetPosErrAction(0x%X,%d) = %d\r\n", axis, action)
VYL_EXPORT(VYL_MtGetPosErrAction, (uint16_t axis, int16_t* action),
           Query(Axis(axis), 1249, To(action)),
           "VYL_MtGetPosErrAction(0x%x,%d)=%d\r\n", axis, *action)

// ---- motion protection ----------------------------------------------------------------------------------

VYL_EXPORT(VYL_SetMvProtect, (uint16_t dev, uint16_t groupNo, uint16_t mode),
           Send(Dev(dev), 1147, groupNo, mode),
           "VYL_SetMvProtect(0x%X,%d,%d) = %d\r\n", dev, groupNo, mode)
VYL_EXPORT(VYL_DelMvProtect, (uint16_t dev, uint16_t groupNo),
           Send(Dev(dev), 1148, groupNo),
           "VYL_DelMvProtect(0x%X,%d) = %d\r\n", dev, groupNo)
VYL_EXPORT(VYL_GetMvProtectSts, (uint16_t dev, uint16_t groupNo, int16_t* sts),
           Query(Dev(dev), 1149, To(sts), groupNo),
           "VYL_GetMvProtectSts(0x%X,%d,%d) = %d\r\n", dev, groupNo, *sts)
VYL_EXPORT(VYL_SetMvProtectMode01Para, (uint16_t dev, uint16_t groupNo, const TMvProtectPara* p),
           Send(Dev(dev), 1150, groupNo, Rec(p, sizeof *p)),
           "VYL_SetMvProtectMode01Para(0x%X,%d,crd=%d,%d,ax=%d,%d,dir=%d,%d,org=%d,mvP=%d,sf=%d,acc=%.3f,"
           "v=%.3f,stop=%d) = %d\r\n",
           dev, groupNo, p->crd, p->crd2, p->ax, p->ax2, p->dir, p->dir2, p->org, p->mvP, p->sf, p->acc, p->v,
           p->stop)
VYL_EXPORT(VYL_GetMvProtectMode01Para, (uint16_t dev, uint16_t groupNo, TMvProtectPara* p),
           Query(Dev(dev), 1151, To(p), groupNo),
           "VYL_GetMvProtectMode01Para(0x%X,%d,*) = %d\r\n", dev, groupNo)

// ---- moves in one command -------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtMoveJog, (uint16_t axis, double a, double b, double c, int16_t d, int16_t e),
           Send(Axis(axis), 1154, a, b, c, d, e),
           "VYL_MtMoveJog(0x%X,%.3f,%.3f,%.3f,%d,%d)=%d\r\n", axis, a, b, c, d, e)
VYL_EXPORT(VYL_MtMovePtpAbs,
           (uint16_t axis, double acc, double dec, double sVel, double eVel, double maxVel, int16_t smth,
            int32_t pos),
           Send(Axis(axis), 1066, acc, dec, sVel, eVel, maxVel, smth, pos),
           "VYL_MtMovePtpAbs(0x%X,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d)=%d\r\n",
           axis, acc, dec, sVel, eVel, maxVel, smth, pos)
VYL_EXPORT(VYL_MtMovePtpRel,
           (uint16_t axis, double acc, double dec, double sVel, double eVel, double maxVel, int16_t smth,
            int32_t pos),
           Send(Axis(axis), 1067, acc, dec, sVel, eVel, maxVel, smth, pos),
           "VYL_MtMovePtpRel(0x%X,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d)=%d\r\n",
           axis, acc, dec, sVel, eVel, maxVel, smth, pos)
VYL_EXPORT(VYL_MtMovePtpAbsTwoStage, (uint16_t axis, const TTwoStagePara* p),
           Send(Axis(axis), 1174, Rec(p, sizeof *p)),
           "VYL_MtMovePtpAbsTwoStage(0x%X,%.2f,%.2f,%.2f,%.2f,%.2f,tpos=%d,%d,%d,%d,%d,prm1=%.2f,%.2f,%.2f,"
           "%.2f)=%d\r\n",
           axis, p->acc, p->dec, p->startVel, p->value4, p->vel, p->tpos, p->dirCode, p->zero50, p->zero52,
           p->form, p->prm1[0], p->prm1[1], p->prm1[2], p->prm1[3])
// clang-format on

// The pack goes with the handle as given; the log spells out the eight axes on eight more lines.
static int16_t MovePack8(const char* name, uint16_t word, uint16_t handle, const TPtpPack8* p) {
    using namespace vyl::mt;
    const Outcome o = Send(Axis(handle), word, Rec(p, sizeof *p));
    // The record is read only past this test, so a refused call never touches p for the log. It
    // also skips nine formatted lines when logging is off.
    if (o.refused || !vyl::CmdLogOn())
        return o.status;
    vyl::CmdLogPrintf("%s(0x%X,%d,%d,acc,dec,sVel,eVel,maxVel,smth,pos)=%d\r\n", name, handle, p->a, p->b,
                      o.status);
    // These lines are written after a failed send too, so the log shows the values that were
    // rejected; the status appears only in the line above. The number k is the position in the
    // pack, not an axis number.
    for (int k = 0; k < 8; ++k)
        vyl::CmdLogPrintf("%s(%d,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d)\r\n", name, k, p->acc[k], p->dec[k],
                          p->sVel[k], p->eVel[k], p->maxVel[k], p->smth[k], p->pos[k]);
    return o.status;
}

// The absolute and relative forms take the same record and differ only in the command word, 1140
// or 1141, which decides how the controller reads pos.
VYL_API int16_t VYL_MtMovePtpAbsPack8(uint16_t handle, const TPtpPack8* p) {
    return MovePack8("VYL_MtMovePtpAbsPack8", 1140, handle, p);
}

VYL_API int16_t VYL_MtMovePtpRelPack8(uint16_t handle, const TPtpPack8* p) {
    return MovePack8("VYL_MtMovePtpRelPack8", 1141, handle, p);
}

// ---- straight-line move of several axes -----------------------------------------------------------------
//
// Each moving axis j covers d[j] of the path length L = sqrt(sum d²), so it runs the path's profile
// scaled by ratio[j] = d[j] / L. The path's acceleration, deceleration and velocities are lowered until
// no axis exceeds its own maxAcc and maxVel (TSafePara); then every axis is set up as a point-to-point
// move and all start in one command. Axes already within half a pulse of their target stay still. The
// mask selects axes 0..15.

namespace {

// Sizes the local arrays and ends the mask loop, and matches the 16 bits of the mask.
constexpr int kMaskAxes = 16;

// What the planning needs to know of one axis that has to move. Entries are packed without gaps,
// so the index in the array is not the axis number; the handle identifies the axis.
struct MovingAxis {
    uint16_t handle;
    int32_t target;
    double dist;
    TSafePara safe;
};

// Values along the path, not of a single axis; multiplying by an axis's ratio gives that axis's
// share. The field order matters because VYL_MtMultiMoveAbs fills the struct by position.
struct PathLimits {
    double acc, dec, startVel, endVel, vel;
};

// Lowers the path limits so that no moving axis exceeds its safety limits.
PathLimits LimitPath(const MovingAxis* axes, const double* ratio, int k, const PathLimits& asked) {
    // Each test below uses the values asked for, while fmin keeps the lowest limit found so far,
    // so the order of the axes does not change the result.
    PathLimits lim = asked;
    for (int j = 0; j < k; ++j) {
        const double r = ratio[j], maxAcc = axes[j].safe.maxAcc, maxVel = axes[j].safe.maxVel;
        // With acc = 100 and r = 0.6 the axis would need 60; if its maxAcc is 30, the path is
        // lowered to 30 / 0.6 = 50, which gives the axis exactly 30. Every r is above zero because
        // axes that stay still are left out.
        if (asked.acc * r > maxAcc)
            lim.acc = std::fmin(lim.acc, maxAcc / r);
        // Deceleration is held to the same maxAcc as acceleration.
        if (asked.dec * r > maxAcc)
            lim.dec = std::fmin(lim.dec, maxAcc / r);
        if (asked.endVel * r > maxVel)
            lim.endVel = std::fmin(lim.endVel, maxVel / r);
        if (asked.startVel * r > maxVel)
            lim.startVel = std::fmin(lim.startVel, maxVel / r);
        // The three velocities share the bound maxVel / r. Since the caller has already capped
        // start and end velocity at vel, they remain no greater than vel after this step.
        if (asked.vel * r > maxVel)
            lim.vel = std::fmin(lim.vel, maxVel / r);
    }
    return lim;
}

// Prepares one axis without starting it, stopping at the first call that returns a nonzero status.
// Profile mode 0 is selected first, so that the parameters, velocity and target after it belong to
// the point-to-point move.
int16_t SetUpAxis(const MovingAxis& a, double r, const PathLimits& lim, uint16_t smooth) {
    if (const int16_t s = VYL_MtSetPrfMode(a.handle, 0))
        return s;
    // Zero initialisation gives a defined value to any field that is not assigned below.
    TPtpPara ptp{};
    // All rates are scaled by the same ratio, which makes the axes speed up, cruise and slow down
    // together and so keeps them on the line.
    ptp.acc = lim.acc * r;
    ptp.dec = lim.dec * r;
    ptp.startVel = lim.startVel * r;
    ptp.endVel = lim.endVel * r;
    ptp.smoothCoef = int16_t(smooth);
    if (const int16_t s = VYL_MtSetPtpPara(a.handle, &ptp))
        return s;
    if (const int16_t s = VYL_MtSetVel(a.handle, lim.vel * r))
        return s;
    // The target is absolute and is not scaled; only the rates depend on the ratio.
    return VYL_MtSetPtpTgtPos(a.handle, a.target);
}

// Works in three phases: read all axes, plan, then set up and start. No axis is changed until
// every selected one has been read, so a failure in the first phase leaves the motion settings as
// they were.
int16_t MultiMoveAbs(uint16_t dev, int16_t mask, const PathLimits& asked, uint16_t smooth,
                     const int32_t* targets) {
    MovingAxis axes[kMaskAxes];
    int k = 0, t = 0;
    double sum = 0.0;
    for (int axis = 0; axis < kMaskAxes; ++axis) {
        // The cast keeps bit 15 from being spread by sign extension when the mask is negative.
        if (!(uint16_t(mask) >> axis & 1))
            continue;
        // The slot is claimed only when k advances below; an axis that stays still leaves its data
        // here to be overwritten by the next one.
        MovingAxis& a = axes[k];
        if (const int16_t s = VYL_MtOpen(dev, int16_t(axis), &a.handle))
            return s;
        int32_t pos = 0;
        if (const int16_t s = VYL_MtGetPrfPos(a.handle, &pos))
            return s;
        if (const int16_t s = VYL_MtGetSafePara(a.handle, &a.safe))
            return s;
        // The list holds one target per selected axis in ascending order, not one per axis number.
        // With mask 0xA, targets[0] belongs to axis 1 and targets[1] to axis 3. t advances for
        // axes that stay still too, which keeps the later targets aligned.
        a.target = targets[t++];
        // The subtraction is done in 64 bits because two 32-bit positions can be up to about 4.29
        // billion apart, more than int32_t holds.
        a.dist = double(std::llabs(int64_t(a.target) - int64_t(pos)));
        if (a.dist > 0.5) {
            sum += a.dist * a.dist;
            ++k;
        }
    }
    // An empty mask, or all axes already at their targets, counts as success, and no start command
    // is sent. It also keeps the division below away from a zero length.
    if (k < 1 || sum <= 0.0)
        return 0;
    const double length = std::sqrt(sum);
    double ratio[kMaskAxes];
    // Distances 300 and 400 give a length of 500 and ratios 0.6 and 0.8; a path velocity of 100
    // then becomes 60 and 80, and both axes need the same time.
    for (int j = 0; j < k; ++j)
        ratio[j] = axes[j].dist / length;
    PathLimits clamped = asked;
    // A start velocity of 50 with a path velocity of 40 becomes 40. This has to happen before
    // LimitPath, which lowers each value on its own and does not compare them with one another.
    clamped.startVel = std::fmin(asked.startVel, asked.vel);
    clamped.endVel = std::fmin(asked.endVel, asked.vel);
    const PathLimits lim = LimitPath(axes, ratio, k, clamped);
    for (int j = 0; j < k; ++j)
        if (const int16_t s = SetUpAxis(axes[j], ratio[j], lim, smooth))
            return s;
    // Reached only when every moving axis was set up without error; any earlier failure returns
    // before the start.
    return VYL_MtUpdateMulti(axes[0].handle, uint32_t(int32_t(mask)));
}

} // namespace

VYL_API int16_t VYL_MtMultiMoveAbs(uint16_t dev, int16_t mask, double acc, double dec, double startVel,
                                   double endVel, double maxVel, uint16_t smooth, const int32_t* targets) {
    if (!targets)
        return vyl::kErrArgs;
    // The braces fill PathLimits by position, with maxVel going into vel, so the order here must
    // follow the struct.
    const int16_t r = MultiMoveAbs(dev, mask, {acc, dec, startVel, endVel, maxVel}, smooth, targets);
    // Casting the mask to uint16_t logs 0x8000 for axis 15 instead of the sign-extended
    // 0xFFFF8000.
    VYL_LOG("VYL_MtMultiMoveAbs(0x%X,0x%X,%.2f,%.2f,%.2f,%.2f,%.2f,%d) = %d\r\n", dev, uint16_t(mask), acc,
            dec, startVel, endVel, maxVel, smooth, r);
    return r;
}
