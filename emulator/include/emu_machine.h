// The machine model behind one emulated controller: its axis, IO and peripheral words act on it, and so
// does anything else of the emulator that simulates the controller. Created on first use, kept for the
// emulator's life.
#pragma once
#include "controller_emulator.h"
#include "machine/machine.h"

#include <cstdint>

namespace emu {

inline kvm::CMachine& Machine(CControllerEmulator& e) {
    return e.Ext<kvm::CMachine>();
}

// Encoder counts are 32-bit counters: an offset added or taken wraps as the hardware's counter does.
inline int32_t CounterAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t CounterSub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

} // namespace emu
