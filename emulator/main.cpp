// controller-emulator: runs one emulated controller until SIGINT or SIGTERM.
// Usage: controller-emulator [--ip 127.0.0.N] [--id TEXT] [--version TEXT]
#include "controller_emulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kShutdownBound = std::chrono::milliseconds(900);

int Usage(const char* why) {
    fprintf(
        stderr,
        "controller-emulator: %s\nusage: controller-emulator [--ip 127.0.0.N] [--id TEXT] [--version TEXT]\n",
        why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    emu::EmulatorConfig config;
    for (int i = 1; i < argc; i += 2) {
        const std::string opt = argv[i];
        if (i + 1 >= argc)
            return Usage(("option " + opt + " needs a value").c_str());
        if (opt == "--ip")
            config.ip = argv[i + 1];
        else if (opt == "--id")
            config.id = argv[i + 1];
        else if (opt == "--version")
            config.version = argv[i + 1];
        else
            return Usage(("unknown option " + opt).c_str());
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // the emulator's thread inherits the mask

    emu::CControllerEmulator emulator(config);
    std::string error;
    if (!emulator.Start(&error)) {
        fprintf(stderr, "controller-emulator: cannot listen on %s: %s\n", config.ip.c_str(), error.c_str());
        return 1;
    }
    printf("ready %s id=%s\n", config.ip.c_str(), config.id.c_str());
    fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    // Shutdown asks a running script to stop and waits for nothing without a bound; should it still take
    // too long, the process ends anyway: a signal to end is never ignored.
    std::thread([] {
        std::this_thread::sleep_for(kShutdownBound);
        fputs("controller-emulator: shutdown took too long, ending now\n", stderr);
        _exit(0);
    }).detach();
    emulator.Stop();
    return 0;
}
