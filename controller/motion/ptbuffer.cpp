// The point-by-point (PT) motion buffer of an axis: its parameters, the points pushed into it and the
// start of a PT move. The library moves parameters and points; the PT interpolation runs in the controller.
#include "lib/export.h"

static_assert(sizeof(TPtPara) == 48, "TPtPara is 48 bytes");

namespace {

constexpr int kPtPointBytes = 14;   // f64, i32, i16 of one point
constexpr int kPtMaxPoints = 106;   // 2 + 14 n within one frame's argument block
constexpr int kPtStartMaxAxes = 15; // the start command's list

} // namespace

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_MtPtSetStatic, (uint16_t axis, uint16_t a, uint32_t b),
           Send(Axis(axis), 1009, a, b),
           "VYL_MtPtSetStatic(0x%X,%d,%d) = %d\r\n", axis, a, b)
VYL_EXPORT(VYL_MtPtBufClr, (uint16_t axis),
           Send(Axis(axis), 1003),
           "VYL_MtPtBufClr(0x%X) = %d\r\n", axis)
VYL_EXPORT(VYL_MtPtStartMtnEx, (uint16_t handle, uint16_t a, uint16_t b),
           Send(Axis(handle), 1220, a, b),
           "VYL_MtPtStartMtnEx(0x%X,%d,%d) = %d\r\n", handle, a, b)
VYL_EXPORT(VYL_MtPtSetPara, (uint16_t axis, const TPtPara* p),
           CommonW(Axis(axis), 5, Rec(p, sizeof *p)),
           "VYL_MtPtSetPara(0x%X,dec=%d) = %d\r\n", axis, p->dec)
// clang-format on

// The PT getters log what the controller answered, zeros after a failure, and write their outputs only
// on success.
template <typename A, typename B>
static int16_t PtPair(const char* name, uint16_t axis, uint16_t word, A* a, B* b) {
    using namespace vyl::mt;
    A va{};
    B vb{};
    const Outcome o = Query(Axis(axis), word, Unpack(&va, &vb));
    if (o.refused || !a || !b)
        return vyl::kErrArgs;
    if (o.status == 0) {
        *a = va;
        *b = vb;
    }
    VYL_LOG("%s(0x%X,%d,%d) = %d\r\n", name, axis, int(va), int(vb), o.status);
    return o.status;
}

VYL_API int16_t VYL_MtPtGetStatic(uint16_t axis, int16_t* a, uint32_t* b) {
    if (!a || !b)
        return vyl::kErrArgs;
    return PtPair("VYL_MtPtGetStatic", axis, 1000, a, b);
}

VYL_API int16_t VYL_MtPtGetSpace(uint16_t axis, int16_t* a, int16_t* b) {
    if (!a || !b)
        return vyl::kErrArgs;
    return PtPair("VYL_MtPtGetSpace", axis, 1001, a, b);
}

// Points go point by point (f64, i32, i16), not array by array. A count of 0 sends the count alone; a
// negative count or more points than one frame holds is refused before anything is packed.
VYL_API int16_t VYL_MtPtPush(uint16_t axis, int16_t n, const double* a, const int32_t* b, const int16_t* c) {
    using namespace vyl::mt;
    if (n < 0 || n > kPtMaxPoints || (n > 0 && (!a || !b || !c)))
        return vyl::kErrArgs;
    uint8_t buf[2 + kPtMaxPoints * kPtPointBytes];
    uint16_t at = 0;
    vyl::BufPut<int16_t>(buf, &at, n);
    for (int i = 0; i < n; ++i) {
        vyl::BufPut<double>(buf, &at, a[i]);
        vyl::BufPut<int32_t>(buf, &at, b[i]);
        vyl::BufPut<int16_t>(buf, &at, c[i]);
    }
    const Outcome o = Send(Axis(axis), 1002, Rec(buf, at));
    VYL_LOG("VYL_MtPtPush(0x%X,%d) = %d\r\n", axis, n, o.status);
    return o.status;
}

// The handle goes as the caller gave it (an axis handle); at most 15 entries.
VYL_API int16_t VYL_MtPtStartMtn(uint16_t handle, uint16_t n, const uint16_t* list) {
    using namespace vyl::mt;
    if (n > kPtStartMaxAxes || (n > 0 && !list))
        return vyl::kErrArgs;
    const Outcome o = Send(Axis(handle), 1004, n, Rec(list, uint16_t(n * 2)));
    VYL_LOG("VYL_MtPtStartMtn(0x%X,%d,) = %d\r\n", handle, n, o.status);
    return o.status;
}
