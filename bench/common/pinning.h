// One processor for a measure and its reference. The processors of one machine can differ in speed (by
// half, where a hypervisor hands out unequal ones), so a script and its reference timed on processors
// picked by the scheduler compare processors, not programs.
#pragma once
#include <sched.h>
#include <sys/types.h>

namespace kvbench {

// The processors the calling thread may use.
cpu_set_t Allowed();
// The last of them: where the timed work of a measure and its reference runs.
int WorkProcessor();
cpu_set_t Only(int cpu);
cpu_set_t AllBut(cpu_set_t set, int cpu);
// Sets the calling thread's processors (those of threads and processes it starts later, too).
bool PinSelf(const cpu_set_t& set);
// Sets the processors of every thread of process `pid`, or of one thread.
bool PinProcess(pid_t pid, const cpu_set_t& set);
bool PinThread(pid_t tid, const cpu_set_t& set);
// The thread of process `pid` that has used the most processor time (-1: none found).
pid_t BusiestThread(pid_t pid);

// The calling thread on `set` while it lives, then back where it was.
class CPinnedScope {
public:
    explicit CPinnedScope(const cpu_set_t& set) : m_saved(Allowed()) { PinSelf(set); }
    ~CPinnedScope() { PinSelf(m_saved); }
    CPinnedScope(const CPinnedScope&) = delete;
    CPinnedScope& operator=(const CPinnedScope&) = delete;

private:
    cpu_set_t m_saved;
};

} // namespace kvbench
