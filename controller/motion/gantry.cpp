// Axis coupling: gantry groups, electronic gear, table-driven follow motion, the controller's MultiLine
// queue of multi-axis moves, and the PVT buffer of an axis. The controller runs the motion; the library
// bounds the lists and blocks it sends.
#include "lib/export.h"

#include <algorithm>
#include <string>

// VYL_MtPvtSetPara sends this record as raw bytes and VYL_MtPvtGetPara reads it back the same way,
// so the struct in memory is also the layout exchanged with the controller. Reordering or resizing
// a field would still compile at every call site; these asserts turn such a change into a build
// error.
static_assert(sizeof(TPvtPara) == 56 && offsetof(TPvtPara, md) == 32 && offsetof(TPvtPara, loop) == 36,
              "TPvtPara layout");

namespace {

// Returned by SendList before anything is sent, so a caller seeing 26 knows the controller never
// got the request.
constexpr int16_t kErrListCount = 26;   // gear and follow lists outside 0..8
constexpr int16_t kErrSysParaCount = 8; // MultiLine system parameters outside 1..64
constexpr int16_t kErrPvtCount = 16;    // PVT block outside 0..40
// Largest entry count SendList accepts; gear start, follow start and follow switch share it.
constexpr int kListMax = 8;
constexpr int kSysParaMax = 64;
// Sizes the reply buffer in VYL_MultiLineGetSysPara. It is smaller than kSysParaMax: up to 64
// entries can be set in one call, but at most 16 come back.
constexpr int kSysParaReply = 16; // entries the getter's reply carries
constexpr int kPvtMax = 40;
// VYL_MultiLineAddMoveData reads and sends this many targets on every call, whatever number of
// axes the move concerns.
constexpr int kMultiLineAxes = 16;
// The 4 bytes taken off are two 16-bit words, and each list entry needs 2 bytes. If the limit were
// 100 bytes, 96 would remain, enough for 48 entries; an odd byte left over is dropped by the
// integer division.
constexpr int kPvtStartMax = (vyl::kMaxCommandArgs - 4) / 2; // sub-word and count besides the list

// Gear and follow start and switch: count i16 (0..8) and that many u16 entries.
int16_t SendList(const char* name, uint16_t word, uint16_t axis, int16_t count, const uint16_t* list) {
    using namespace vyl::mt;
    // The count is tested before the pointer, so a count of 9 with a null list gives 26 and not
    // kErrArgs. The bound also keeps 2 * count at 16 or less, so the narrowing to uint16_t below
    // loses nothing.
    if (count < 0 || count > kListMax)
        return kErrListCount;
    // An empty list may be null: with count 0 the entry block has length zero and the log does not
    // touch list[0].
    if (count > 0 && !list)
        return vyl::kErrArgs;
    // The count precedes the entries, so the receiver can tell how many follow. With count 3 the
    // arguments are 2 bytes of count and 6 bytes of entries.
    const Outcome o = Send(Axis(axis), word, count, Rec(list, uint16_t(2 * count)));
    // Only the first entry is logged, as a sample of the list; an empty list shows 0 there, which
    // can't be told from a real first entry of 0 except by the count.
    VYL_LOG("%s(0x%X,%d,%d) = %d\r\n", name, axis, count, count > 0 ? list[0] : 0, o.status);
    return o.status;
}

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SetGantryMaster, (uint16_t axis, uint16_t group),
           Send(Axis(axis), 264, group),
           "VYL_SetGantryMaster(0x%X,%d) = %d\r\n", axis, group)
VYL_EXPORT(VYL_SetGantrySlave, (uint16_t axis, uint16_t group, uint16_t option),
           Send(Axis(axis), 265, group, option),
           "VYL_SetGantrySlave(0x%X,%d,%d) = %d\r\n", axis, group, option)
VYL_EXPORT(VYL_DelGantryGroup, (uint16_t axis, uint16_t group),
           Send(Axis(axis), 266, group),
           "VYL_DelGantryGroup(0x%X,%d) = %d\r\n", axis, group)

// ---- gear -----------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtGearSetDir, (uint16_t axis, int16_t dir),
           Send(Axis(axis), 1221, dir),
           "VYL_MtGearSetDir(0x%X,%d) = %d\r\n", axis, dir)
VYL_EXPORT(VYL_MtGearGetDir, (uint16_t axis, int16_t* dir),
           Query(Axis(axis), 1222, To(dir)),
           "VYL_MtGearGetDir(0x%X,%d) = %d\r\n", axis, *dir)
VYL_EXPORT(VYL_MtGearSetMaster, (uint16_t axis, uint16_t master, uint16_t source),
           Send(Axis(axis), 1223, master, source),
           "VYL_MtGearSetMaster(0x%X,%d,%d) = %d\r\n", axis, master, source)
VYL_EXPORT(VYL_MtGearGetMaster, (uint16_t axis, int16_t* master, int16_t* source),
           Query(Axis(axis), 1224, Unpack(master, source)),
           "VYL_MtGearGetMaster(0x%X,%d,%d) = %d\r\n", axis, *master, *source)
VYL_EXPORT(VYL_MtGearSetRatio, (uint16_t axis, int32_t a, int32_t b, int32_t c),
           Send(Axis(axis), 1225, a, b, c),
           "VYL_MtGearSetRatio(0x%X,%d,%d,%d) = %d\r\n", axis, a, b, c)
VYL_EXPORT(VYL_MtGearGetRatio, (uint16_t axis, int32_t* a, int32_t* b, int32_t* c),
           Query(Axis(axis), 1226, Unpack(a, b, c)),
           "VYL_MtGearGetRatio(0x%X,%d,%d,%d) = %d\r\n", axis, *a, *b, *c)

// ---- follow ---------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtFollowSetDir, (uint16_t axis, int16_t dir),
           Send(Axis(axis), 1228, dir),
           "VYL_MtFollowSetDir(0x%X,%d) = %d\r\n", axis, dir)
VYL_EXPORT(VYL_MtFollowGetDir, (uint16_t axis, int16_t* dir),
           Query(Axis(axis), 1229, To(dir)),
           "VYL_MtFollowGetDir(0x%X,%d) = %d\r\n", axis, *dir)
VYL_EXPORT(VYL_MtFollowSetMaster, (uint16_t axis, uint16_t master, uint16_t source),
           Send(Axis(axis), 1230, master, source),
           "VYL_MtFollowSetMaster(0x%X,%d,%d) = %d\r\n", axis, master, source)
VYL_EXPORT(VYL_MtFollowGetMaster, (uint16_t axis, int16_t* master, int16_t* source),
           Query(Axis(axis), 1231, Unpack(master, source)),
           "VYL_MtFollowGetMaster(0x%X,%d,%d) = %d\r\n", axis, *master, *source)
VYL_EXPORT(VYL_MtFollowSetLoopCount, (uint16_t axis, uint32_t count),
           Send(Axis(axis), 1232, count),
           "VYL_MtFollowSetLoopCount(0x%X,%d) = %d\r\n", axis, count)
VYL_EXPORT(VYL_MtFollowGetLoopCount, (uint16_t axis, uint32_t* count),
           Query(Axis(axis), 1233, To(count)),
           "VYL_MtFollowGetLoopCount(0x%X,%d) = %d\r\n", axis, *count)
VYL_EXPORT(VYL_MtFollowSetEvent, (uint16_t axis, uint16_t event, uint16_t sense, uint32_t value),
           Send(Axis(axis), 1234, event, sense, value),
           "VYL_MtFollowSetEvent(0x%X,%d,%d,%d) = %d\r\n", axis, event, sense, value)
VYL_EXPORT(VYL_MtFollowGetEvent, (uint16_t axis, int16_t* event, int16_t* sense, uint32_t* value),
           Query(Axis(axis), 1235, Unpack(event, sense, value)),
           "VYL_MtFollowGetEvent(0x%X,%d,%d,%d) = %d\r\n", axis, *event, *sense, *value)
VYL_EXPORT(VYL_MtFollowGetSpace, (uint16_t axis, int16_t* space, uint16_t fifo),
           Query(Axis(axis), 1236, To(space), fifo),
           "VYL_MtFollowGetSpace(0x%X,%d,%d) = %d\r\n", axis, *space, fifo)
VYL_EXPORT(VYL_MtFollowPushData, (uint16_t axis, int32_t masterSegment, double slavePos, uint16_t type,
                                  int16_t fifo),
           Send(Axis(axis), 1238, masterSegment, slavePos, type, fifo),
           "VYL_MtFollowPushData(0x%X,%d,%.4f,%d,%d) = %d\r\n", axis, masterSegment, slavePos, type, fifo)
VYL_EXPORT(VYL_MtFollowClear, (uint16_t axis, uint16_t fifo),
           Send(Axis(axis), 1237, fifo),
           "VYL_MtFollowClear(0x%X,%d) = %d\r\n", axis, fifo)

// ---- MultiLine ------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_MultiLineDelete, (uint16_t h),
           Send(Axis(h), 1264),
           "VYL_MultiLineDelete(0x%X) = %d\r\n", h)
VYL_EXPORT(VYL_MultiLineSetOverRide, (uint16_t h, double ratio),
           Send(Axis(h), 1265, ratio),
           "VYL_MultiLineSetOverRide(0x%X,%.5f) = %d\r\n", h, ratio)
VYL_EXPORT(VYL_MultiLineGetOverRide, (uint16_t h, double* ratio),
           Query(Axis(h), 1266, To(ratio)),
           "VYL_MultiLineGetOverRide(0x%X,%.5f) = %d\r\n", h, *ratio)
VYL_EXPORT(VYL_MultiLineStart, (uint16_t h),
           Send(Axis(h), 1267),
           "VYL_MultiLineStart(0x%X) = %d\r\n", h)
VYL_EXPORT(VYL_MultiLineStop, (uint16_t h, int16_t mode),
           Send(Axis(h), 1268, mode),
           "VYL_MultiLineStop(0x%X,%d) = %d\r\n", h, mode)
VYL_EXPORT(VYL_MultiLineGetUserID, (uint16_t h, uint32_t* id),
           Query(Axis(h), 1269, To(id)),
           "VYL_MultiLineGetUserID(0x%X,%d) = %d\r\n", h, *id)
VYL_EXPORT(VYL_MultiLineGetDataSpace, (uint16_t h, uint32_t* space),
           Query(Axis(h), 1270, To(space)),
           "VYL_MultiLineGetDataSpace(0x%X,%d) = %d\r\n", h, *space)
VYL_EXPORT(VYL_MultiLineClrData, (uint16_t h),
           Send(Axis(h), 1271),
           "VYL_MultiLineClrData(0x%X) = %d\r\n", h)
VYL_EXPORT(VYL_MultiLineGetSts, (uint16_t h, int16_t* sts, int16_t* err),
           Query(Axis(h), 1272, Unpack(sts, err)),
           "VYL_MultiLineGetSts(0x%X,%d,%d) = %d\r\n", h, *sts, *err)
VYL_EXPORT(VYL_MultiLineGetPrfVel, (uint16_t h, double* vel),
           Query(Axis(h), 1260, To(vel)),
           "VYL_MultiLineGetPrfVel(0x%X,%.3f) = %d\r\n", h, *vel)
VYL_EXPORT(VYL_MultiLineClrErr, (uint16_t h),
           Send(Axis(h), 1261),
           "VYL_MultiLineClrErr(0x%X) = %d\r\n", h)

// ---- PVT ------------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_MtPvtSetPara, (uint16_t axis, const TPvtPara* p),
           CommonW(Axis(axis), 8, Rec(p, sizeof *p)),
           "VYL_MtPvtSetPara(0x%X,sAcc=%.3f,eAcc=%.3f,md=%d,loop=%ld) = %d\r\n",
           axis, p->sAcc, p->eAcc, p->md, long(p->loop))
VYL_EXPORT(VYL_MtPvtGetPara, (uint16_t axis, TPvtPara* p),
           CommonR(Axis(axis), 7, To(p)),
           "VYL_MtPvtGetPara(0x%X,*) = %d\r\n", axis)
VYL_EXPORT(VYL_MtPvtBufClr, (uint16_t axis),
           CommonW(Axis(axis), 10),
           "VYL_MtPvtBufClr(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtPvtBufGetSpace, (uint16_t axis, int16_t* space, int16_t* used),
           CommonR(Axis(axis), 8, Unpack(space, used)),
           "VYL_MtPvtBufGetSpace(0x%X,%d,%d) = %d\r\n", axis, *space, *used)
// clang-format on

VYL_API int16_t VYL_MtGearStartMtn(uint16_t axis, int16_t count, const uint16_t* list) {
    // The name only labels the log line; the command word 1227 selects the action. Range checks
    // and error codes come from SendList.
    return SendList("VYL_MtGearStartMtn", 1227, axis, count, list);
}

// Takes the same list form as the gear start, with 0..8 entries and null allowed when empty. Table
// data is not passed here; it goes in through VYL_MtFollowPushData.
VYL_API int16_t VYL_MtFollowStart(uint16_t axis, int16_t count, const uint16_t* list) {
    return SendList("VYL_MtFollowStart", 1240, axis, count, list);
}

VYL_API int16_t VYL_MtFollowSwitch(uint16_t axis, int16_t count, const uint16_t* list) {
    // Differs from VYL_MtFollowStart in the command word and log name alone, so a change to
    // SendList's checks affects start and switch alike.
    return SendList("VYL_MtFollowSwitch", 1241, axis, count, list);
}

// A MultiLine handle is device << 8 | 1; nothing is sent and nothing logged.
VYL_API int16_t VYL_MultiLineOpen(uint16_t dev, uint16_t, uint16_t* handle) {
    // Device 0 is refused with a bare 7 and *handle stays as it was. The second parameter is
    // unnamed and has no effect on the result.
    if (dev == 0)
        return 7;
    // Reached only for a nonzero device, so device 0 with a null handle reports 7. For device 2
    // the handle becomes 0x201. The device number has to fit in eight bits, since the cast keeps
    // only the low 16 bits of the shifted value.
    if (!handle)
        return vyl::kErrArgs;
    *handle = uint16_t(dev << 8 | 1);
    // Success means only that the handle was composed; whether the device answers shows up in the
    // first call that sends something with it.
    return 0;
}

// Purely local: it clears the caller's variable and sends no command, so a queue already running
// in the controller is not stopped or removed. VYL_MultiLineStop and VYL_MultiLineDelete are the
// calls that send those requests, and they need the handle value, so they must come before this
// one.
VYL_API int16_t VYL_MultiLineClose(uint16_t* handle) {
    if (!handle)
        return vyl::kErrArgs;
    *handle = 0;
    // Closing the same variable twice also returns 0, because the old value is not examined.
    return 0;
}

VYL_API int16_t VYL_MultiLineSetSysPara(uint16_t h, const uint16_t* list, int16_t count) {
    using namespace vyl::mt;
    // Unlike the gear and follow lists, an empty list is an error here. As count is at least 1
    // from this point on, the null check that follows needs no exception.
    if (count < 1 || count > kSysParaMax)
        return kErrSysParaCount;
    if (!list)
        return vyl::kErrArgs;
    // The largest request, 64 entries, has 128 bytes of list after the 2-byte count.
    const Outcome o = Send(Axis(h), 1262, count, Rec(list, uint16_t(2 * count)));
    // Testing the switch first spares the string building when command logging is off.
    if (vyl::CmdLogOn()) {
        std::string entries;
        // The comma goes in front of every entry but the first, so 1, 2 and 5 become "1,2,5" with
        // nothing trailing.
        for (int i = 0; i < count; ++i)
            entries += (i ? "," : "") + std::to_string(list[i]);
        vyl::CmdLogPrintf("VYL_MultiLineSetSysPara(0x%X,(%s),%d) = %d\r\n", h, entries.c_str(), count,
                          o.status);
    }
    return o.status;
}

// The reply carries 16 entries; the count it reports is clamped to 0..16 before the copy, and *count
// tells how many entries were copied.
VYL_API int16_t VYL_MultiLineGetSysPara(uint16_t h, uint16_t* list, int16_t* count, int16_t* second) {
    using namespace vyl::mt;
    // All three pointers are required even if the caller wants only the list, since the log line
    // reads *count and *second whatever the outcome.
    if (!list || !count || !second)
        return vyl::kErrArgs;
    // 36 bytes: the reported count at offset 0, a second 16-bit value at 2, and the 16 entries
    // from 4 on.
    uint8_t reply[4 + 2 * kSysParaReply];
    const Outcome o = Query(Axis(h), 1263, ToIfOk(reply, sizeof reply));
    if (o.status == 0) {
        int16_t reported, sec;
        // memcpy reads the 16-bit values out of a byte array without depending on its alignment.
        memcpy(&reported, reply, 2);
        memcpy(&sec, reply + 2, 2);
        // The reported count is not taken on trust: 20 becomes 16, so the copy stays inside reply,
        // and -1 becomes 0, so it can't turn into a huge size_t.
        const int16_t n = std::clamp<int16_t>(reported, 0, kSysParaReply);
        // list must have room for 16 entries. The value *count holds on entry is not read as a
        // capacity.
        memcpy(list, reply + 4, size_t(2 * n));
        *count = n;
        *second = sec;
    }
    // After a failed query *count and *second still hold what the caller put there, and that is
    // what gets logged, so callers should set them beforehand.
    VYL_LOG("VYL_MultiLineGetSysPara(0x%X,%d,%d) = %d\r\n", h, *count, *second, o.status);
    return o.status;
}

// Queues one multi-axis move. target must point to 16 doubles, because the whole array is sent and
// logged; there is no count parameter to shorten it.
VYL_API int16_t VYL_MultiLineAddMoveData(uint16_t h, const double* target, double vel, double acc, double dec,
                                         double ve, double b, int32_t userId) {
    using namespace vyl::mt;
    if (!target)
        return vyl::kErrArgs;
    // The order of arguments is the order in the message: 128 bytes of targets, five doubles, then
    // the 32-bit user ID.
    const Outcome o = Send(Axis(h), 1273, Rec(target, 8 * kMultiLineAxes), vel, acc, dec, ve, b, userId);
    if (vyl::CmdLogOn()) {
        std::string targets;
        char item[40];
        for (int i = 0; i < kMultiLineAxes; ++i) {
            // snprintf cuts a very long number to 39 characters, which shortens the log text but
            // not the value sent above.
            snprintf(item, sizeof item, "%.3f,", target[i]);
            targets += item;
        }
        // Each target already ends in a comma, so the format has none between %s and the velocity.
        vyl::CmdLogPrintf("VYL_MultiLineAddMoveData(0x%X,%s%.3f,%.3f,dec=%.3f,ve=%.3f,b=%.3f,%d) = %d\r\n", h,
                          targets.c_str(), vel, acc, dec, ve, b, userId, o.status);
    }
    return o.status;
}

// The count goes as u16 with that many entries, bounded so the block fits one frame.
VYL_API int16_t VYL_MtPvtStartMtn(uint16_t axis, uint16_t count, const uint16_t* list) {
    using namespace vyl::mt;
    // count is unsigned, so only the upper bound needs testing. Too many entries and a missing
    // list both give kErrArgs here, not a code of their own.
    if (count > kPvtStartMax || (count > 0 && !list))
        return vyl::kErrArgs;
    // With count 0 the list block is empty and may come from a null pointer.
    const Outcome o = CommonW(Axis(axis), 11, count, Rec(list, uint16_t(2 * count)));
    VYL_LOG("VYL_MtPvtStartMtn(0x%X,%d) = %d\r\n", axis, count, o.status);
    return o.status;
}

// Block: count i16, six padding bytes, then count positions, count velocities and count times.
VYL_API int16_t VYL_MtPvtData(uint16_t axis, int16_t count, const double* pos, const double* vel,
                              const double* time) {
    using namespace vyl::mt;
    // 40 points is the limit for one call; a longer profile has to be split over several, with
    // VYL_MtPvtBufGetSpace to ask for the room left.
    if (count < 0 || count > kPvtMax)
        return kErrPvtCount;
    // The three arrays are parallel: entry i of each belongs to the same point, so with any points
    // at all none may be missing.
    if (count > 0 && (!pos || !vel || !time))
        return vyl::kErrArgs;
    // Bytes per column, at most 320, so the cast is lossless.
    const uint16_t n = uint16_t(8 * count);
    // The 2-byte count and 6 zeros put the first double at offset 8 of the block. For 3 points n
    // is 24: positions start at 8, velocities at 32, times at 56, and the block ends at 80. The
    // values go column by column, not point by point.
    const Outcome o = CommonW(Axis(axis), 12, count, Zeros(6), Rec(pos, n), Rec(vel, n), Rec(time, n));
    VYL_LOG("VYL_MtPvtData(0x%X,%d) = %d\r\n", axis, count, o.status);
    return o.status;
}
