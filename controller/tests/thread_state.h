// What the system says of a thread of this process: lets a test wait until a caller sleeps in a lock.
#pragma once
#include <fstream>
#include <string>
#include <sys/types.h>

// True when the thread sleeps in the system (state S), read from its stat line.
inline bool ThreadAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}
