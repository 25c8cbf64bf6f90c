// Registration of command-word families. A family lives in one .cpp of the emulator and registers an
// installer with EMU_WORDS; every emulator runs all installers in its constructor. Per-emulator state of
// a family is an extension object, created by the installer and found again by type.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// The most reply data one frame carries (the link's frame payload, less the status): no word builds a
// larger reply, whatever length its request asks for.
constexpr size_t kMaxReplyData = 1493;
// A word that would keep something beyond its store's fixed bound (keys, table or image size) is
// refused with this status and keeps nothing.
constexpr int16_t kStatusNoRoom = 120;

class CControllerEmulator;
using WordsInstaller = void (*)(CControllerEmulator&);

struct WordsRegistrar {
    explicit WordsRegistrar(WordsInstaller installer);
};

} // namespace emu

#define EMU_WORDS(installer) static ::emu::WordsRegistrar s_emuWords_##installer(installer)
