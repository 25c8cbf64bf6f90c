// The export mechanism of the axis, IO, peripheral and coordinated-motion families: one declarative row
// per flat export, from which the extern "C" function is produced.
//
// A row names the export, its parameter list, its exchange and its command-log line:
//
//   VYL_EXPORT(VYL_MtSetVel, (uint16_t axis, double vel),
//              Send(Axis(axis), 205, vel),
//              "VYL_MtSetVel(0x%X,%.5f) = %d\r\n", axis, vel)
//
//   VYL_EXPORT(VYL_GetDO, (uint16_t dev, uint16_t group, uint32_t* value),
//              Query(Dev(dev), 15, To(value), group),
//              "VYL_GetDO(0x%X,%d,0x%X) = %d\r\n", dev, group, *value)
//
// * Exchange (one per row): Send(handle, word, args...) and Query(handle, word, reply, args...) use the
//   command primitives; CommonW(handle, sub, args...) and CommonR(handle, sub, reply, args...) use the
//   generic channel (words 1253/1252); Unsupported() answers -5 without sending.
// * Handle: Axis(h) and Crd(h) pass the handle as it is (its low byte travels), Dev(d) sends d << 8.
// * Arguments, in wire order: scalars go with the width of their C type (cast to change it, e.g.
//   uint16_t(bit + 10000)); Rec(p, n) sends a caller's record of n bytes; Zeros(n) sends n zero bytes.
// * Reply: To(p) lands the reply data straight in the caller's variable (To(p, n) for n raw bytes; the
//   link zeroes it when the exchange fails); ToIfOk(p, n) copies n bytes only on status 0; Unpack(a, b, ...)
//   splits the reply in order into the outputs only on status 0; UnpackAlways(...) splits it whatever the
//   status (zeros after a failure).
// * A null pointer among the record arguments or outputs refuses the call with -2: nothing is sent and
//   no log line is written. Out-parameters named in the log are read after the exchange.
// * Log moment: VYL_EXPORT logs after every exchange with the status appended as the last argument;
//   VYL_EXPORT_LOG_OK only when the status is 0.
//
// Exports that make more than one exchange, check their arguments against limits or hold host logic are
// written by hand beside their family's table, with the same pieces (an Outcome from Send/Query/...,
// then VYL_LOG). A family is one .cpp of rows in controller/motion or controller/coord that includes this
// header, plus its declarations in its section of vyl_ziv20.h (the compiler checks that they agree).
#pragma once
#include "../include/vyl_ziv20.h"
#include "../link/bufpack.h"
#include "../link/cmdlog.h"
#include "../link/transport.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace vyl::mt {

// What an exchange came to. refused: nothing was sent (bad pointer or oversized arguments).
struct Outcome {
    int16_t status;
    bool refused;
};

constexpr uint16_t Axis(uint16_t handle) {
    return handle;
}
constexpr uint16_t Crd(uint16_t handle) {
    return handle;
}
constexpr uint16_t Dev(uint16_t device) {
    return uint16_t(device << 8);
}

// ---- argument pieces -------------------------------------------------------------------------------------

struct RecArg {
    const void* p;
    uint16_t n;
};
struct ZeroArg {
    uint16_t n;
};
inline RecArg Rec(const void* p, uint16_t n) {
    return {p, n};
}
inline ZeroArg Zeros(uint16_t n) {
    return {n};
}

// The argument block of one command, packed little-endian without gaps.
class ArgBlock {
public:
    template <typename T> void Put(T v) {
        static_assert(std::is_arithmetic<T>::value && !std::is_same<T, bool>::value,
                      "arguments travel as sized numbers");
        if (Room(sizeof(T)))
            BufPut<T>(m_buf, &m_n, v);
    }
    void Put(RecArg r) {
        if (!r.p && r.n > 0)
            m_bad = true;
        else if (Room(r.n))
            BufPutBytes(m_buf, r.p, &m_n, r.n);
    }
    void Put(ZeroArg z) {
        if (Room(z.n)) {
            memset(m_buf + m_n, 0, z.n);
            m_n = uint16_t(m_n + z.n);
        }
    }
    const uint8_t* Data() const { return m_buf; }
    uint16_t Size() const { return m_n; }
    bool Bad() const { return m_bad; }

private:
    bool Room(size_t n) {
        if (m_n + n > sizeof m_buf)
            m_bad = true;
        return !m_bad;
    }
    uint8_t m_buf[kMaxCommandArgs];
    uint16_t m_n = 0;
    bool m_bad = false;
};

template <typename... A> void PackArgs(ArgBlock& block, const A&... args) {
    (block.Put(args), ...);
}

// ---- reply mappings --------------------------------------------------------------------------------------

// Reply data straight into the caller's memory, or (onlyOnOk) copied there only on status 0.
struct IntoReply {
    void* p;
    uint16_t n;
    bool onlyOnOk;
};
template <typename T> IntoReply To(T* p) {
    static_assert(!std::is_void<T>::value, "give the size of a raw buffer");
    return {p, uint16_t(sizeof(T)), false};
}
inline IntoReply To(void* p, uint16_t n) {
    return {p, n, false};
}
inline IntoReply ToIfOk(void* p, uint16_t n) {
    return {p, n, true};
}

// Reply data split in order into several outputs.
template <typename... T> struct SplitReply {
    bool always;
    std::tuple<T*...> outs;
};
template <typename... T> SplitReply<T...> Unpack(T*... outs) {
    return {false, std::tuple<T*...>(outs...)};
}
template <typename... T> SplitReply<T...> UnpackAlways(T*... outs) {
    return {true, std::tuple<T*...>(outs...)};
}

template <typename... T> constexpr uint16_t SplitSize() {
    return uint16_t((0 + ... + sizeof(T)));
}

inline bool Usable(const IntoReply& r) {
    return r.p != nullptr;
}
template <typename... T> bool Usable(const SplitReply<T...>& r) {
    return std::apply([](auto*... p) { return (true && ... && (p != nullptr)); }, r.outs);
}

inline uint16_t ReplySize(const IntoReply& r) {
    return r.n;
}
template <typename... T> constexpr uint16_t ReplySize(const SplitReply<T...>&) {
    return SplitSize<T...>();
}

// Runs one exchange that delivers `size` reply bytes into `dst`.
template <typename Fn> int16_t Deliver(const IntoReply& r, Fn exchange) {
    if (!r.onlyOnOk)
        return exchange(r.p, r.n);
    uint8_t data[kMaxFramePayload];
    const int16_t status = exchange(data, r.n);
    if (status == 0)
        memcpy(r.p, data, r.n);
    return status;
}
template <typename... T, typename Fn> int16_t Deliver(const SplitReply<T...>& r, Fn exchange) {
    uint8_t data[SplitSize<T...>() + 1];
    const int16_t status = exchange(data, SplitSize<T...>());
    if (status == 0 || r.always) {
        uint16_t cursor = 0;
        std::apply([&](auto*... p) { ((BufGetBytes(data, p, &cursor, sizeof *p)), ...); }, r.outs);
    }
    return status;
}

// ---- exchanges -------------------------------------------------------------------------------------------

constexpr Outcome Refused() {
    return {kErrArgs, true};
}
inline Outcome Done(int16_t status) {
    return {status, false};
}

template <typename... A> Outcome Send(uint16_t handle, uint16_t word, const A&... args) {
    ArgBlock block;
    PackArgs(block, args...);
    if (block.Bad())
        return Refused();
    return Done(DevCmdSend(handle, word, block.Data(), block.Size()));
}

template <typename R, typename... A>
Outcome Query(uint16_t handle, uint16_t word, const R& reply, const A&... args) {
    ArgBlock block;
    PackArgs(block, args...);
    if (block.Bad() || !Usable(reply))
        return Refused();
    return Done(Deliver(reply, [&](void* dst, uint16_t n) {
        return DevCmdQuery(handle, word, block.Data(), block.Size(), dst, n);
    }));
}

template <typename... A> Outcome CommonW(uint16_t handle, uint16_t sub, const A&... args) {
    ArgBlock block;
    PackArgs(block, args...);
    if (block.Bad())
        return Refused();
    return Done(VYL_CommonWrite(handle, sub, block.Data(), block.Size()));
}

template <typename R, typename... A>
Outcome CommonR(uint16_t handle, uint16_t sub, const R& reply, const A&... args) {
    ArgBlock block;
    PackArgs(block, args...);
    if (block.Bad() || !Usable(reply))
        return Refused();
    return Done(Deliver(reply, [&](void* dst, uint16_t n) {
        return VYL_CommonRead(handle, sub, block.Data(), block.Size(), dst, int16_t(n));
    }));
}

// Requests whose frame type the network transport does not carry.
inline Outcome Unsupported() {
    return Done(DevCmdUnsupported());
}

} // namespace vyl::mt

// One export: the exchange, then its log line with the status appended.
#define VYL_EXPORT(name, params, exchange, ...)                                                              \
    VYL_API int16_t name params {                                                                            \
        using namespace ::vyl::mt;                                                                           \
        const Outcome o_ = exchange;                                                                         \
        if (!o_.refused)                                                                                     \
            VYL_LOG(__VA_ARGS__, int(o_.status));                                                            \
        return o_.status;                                                                                    \
    }

// As VYL_EXPORT, with the log line written only on success.
#define VYL_EXPORT_LOG_OK(name, params, exchange, ...)                                                       \
    VYL_API int16_t name params {                                                                            \
        using namespace ::vyl::mt;                                                                           \
        const Outcome o_ = exchange;                                                                         \
        if (!o_.refused && o_.status == 0)                                                                   \
            VYL_LOG(__VA_ARGS__, int(o_.status));                                                            \
        return o_.status;                                                                                    \
    }
