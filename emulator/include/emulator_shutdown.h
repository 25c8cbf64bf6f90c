// How a process of emulators ends: their shutdown within a bound, and their disk folders gone on every
// road out.
#pragma once
#include <chrono>
#include <functional>

namespace emu {

// The exit status of a process whose shutdown took longer than its bound.
constexpr int kForcedExit = 3;

// Runs stop() (the emulators' shutdown, which removes their disk folders) on the calling thread. Should
// it take longer than `bound`, the process ends at once with kForcedExit, the disk folders of its
// emulators removed first: a signal to end is never ignored, and no peer's file is left behind.
void EndWithin(std::chrono::milliseconds bound, const std::function<void()>& stop);

// Removes the disk folder of every emulator of this process that still has one.
void RemoveDiskFolders();

} // namespace emu
