// The bounded end of a process of emulators (see emulator_shutdown.h).
#include "emulator_shutdown.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace emu {

// Runs stop on the caller's thread while a watcher thread ends the whole process if bound passes
// first.
void EndWithin(std::chrono::milliseconds bound, const std::function<void()>& stop) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate catches a stop that finished before this wait began, whose notify found no
        // waiter.
        if (changed.wait_for(lock, bound, [&] { return done; }))
            return;
        fputs("controller-emulator: shutdown took too long, ending now\n", stderr);
        // _exit runs no destructors or exit handlers, so the disk folders must go first.
        RemoveDiskFolders();
        _exit(kForcedExit);
    });
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    watch.join();
}

} // namespace emu
