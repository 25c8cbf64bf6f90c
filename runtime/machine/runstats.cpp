// Run time and timing groups of the run statistics.
#include "machine/runstats.h"

#include <algorithm>

namespace kvm {

namespace {
// Condenses durations into a count, a sum and extremes for each group, and turns them into the
// fixed word array on request. Record feeds the groups, RunStart and RunEnd keep a separate run
// clock, and Words reads both without changing them. Callers supply the times, so no clock is read
// here.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }
} // namespace

void CRunStats::Record(int group, int64_t us) {
    if (group < 1 || group > kGroups)
        return;
    const uint32_t t = Clamp32(uint64_t(std::max<int64_t>(us, 0)));
    TGroup& g = m_groups[size_t(group - 1)];
    // The first timing sets both extremes; otherwise the zero of a fresh group would stay its
    // minimum for good.
    g.max = g.count == 0 ? t : std::max(g.max, t);
    g.min = g.count == 0 ? t : std::min(g.min, t);
    g.sum += t;
    ++g.count;
}

void CRunStats::RunStart(int64_t nowUs) {
    m_running = true;
    m_runStartUs = nowUs;
}

void CRunStats::RunEnd(int64_t nowUs) {
    if (!m_running)
        return;
    m_running = false;
    m_runUs = nowUs - m_runStartUs;
}

void CRunStats::Reset(int64_t nowUs) {
    m_groups = {};
    m_runStartUs = nowUs;
    m_runUs = 0;
}

void CRunStats::Words(int64_t nowUs, uint32_t out[kWords]) const {
    std::fill(out, out + kWords, 0u);
    const int64_t runUs = m_running ? nowUs - m_runStartUs : m_runUs;
    out[0] = Clamp32(uint64_t(std::max<int64_t>(runUs, 0) / 1000));
    for (int i = 0; i < kGroups; ++i) {
        const TGroup& g = m_groups[size_t(i)];
        out[8 + i] = g.max;
        out[12 + i] = g.min;
        out[16 + i] = g.count ? Clamp32(g.sum / g.count) : 0;
        out[20 + i] = Clamp32(g.count);
    }
}

} // namespace kvm
