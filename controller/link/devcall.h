// Declarative rows for the device and system calls. A row says which command word an export sends, how
// it packs its arguments, what it reads back, which count it refuses with which code, and which log
// line it writes at which moment; DevCall runs a row against the arguments of one call.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vyl {

// One argument of an export call, in call order (the device handle is not counted): a number or a
// buffer. Numbers keep their sign, so a negative i16 count stays negative.
struct CallArg {
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    constexpr CallArg(T v) : num(int64_t(v)) {}
    constexpr CallArg(const void* p) : ptr(const_cast<void*>(p)) {}
    int64_t num = 0;
    void* ptr = nullptr;
};

enum class FieldKind : uint8_t { None, U8, U16, U32, Bytes };

// One packed field. Numbers come from a call argument; Bytes come from the buffer of a call argument,
// either a fixed count or the count held by another call argument.
struct Field {
    FieldKind kind = FieldKind::None;
    int8_t arg = -1;
    int16_t size = 0;
    int8_t sizeArg = -1;
};

constexpr Field U8(int arg) { return {FieldKind::U8, int8_t(arg), 1, -1}; }
constexpr Field U16(int arg) { return {FieldKind::U16, int8_t(arg), 2, -1}; }
constexpr Field U32(int arg) { return {FieldKind::U32, int8_t(arg), 4, -1}; }
constexpr Field Bytes(int arg, int size) { return {FieldKind::Bytes, int8_t(arg), int16_t(size), -1}; }
constexpr Field BytesN(int arg, int sizeArg) { return {FieldKind::Bytes, int8_t(arg), 0, int8_t(sizeArg)}; }

enum class LogWhen : uint8_t { Never, Before, After };
enum class LogSrcKind : uint8_t { Dev, Arg, Text16, OutU32, OutU8, Result };

// Where one value of a log line comes from.
struct LogSrc {
    LogSrcKind kind = LogSrcKind::Result;
    int8_t arg = -1;
    int8_t index = 0;
};

constexpr LogSrc kLogDev{LogSrcKind::Dev, -1, 0};
constexpr LogSrc kLogResult{LogSrcKind::Result, -1, 0};
constexpr LogSrc LogArg(int arg) { return {LogSrcKind::Arg, int8_t(arg), 0}; }
constexpr LogSrc LogText16(int arg) { return {LogSrcKind::Text16, int8_t(arg), 0}; } // at most 16 bytes
constexpr LogSrc LogOutU32(int arg) { return {LogSrcKind::OutU32, int8_t(arg), 0}; } // the u32 read back
constexpr LogSrc LogOutU8(int arg, int i) { return {LogSrcKind::OutU8, int8_t(arg), int8_t(i)}; }

constexpr int kRowArgs = 4;
constexpr int kRowReplies = 2;
constexpr int kRowLogValues = 10;

struct DevCallRow {
    uint16_t word = 0;
    bool deviceHandle = true; // true: the device number goes out as dev << 8; false: the handle as given
    Field args[kRowArgs] = {};
    // A single Bytes field hands the caller's buffer to the transfer (zeroed when it fails); number
    // fields are read into a local buffer and unpacked into the caller's pointers only on result 0.
    Field reply[kRowReplies] = {};
    int8_t limitArg = -1; // refused before anything is sent when outside [limitLo, limitHi]
    int32_t limitLo = 0;
    int32_t limitHi = 0;
    int16_t limitCode = 0;
    LogWhen when = LogWhen::Never;
    const char* format = "";
    LogSrc log[kRowLogValues] = {};
    uint8_t logCount = 0;

    template <typename... F> constexpr DevCallRow Sends(F... fields) const {
        static_assert(sizeof...(F) <= kRowArgs, "too many argument fields");
        DevCallRow r = *this;
        const Field list[sizeof...(F) + 1] = {fields...};
        for (unsigned i = 0; i < sizeof...(F); ++i)
            r.args[i] = list[i];
        return r;
    }
    template <typename... F> constexpr DevCallRow Reads(F... fields) const {
        static_assert(sizeof...(F) <= kRowReplies, "too many reply fields");
        DevCallRow r = *this;
        const Field list[sizeof...(F) + 1] = {fields...};
        for (unsigned i = 0; i < sizeof...(F); ++i)
            r.reply[i] = list[i];
        return r;
    }
    constexpr DevCallRow Limit(int arg, int32_t lo, int32_t hi, int16_t code) const {
        DevCallRow r = *this;
        r.limitArg = int8_t(arg);
        r.limitLo = lo;
        r.limitHi = hi;
        r.limitCode = code;
        return r;
    }
    constexpr DevCallRow HandleAsGiven() const {
        DevCallRow r = *this;
        r.deviceHandle = false;
        return r;
    }
    template <typename... S> constexpr DevCallRow LogAfter(const char* fmt, S... values) const {
        return Logs(LogWhen::After, fmt, values...);
    }
    // A line written before the transfer records the call only: its result is written as 0.
    template <typename... S> constexpr DevCallRow LogBefore(const char* fmt, S... values) const {
        return Logs(LogWhen::Before, fmt, values...);
    }

    // True when every conversion of the format takes one value of the right kind: "%s" a text, the
    // integer conversions a number. printf's own check cannot see through the table, so every row is
    // checked when it is built, at compile time.
    constexpr bool LogFormatMatches() const {
        if (when == LogWhen::Never)
            return logCount == 0;
        int used = 0;
        for (const char* p = format; *p; ++p) {
            if (*p != '%')
                continue;
            ++p;
            if (*p == '%')
                continue;
            while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '.' || (*p >= '0' && *p <= '9'))
                ++p;
            const bool text = *p == 's';
            const bool number = *p == 'd' || *p == 'i' || *p == 'u' || *p == 'x' || *p == 'X';
            if ((!text && !number) || used >= logCount)
                return false;
            if (text != (log[used].kind == LogSrcKind::Text16))
                return false;
            ++used;
        }
        return used == logCount;
    }

private:
    template <typename... S> constexpr DevCallRow Logs(LogWhen w, const char* fmt, S... values) const {
        static_assert(sizeof...(S) <= kRowLogValues, "too many log values");
        DevCallRow r = *this;
        r.when = w;
        r.format = fmt;
        const LogSrc list[sizeof...(S) + 1] = {values...};
        for (unsigned i = 0; i < sizeof...(S); ++i)
            r.log[i] = list[i];
        r.logCount = uint8_t(sizeof...(S));
        if (!r.LogFormatMatches())
            throw "log format and log values of a row disagree"; // stops the build for a constexpr row
        return r;
    }
};

constexpr DevCallRow Cmd(uint16_t word) {
    DevCallRow r;
    r.word = word;
    return r;
}

// Runs one row: limit check, packing, the command primitive, log line, unpacking. Returns the result
// of the call as its export returns it.
int16_t DevCall(const DevCallRow& row, uint16_t handle, std::initializer_list<CallArg> args);

} // namespace vyl
