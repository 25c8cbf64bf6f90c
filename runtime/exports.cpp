// The three flat exports over the process-wide run-time. Its disk is the folder "SmDisk" of the user's data
// folder of the suite. The auto-run record is honoured at start only when KV_SIM_AUTORUN=1, so that a record
// left on the disk does not start a script in every program that loads the library. No exception leaves
// an export: a failure inside becomes a status.
#include "include/kv_scpt_runtime.h"

#include "core/packethost.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_DATA_HOME/korvane/SmDisk, with the XDG default below the home folder: the same folder the script
// project library gives its simulated controller, and never a folder beside the calling program, which
// may well be read-only.
std::string UserDiskFolder() {
    const char* data = getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
        }
        base = std::string(home) + "/.local/share";
    }
    const std::string disk = base + "/korvane/SmDisk";
    // The disk creates its own folder; the folders above it may be missing on a fresh account.
    for (size_t at = disk.find('/', 1); at != std::string::npos; at = disk.find('/', at + 1))
        mkdir(disk.substr(0, at).c_str(), 0700);
    return disk;
}

// The instance is never destroyed: a link's thread steps it for as long as the process lives, also while
// the process runs its exit handlers.
kvrt::CPacketHost* Instance() {
    static std::once_flag once;
    static kvrt::CPacketHost* instance = nullptr;
    std::call_once(once, [] {
        kvrt::TRuntimeOptions options;
        options.diskRoot = UserDiskFolder();
        const char* autoRun = getenv("KV_SIM_AUTORUN");
        options.autoRun = autoRun && std::string(autoRun) == "1";
        instance = new kvrt::CPacketHost(options);
    });
    return instance;
}

constexpr short kInternalFault = -1;

} // namespace

extern "C" short Scpt_Rt_Main(void) {
    try {
        return Instance()->Main();
    } catch (...) {
        return kInternalFault;
    }
}

extern "C" short Scpt_Rt_ReadProc(unsigned char* request, short length, unsigned char* reply,
                                  unsigned short* replyLength) {
    try {
        int cap = replyLength && *replyLength ? *replyLength : kvpkt::kPacketSize;
        int written = 0;
        const short st = Instance()->ReadProc(request, length, reply, cap, &written);
        if (replyLength)
            *replyLength = static_cast<unsigned short>(written);
        return st;
    } catch (...) {
        return kInternalFault;
    }
}

extern "C" short Scpt_Rt_WriteProc(unsigned char* request, short length) {
    try {
        return Instance()->WriteProc(request, length);
    } catch (...) {
        return kInternalFault;
    }
}
