// Run statistics of the simulated controller: the run time and four timing groups, delivered as the
// 128 words of the statistics reply. Not locked: the machine model holds it under its own lock.
//
// Words: 0 run time in ms; 8..11 largest, 12..15 smallest, 16..19 average time in microseconds of
// groups 1..4; 20..23 number of timings of groups 1..4. Every other word is 0.
#pragma once
#include <array>
#include <cstdint>

namespace kvm {

class CRunStats {
public:
    static constexpr int kGroups = 4;
    static constexpr int kWords = 128;

    void Record(int group, int64_t us); // group 1..4; others are ignored
    void RunStart(int64_t nowUs);
    void RunEnd(int64_t nowUs);
    void Reset(int64_t nowUs); // clears the groups; a running run restarts its clock
    void Words(int64_t nowUs, uint32_t out[kWords]) const;

private:
    struct TGroup {
        uint64_t count = 0;
        uint64_t sum = 0;
        uint32_t max = 0;
        uint32_t min = 0;
    };
    std::array<TGroup, kGroups> m_groups{};
    bool m_running = false;
    int64_t m_runStartUs = 0;
    int64_t m_runUs = 0; // length of the last finished run
};

} // namespace kvm
