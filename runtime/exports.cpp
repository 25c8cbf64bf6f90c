// The three flat exports over the process-wide run-time. Its disk is the folder "SmDisk" beside the
// running program. The auto-run record is honoured at start only when KV_SIM_AUTORUN=1, so that a record
// left on the disk does not start a script in every program that loads the library. No exception leaves
// an export: a failure inside becomes a status.
#include "include/kv_scpt_runtime.h"

#include "core/scptruntime.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string p(path, size_t(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

// The instance is never destroyed: a link's thread steps it for as long as the process lives, also while
// the process runs its exit handlers.
kvrt::CScptRuntime* Instance() {
    static std::once_flag once;
    static kvrt::CScptRuntime* instance = nullptr;
    std::call_once(once, [] {
        kvrt::TRuntimeOptions options;
        options.diskRoot = ProgramFolder() + "/SmDisk";
        const char* autoRun = getenv("KV_SIM_AUTORUN");
        options.autoRun = autoRun && std::string(autoRun) == "1";
        instance = new kvrt::CScptRuntime(options);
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
