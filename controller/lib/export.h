// The export mechanism of the controller library: one declarative row per flat export, from which the
// extern "C" function is produced.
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
// * Limit: exchange.Within(value, lo, hi, code) refuses the call with code when value is outside
//   [lo, hi]; it is checked before anything else, so a count is never used before it is known to be sane.
// * Handle: Axis(h) and Crd(h) pass the handle as it is (its low byte travels), Dev(d) sends d << 8.
// * Arguments, in wire order: scalars go with the width of their C type (cast to change it, e.g.
//   uint16_t(bit + 10000)); Rec(p, n) sends a caller's record of n bytes; Zeros(n) sends n zero bytes.
// * Reply: To(p) lands the reply data straight in the caller's variable (To(p, n) for n raw bytes; the
//   link zeroes it when the exchange fails); ToBuf(p, n) does the same with a count the caller gave
//   (refused when negative or above a frame; no buffer is needed for 0 bytes); ToIfOk(p, n) copies n bytes
//   only on status 0; Unpack(a, b, ...) splits the reply in order into the outputs only on status 0;
//   UnpackAlways(...) splits it whatever the status (zeros after a failure).
// * A null pointer among the record arguments or outputs refuses the call with -2: nothing is sent and
//   no log line is written. Out-parameters named in the log are read after the exchange.
// * Log moment: VYL_EXPORT logs after every exchange with the status appended as the last argument;
//   VYL_EXPORT_LOG_OK only when the status is 0; VYL_EXPORT_LOG_FIRST before the exchange, so the line
//   records the call even when the controller never answers (its status reads 0); VYL_EXPORT_UNLOGGED
//   writes no line.
//
// Exports that make more than one exchange or hold host logic are written by hand beside their family's
// table, with the same pieces: an exchange converts to its Outcome by running (const Outcome o = Send(...),
// or Send(...).Run().status), then VYL_LOG. A family is one .cpp of rows that includes this header, plus its
// declarations in its section of vyl_ziv20.h (the compiler checks that they agree).
#pragma once
#include "../include/vyl_ziv20.h"
#include "../link/cmdlog.h"
#include "../link/transport.h"
#include "../link/wire_bytes.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace vyl::mt {

// What an exchange came to. refused: nothing was sent (a limit, a bad pointer or oversized arguments).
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
    int64_t n; // wide, so that a caller's count is checked as given, never wrapped
};
struct ZeroArg {
    uint16_t n;
};
inline RecArg Rec(const void* p, int64_t n) {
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
        if (r.n < 0 || (!r.p && r.n > 0))
            m_bad = true;
        else if (Room(size_t(r.n)))
            BufPutBytes(m_buf, r.p, &m_n, uint16_t(r.n));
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
    int64_t n;
    bool onlyOnOk;
    bool counted; // n is the caller's own count: checked against a frame, and 0 bytes need no buffer
};
template <typename T> IntoReply To(T* p) {
    static_assert(!std::is_void<T>::value, "give the size of a raw buffer");
    return {p, int64_t(sizeof(T)), false, false};
}
inline IntoReply To(void* p, uint16_t n) {
    return {p, n, false, false};
}
inline IntoReply ToBuf(void* p, int64_t n) {
    return {p, n, false, true};
}
inline IntoReply ToIfOk(void* p, uint16_t n) {
    return {p, n, true, false};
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

// No reply data: the command is posted.
struct NoReply {};

inline bool Usable(NoReply) {
    return true;
}
inline bool Usable(const IntoReply& r) {
    if (!r.counted)
        return r.p != nullptr;
    return r.n >= 0 && r.n <= kMaxFramePayload && (r.p || r.n == 0);
}
template <typename... T> bool Usable(const SplitReply<T...>& r) {
    return std::apply([](auto*... p) { return (true && ... && (p != nullptr)); }, r.outs);
}

inline uint16_t ReplySize(const IntoReply& r) {
    return uint16_t(r.n);
}
template <typename... T> constexpr uint16_t ReplySize(const SplitReply<T...>&) {
    return SplitSize<T...>();
}

// Runs one exchange that delivers `size` reply bytes into `dst`.
template <typename Fn> int16_t Deliver(const IntoReply& r, Fn exchange) {
    if (!r.onlyOnOk)
        return exchange(r.p, uint16_t(r.n));
    uint8_t data[kMaxFramePayload];
    const int16_t status = exchange(data, uint16_t(r.n));
    if (status == 0)
        memcpy(r.p, data, size_t(r.n));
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

// Which road an exchange takes: the command primitives, the generic channel, or none at all.
enum class Road : uint8_t { Command, Common, Unsupported };

// One exchange as a row describes it, not yet run: the road, the handle, the word (or sub-word), the reply
// mapping and the arguments in wire order. Checking and packing happen when it runs, so a limit is always
// checked first and nothing is read from a caller's memory before the call is known to be carried.
template <typename R, typename... A> class [[nodiscard]] Exchange {
public:
    Exchange(Road road, uint16_t handle, uint16_t word, const R& reply, const A&... args)
        : m_road(road), m_handle(handle), m_word(word), m_reply(reply), m_args(args...) {}

    // The same exchange, refused with `code` when value lies outside [lo, hi].
    Exchange Within(int64_t value, int64_t lo, int64_t hi, int16_t code) const {
        Exchange x = *this;
        x.m_limited = value < lo || value > hi;
        x.m_limitCode = code;
        return x;
    }

    // Packs the arguments into block; returns the refusal code, or 0 when the exchange may go out.
    int16_t Prepare(ArgBlock& block) const {
        if (m_limited)
            return m_limitCode;
        if (m_road == Road::Unsupported)
            return 0;
        std::apply([&](const A&... args) { PackArgs(block, args...); }, m_args);
        return block.Bad() || !Usable(m_reply) ? kErrArgs : 0;
    }

    // The transfer itself, after Prepare accepted the call.
    int16_t Transfer(const ArgBlock& block) const { return Carry(m_reply, block); }

    // Prepare, then transfer.
    Outcome Run() const {
        ArgBlock block;
        if (const int16_t refusal = Prepare(block))
            return {refusal, true};
        return Done(Transfer(block));
    }
    operator Outcome() const { return Run(); }

private:
    int16_t Carry(NoReply, const ArgBlock& block) const {
        switch (m_road) {
        case Road::Command: return DevCmdSend(m_handle, m_word, block.Data(), block.Size());
        case Road::Common: return VYL_CommonWrite(m_handle, m_word, block.Data(), block.Size());
        case Road::Unsupported: break;
        }
        return DevCmdUnsupported();
    }
    template <typename Reply> int16_t Carry(const Reply& reply, const ArgBlock& block) const {
        if (m_road == Road::Common)
            return Deliver(reply, [&](void* dst, uint16_t n) {
                return VYL_CommonRead(m_handle, m_word, block.Data(), block.Size(), dst, int16_t(n));
            });
        return Deliver(reply, [&](void* dst, uint16_t n) {
            return DevCmdQuery(m_handle, m_word, block.Data(), block.Size(), dst, n);
        });
    }

    Road m_road;
    uint16_t m_handle;
    uint16_t m_word;
    R m_reply;
    std::tuple<A...> m_args;
    bool m_limited = false;
    int16_t m_limitCode = 0;
};

template <typename... A> Exchange<NoReply, A...> Send(uint16_t handle, uint16_t word, const A&... args) {
    return {Road::Command, handle, word, NoReply{}, args...};
}

template <typename R, typename... A>
Exchange<R, A...> Query(uint16_t handle, uint16_t word, const R& reply, const A&... args) {
    return {Road::Command, handle, word, reply, args...};
}

template <typename... A> Exchange<NoReply, A...> CommonW(uint16_t handle, uint16_t sub, const A&... args) {
    return {Road::Common, handle, sub, NoReply{}, args...};
}

template <typename R, typename... A>
Exchange<R, A...> CommonR(uint16_t handle, uint16_t sub, const R& reply, const A&... args) {
    return {Road::Common, handle, sub, reply, args...};
}

// Requests whose frame type the network transport does not carry.
inline Exchange<NoReply> Unsupported() {
    return {Road::Unsupported, 0, 0, NoReply{}};
}

// When a row writes its log line.
enum class LogAt : uint8_t { After, AfterOk, Before };

// Runs a row's exchange and writes its line at the row's moment; a refused call writes none. A line
// written before the exchange records the call only: its status reads 0.
template <typename X, typename Line> int16_t Perform(const X& exchange, LogAt at, Line line) {
    ArgBlock block;
    if (const int16_t refusal = exchange.Prepare(block))
        return refusal;
    if (at == LogAt::Before)
        line(int16_t(0));
    const int16_t status = exchange.Transfer(block);
    if (at == LogAt::After || (at == LogAt::AfterOk && status == 0))
        line(status);
    return status;
}

} // namespace vyl::mt

// One export at a given log moment; the line gets the status appended as its last argument.
#define VYL_EXPORT_AT(at, name, params, exchange, ...)                                                       \
    VYL_API int16_t name params {                                                                            \
        using namespace ::vyl::mt;                                                                           \
        return Perform(exchange, at, [&](int16_t s_) { VYL_LOG(__VA_ARGS__, int(s_)); });                    \
    }

// One export: the exchange, then its log line with the status appended.
#define VYL_EXPORT(name, params, exchange, ...)                                                              \
    VYL_EXPORT_AT(LogAt::After, name, params, exchange, __VA_ARGS__)

// As VYL_EXPORT, with the log line written only on success.
#define VYL_EXPORT_LOG_OK(name, params, exchange, ...)                                                       \
    VYL_EXPORT_AT(LogAt::AfterOk, name, params, exchange, __VA_ARGS__)

// As VYL_EXPORT, with the log line written before the exchange.
#define VYL_EXPORT_LOG_FIRST(name, params, exchange, ...)                                                    \
    VYL_EXPORT_AT(LogAt::Before, name, params, exchange, __VA_ARGS__)

// An export that writes no log line.
#define VYL_EXPORT_UNLOGGED(name, params, exchange)                                                          \
    VYL_API int16_t name params {                                                                            \
        using namespace ::vyl::mt;                                                                           \
        return (exchange).Run().status;                                                                      \
    }
