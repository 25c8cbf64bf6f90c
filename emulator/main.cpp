// controller-emulator: runs one emulated controller until SIGINT, SIGTERM or SIGHUP.
// Usage: controller-emulator [--ip 127.0.0.N] [--id TEXT] [--firmware TEXT] | --help | --version
#include "controller_emulator.h"
#include "emulator_shutdown.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Limit on tearing the emulator down at the end of main; past it the process ends with
// emu::kForcedExit instead of 0.
constexpr auto kShutdownBound = std::chrono::milliseconds(900);
const char kUsage[] = "usage: controller-emulator [--ip 127.0.0.N] [--id TEXT] [--firmware TEXT]\n"
                      "       controller-emulator --help | --version\n";

// Returns 2 so that a caller can tell a bad command line from a failed start, which gives 1.
int Usage(const char* why) {
    fprintf(stderr, "controller-emulator: %s\n%s", why, kUsage);
    return 2;
}

int Help() {
    printf("Runs one emulated motion controller on a loopback address until SIGINT, SIGTERM or SIGHUP.\n\n%s\n"
           "  --ip 127.0.0.N    address to answer on (default 127.0.0.2)\n"
           "  --id TEXT         the controller's identifier\n"
           "  --firmware TEXT   the firmware version the controller reports\n"
           "  --help            show this text\n"
           "  --version         show the program's version\n\n"
           "Exit status: 0 after a clean shutdown, %d when the shutdown took too long and was cut short.\n",
           kUsage, emu::kForcedExit);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    emu::EmulatorConfig config;
    // A first pass over every argument lets help and version win wherever they stand, even as a
    // value: "--id --help" prints the help.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return Help();
        if (strcmp(argv[i], "--version") == 0) {
            printf("controller-emulator %s\n", KV_VERSION_TEXT);
            return 0;
        }
    }
    // Options go in pairs, and a repeated one keeps its last value. With "--ip X --id", argc is 4,
    // so at i = 3 no value is left and the usage error follows.
    for (int i = 1; i < argc; i += 2) {
        const std::string opt = argv[i];
        if (i + 1 >= argc)
            return Usage(("option " + opt + " needs a value").c_str());
        if (opt == "--ip")
            config.ip = argv[i + 1];
        else if (opt == "--id")
            config.id = argv[i + 1];
        else if (opt == "--firmware")
            config.version = argv[i + 1];
        else
            return Usage(("unknown option " + opt).c_str());
    }
    // Must come before the emulator is created: a thread started with these signals unblocked
    // could take one by its default action and end the process without the teardown below.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // the emulator's threads inherit the mask

    // Held by pointer so that the teardown can run inside EndWithin, not at scope exit, where
    // nothing would bound it.
    auto emulator = std::make_unique<emu::CControllerEmulator>(config);
    std::string error;
    if (!emulator->Start(&error)) {
        fprintf(stderr, "controller-emulator: cannot listen on %s: %s\n", config.ip.c_str(), error.c_str());
        return 1;
    }
    printf("ready %s id=%s\n", config.ip.c_str(), config.id.c_str());
    // Stdout into a pipe is fully buffered, so without the flush a waiting parent would not see
    // the ready line.
    fflush(stdout);
    int sig = 0;
    // A signal that came during startup is still pending and is taken here at once.
    sigwait(&set, &sig);
    // Shutdown asks a running script to stop and waits for nothing without a bound; should it still take
    // too long, the process ends anyway.
    emu::EndWithin(kShutdownBound, [&emulator] { emulator.reset(); });
    return 0;
}
