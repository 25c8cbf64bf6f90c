// Processor affinity of the benchmarks.
#include "pinning.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvbench {

// Chooses and sets the processors that threads may run on. Allowed reads the calling thread's
// mask, WorkProcessor picks one processor from it, and Only and AllBut build the masks that split
// the timed work from the rest. The Pin functions apply a mask; for another process they go
// through its threads as listed under /proc, since Linux keeps affinity per thread. WorkProcessor
// depends on the current mask, so ask it before narrowing the caller's own.
cpu_set_t Allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        CPU_SET(0, &set);
    return set;
}

int WorkProcessor() {
    const cpu_set_t set = Allowed();
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return 0;
}

cpu_set_t Only(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return set;
}

cpu_set_t AllBut(cpu_set_t set, int cpu) {
    // A set of one processor is returned unchanged, because the kernel refuses an empty mask.
    if (CPU_COUNT(&set) > 1)
        CPU_CLR(cpu, &set);
    return set;
}

bool PinSelf(const cpu_set_t& set) {
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool PinThread(pid_t tid, const cpu_set_t& set) {
    return sched_setaffinity(tid, sizeof set, &set) == 0;
}

namespace {

std::vector<pid_t> Threads(pid_t pid) {
    std::vector<pid_t> tids;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        // The entries "." and ".." convert to 0 and are skipped.
        while (const dirent* e = readdir(d))
            if (const pid_t tid = pid_t(atoi(e->d_name)); tid > 0)
                tids.push_back(tid);
        closedir(d);
    }
    return tids;
}

// User plus system clock ticks of one thread (fields 14 and 15 of its stat line, after the name).
long long ThreadTicks(pid_t pid, pid_t tid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name stands in parentheses and may itself hold spaces or a ')', so counting starts after
    // the last one. Skipping ") " leaves field 3 as the first to read.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = atoll(field.c_str());
        if (i == 15)
            stime = atoll(field.c_str());
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

} // namespace

bool PinProcess(pid_t pid, const cpu_set_t& set) {
    const std::vector<pid_t> tids = Threads(pid);
    // No threads found counts as failure. In the loop PinThread comes before ok, so one failure
    // does not keep the remaining threads from being pinned.
    bool ok = !tids.empty();
    for (const pid_t tid : tids)
        ok = PinThread(tid, set) && ok;
    return ok;
}

pid_t BusiestThread(pid_t pid) {
    pid_t best = -1;
    long long most = -1;
    for (const pid_t tid : Threads(pid)) {
        const long long ticks = ThreadTicks(pid, tid);
        // An unreadable thread gives -1 and never wins; on a tie the first listed stays.
        if (ticks > most) {
            most = ticks;
            best = tid;
        }
    }
    return best;
}

} // namespace kvbench
