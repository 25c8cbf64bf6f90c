// Time base of the machine model: every motion, delay and statistic reads one clock, which tests replace
// by a manual one so that moves can be checked at exact instants.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace kvm {

class CMachineClock {
public:
    virtual ~CMachineClock() = default;
    virtual int64_t NowUs() const = 0; // microseconds on a monotonic scale
};

// The steady clock of the process.
class CSteadyClock : public CMachineClock {
public:
    int64_t NowUs() const override;
};

// A clock that moves only when told; thread-safe.
class CManualClock : public CMachineClock {
public:
    explicit CManualClock(int64_t startUs = 0) : m_now(startUs) {}
    int64_t NowUs() const override { return m_now.load(); }
    void Advance(int64_t us) { m_now.fetch_add(us); }
    void Set(int64_t us) { m_now.store(us); }

private:
    std::atomic<int64_t> m_now;
};

std::shared_ptr<CMachineClock> SteadyClock();

} // namespace kvm
