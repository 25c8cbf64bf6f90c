// The values of the globals that hosts read while a script runs, as the engine's last holder left them.
//
// A read that finds the engine busy would otherwise have to interrupt the script, which costs far more
// than the read. A value kept here stands for a read made when it was kept: it is handed out only while
// the script has made no library call and printed nothing since (CScriptEngine::Effects), so nothing a
// host can observe has moved on, and the answer is the one it would get had the script been paused there.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kvrt {

class CScriptEngine;

class CGlobalMirror {
public:
    static constexpr size_t kNames = 16; // names kept; a further one replaces the oldest
    static constexpr size_t kText = 32;  // a global read's reply: the value text, zero-padded

    // With the engine held: the value of every kept name while a script runs, stamped with the engine's
    // effect count; otherwise nothing is handed out until the next refresh.
    void Refresh(CScriptEngine& engine, bool running);
    // With the engine held: keep `name` from the next refresh on (a host read it while a script ran).
    void Keep(std::string_view name);
    // From any thread: the reply of a read of `name` (status into *st, kText bytes of text into `text`),
    // when it is kept and the script has had no effect since the last refresh.
    bool Read(std::string_view name, uint64_t effects, int16_t* st, uint8_t* text) const;

private:
    struct TValue {
        int16_t st = 0;
        std::array<char, kText> text{};
    };

    // With the engine held: the values of the next refresh, one per kept name. Swapped with m_values, so a
    // refresh allocates nothing once both have their size.
    std::vector<TValue> m_fresh;
    size_t m_oldest = 0;
    mutable std::mutex m_mutex; // what follows; written only with the engine held as well
    std::vector<std::string> m_names;
    std::vector<TValue> m_values; // one per name while m_valid
    uint64_t m_stamp = 0;
    bool m_valid = false;
};

} // namespace kvrt
