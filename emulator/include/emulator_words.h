// Registration of command-word families. A family lives in one .cpp of the emulator and registers an
// installer with EMU_WORDS; every emulator runs all installers in its constructor. Per-emulator state of
// a family is an extension object, created by the installer and found again by type.
#pragma once

namespace emu {

class CControllerEmulator;
using WordsInstaller = void (*)(CControllerEmulator&);

struct WordsRegistrar {
    explicit WordsRegistrar(WordsInstaller installer);
};

} // namespace emu

#define EMU_WORDS(installer) static ::emu::WordsRegistrar s_emuWords_##installer(installer)
