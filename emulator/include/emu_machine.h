// The machine model behind one emulated controller: its axis, IO and peripheral words act on it, and so
// does anything else of the emulator that simulates the controller. Created on first use, kept for the
// emulator's life.
#pragma once
#include "controller_emulator.h"
#include "machine/machine.h"

namespace emu {

inline kvm::CMachine& Machine(CControllerEmulator& e) {
    return e.Ext<kvm::CMachine>();
}

} // namespace emu
