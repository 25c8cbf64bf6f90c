// The flat script interface: every export checks its slot, calls one or two operations of the slot's
// toolkit, run-time or project, and returns the status widened to int. No exception leaves an export.
#include "kv_scpt_itf.h"

#include "log.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextCodec>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// Written into every auto-run record that must leave the controller's upload pass word as it is.
constexpr char kFixedPassword[] = "!7{}*~#@416";
constexpr char kTargetName[] = "runTest.bin";
constexpr size_t kMaxNewPassword = 14;
constexpr int kGlobalTextBytes = 32;
constexpr unsigned long kClearErrorPauseMs = 50;

struct Slot {
    CScptToolkit* toolkit = nullptr;
    CScptProject* project = nullptr;
};

Slot g_slots[SCPTITF_SLOTS];

// 0 when the slot can be used, else the result the export returns.
int CheckSlot(uint32_t index) {
    if (index >= SCPTITF_SLOTS)
        return SCPTITF_ERR_INDEX;
    return g_slots[index].toolkit ? 0 : SCPTITF_ERR_SLOT;
}

CScptRunTime* Rt(uint32_t index) {
    return g_slots[index].toolkit->runTime;
}

// Runs an export body; an exception from below becomes the library's own "cannot" status.
template <typename F> int Guard(F body) {
    try {
        return body();
    } catch (...) {
        return SCPTITF_ERR_CONNECT;
    }
}

template <typename F> int OnSlot(uint32_t index, F body) {
    const int r = CheckSlot(index);
    return r != 0 ? r : Guard(body);
}

// The caller holds handle too: no slot may close it when its run-time is freed, also one whose own
// initialisation opened it (the library hands out the same handle for the same controller).
void ShareHandle(uint16_t handle) {
    for (Slot& slot : g_slots)
        if (slot.toolkit && slot.toolkit->runTime)
            slot.toolkit->runTime->KeepHandleOpen(handle);
}

// Steps 2 to 4 of both initialisations: toolkit kept, project renewed, services made again.
int PrepareSlot(uint32_t index) {
    Slot& slot = g_slots[index];
    // A new Init frees the services of the earlier one, run-time first: it closes the controller link it
    // opened and stops a simulation thread, which would otherwise run on unseen.
    if (!slot.toolkit)
        slot.toolkit = new CScptToolkit;
    delete slot.project;
    slot.project = new CScptProject;
    return slot.toolkit->Init();
}

// A C caller names its files as the host does, in the file system's encoding.
QString FromHostPath(const char* path) {
    return path ? QFile::decodeName(path) : QString();
}

TScptConfig AutoRunRecord(uint16_t cfgCode, uint16_t disableDi, const char* runFile, const char* password) {
    TScptConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cfgCode = cfgCode;
    cfg.disableDi = disableDi;
    std::strncpy(cfg.runFile, runFile, sizeof cfg.runFile - 1);
    std::strncpy(cfg.password, password, sizeof cfg.password - 1);
    return cfg;
}

int DownloadToSlot(uint32_t index, const char* path) {
    QString errorText;
    Slot& slot = g_slots[index];
    return slot.project->Download(&errorText, FromHostPath(path), QString::fromLatin1(kTargetName),
                                  slot.toolkit);
}

// Global values travel as C-locale texts: a host program running under a locale with a decimal comma
// (a Qt program on Linux takes its numeric locale from the environment) must still send "1.5000" and read
// "12.5" as twelve and a half.
locale_t CNumericLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c;
}

void FormatGlobalValue(double value, char* text, size_t size) {
    const locale_t c = CNumericLocale();
    const locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
    std::snprintf(text, size, "%.4f", value);
    if (c)
        uselocale(old);
}

double ParseGlobalValue(const char* text) {
    const locale_t c = CNumericLocale();
    return c ? strtod_l(text, nullptr, c) : std::atof(text);
}

// One user variable of any type, as the run-time reads and writes it; zeroed through its widest member.
union UserElement {
    double f64;
    float f32;
    int32_t i32;
    int16_t i16;
};

int ElementSize(int16_t type) {
    static const int sizes[] = {8, 4, 4, 2};
    return type >= 0 && type <= 3 ? sizes[type] : 0;
}

// Truncation toward zero into i32; values outside its range saturate instead of being undefined.
int32_t TruncToI32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

extern "C" {

SCPTITF_API int ScptItf_Init(uint32_t index, int16_t device, int32_t linkMode, int32_t timeoutMs,
                             int32_t retries) {
    if (index >= SCPTITF_SLOTS)
        return SCPTITF_ERR_INDEX;
    return Guard([&] {
        int r = PrepareSlot(index);
        if (r != 0)
            return r;
        r = Rt(index)->Scpt_Init(linkMode, timeoutMs, retries);
        if (r != 0)
            return r;
        return Rt(index)->Scpt_Connect(device) != 0 ? SCPTITF_ERR_CONNECT : 0;
    });
}

SCPTITF_API int ScptItf_InitByHandle(uint32_t index, uint16_t deviceHandle, int32_t linkMode,
                                     int32_t timeoutMs, int32_t retries) {
    if (index >= SCPTITF_SLOTS)
        return SCPTITF_ERR_INDEX;
    return Guard([&] {
        ShareHandle(deviceHandle);
        int r = PrepareSlot(index);
        if (r != 0)
            return r;
        Rt(index)->Scpt_DisableSim(1);
        r = Rt(index)->Scpt_Init(linkMode, timeoutMs, retries);
        if (r != 0)
            return r;
        return Rt(index)->Scpt_ConnectByHandle(deviceHandle) != 0 ? SCPTITF_ERR_CONNECT : 0;
    });
}

SCPTITF_API int ScptItf_CfgAutoRun(uint32_t index, int16_t mode, uint16_t disableDi, int32_t /*reserved*/) {
    return OnSlot(index, [&] {
        TScptConfig cfg = AutoRunRecord(0, disableDi, mode == 1 ? "run" : "", kFixedPassword);
        return int(Rt(index)->Scpt_SetAutoRunParam(&cfg));
    });
}

SCPTITF_API int ScptItf_Download(uint32_t index, const char* path, int16_t autoRun) {
    return OnSlot(index, [&] {
        const int r = DownloadToSlot(index, path);
        if (r != 0)
            return r;
        TScptConfig cfg = AutoRunRecord(0, 15, autoRun > 0 ? "test.bin" : "", kFixedPassword);
        return int(Rt(index)->Scpt_SetAutoRunParam(&cfg));
    });
}

SCPTITF_API int ScptItf_DownloadEx(uint32_t index, const char* path, int16_t autoRun,
                                   const char* newPassword) {
    if (index >= SCPTITF_SLOTS)
        return SCPTITF_ERR_INDEX;
    const size_t pwLength = newPassword ? std::strlen(newPassword) : 0;
    if (pwLength > kMaxNewPassword)
        return SCPTITF_ERR_PASSWORD;
    return OnSlot(index, [&] {
        if (pwLength > 0) {
            TScptConfig cfg = AutoRunRecord(99, 15, autoRun > 0 ? "test.bin" : "", newPassword);
            const int r = Rt(index)->Scpt_SetAutoRunParam(&cfg);
            if (r != 0)
                return r;
        }
        return DownloadToSlot(index, path);
    });
}

SCPTITF_API int ScptItf_GetGlobalNumVarValue(uint32_t index, char* name, double* value) {
    return OnSlot(index, [&] {
        if (!value)
            return SCPTITF_ERR_INDEX; // nowhere to put the value: nothing is asked
        char text[kGlobalTextBytes] = {};
        const int r = Rt(index)->Scpt_GetGlobalVarValue(name, text);
        if (r == 0)
            *value = ParseGlobalValue(text);
        return r;
    });
}

SCPTITF_API int ScptItf_GetStatus(uint32_t index, struct TScptSts* status) {
    return OnSlot(index, [&] {
        if (!status)
            return SCPTITF_ERR_INDEX;
        TScptSts local;
        std::memset(&local, 0, sizeof local);
        const int r = Rt(index)->Scpt_GetSts(&local);
        if (r == 0)
            std::memcpy(status, &local, sizeof local);
        return r;
    });
}

SCPTITF_API int ScptItf_GetTaskSts(uint32_t index, int16_t task, struct TScptTaskSts* status) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_GetTaskRunSts(task, status)); });
}

SCPTITF_API int ScptItf_PauseEx(uint32_t index, int32_t taskMask) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_PauseTaskMask(taskMask)); });
}

SCPTITF_API int ScptItf_ResumeEx(uint32_t index, int32_t taskMask) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_ResumeTaskMask(taskMask)); });
}

SCPTITF_API int ScptItf_RunEx(uint32_t index, int32_t taskMask) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_RunTaskMask(taskMask)); });
}

SCPTITF_API int ScptItf_StopTaskMask(uint32_t index, int32_t taskMask) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_StopTaskMask(taskMask)); });
}

SCPTITF_API int ScptItf_RunControl(uint32_t index, uint32_t command) {
    return OnSlot(index, [&] {
        CScptRunTime* rt = Rt(index);
        switch (command) {
        case SCPTITF_RUN: {
            QString errorText;
            return int(g_slots[index].project->RunMe(&errorText, g_slots[index].toolkit));
        }
        case SCPTITF_STOP:
            return int(rt->Scpt_Stop(1));
        case SCPTITF_PAUSE:
            return int(rt->Scpt_Stop(0));
        case SCPTITF_HOME:
            return int(rt->Scpt_DoExtCommand(10, 0, 0, 0, 0));
        case SCPTITF_ESTOP:
            return int(rt->Scpt_DoExtCommand(20, 0, 0, 0, 0));
        case SCPTITF_RESET:
            return int(rt->Scpt_DoExtCommand(11, 0, 0, 0, 0));
        case SCPTITF_CLEAR_ERROR:
            if (rt->Scpt_DoExtCommand(15, 0, 0, 0, 0) == 0) {
                QThread::msleep(kClearErrorPauseMs);
                rt->Scpt_DoExtCommand(15, 0, 1, 0, 0);
            }
            return 0;
        default:
            return 0;
        }
    });
}

SCPTITF_API int ScptItf_SetGlobalNumVarValue(uint32_t index, char* name, double value) {
    return OnSlot(index, [&] {
        char text[kGlobalTextBytes] = {};
        FormatGlobalValue(value, text, sizeof text);
        return int(Rt(index)->Scpt_SetGlobalVarValue(name, text));
    });
}

SCPTITF_API int ScptItf_UserVarRead(uint32_t index, int16_t type, int16_t varIndex, double* value) {
    return OnSlot(index, [&] {
        if (ElementSize(type) == 0 || !value)
            return SCPTITF_ERR_INDEX;
        UserElement element{};
        const int r = Rt(index)->Scpt_RWUserVar(0, 0, type, varIndex, 1, &element);
        if (r != 0)
            return r;
        switch (type) {
        case SCPTITF_VAR_F64:
            *value = element.f64;
            break;
        case SCPTITF_VAR_F32:
            *value = double(element.f32);
            break;
        case SCPTITF_VAR_I32:
            *value = double(element.i32);
            break;
        default:
            *value = double(element.i16);
            break;
        }
        return 0;
    });
}

SCPTITF_API int ScptItf_UserVarReadEx(uint32_t index, int16_t type, int16_t varIndex, int16_t count,
                                      void* data) {
    return OnSlot(index, [&] { return int(Rt(index)->Scpt_RWUserVar(0, 0, type, varIndex, count, data)); });
}

SCPTITF_API int ScptItf_UserVarWrite(uint32_t index, int16_t type, int16_t varIndex, double value) {
    return OnSlot(index, [&] {
        if (ElementSize(type) == 0)
            return SCPTITF_ERR_INDEX;
        UserElement element{};
        switch (type) {
        case SCPTITF_VAR_F64:
            element.f64 = value;
            break;
        case SCPTITF_VAR_F32:
            element.f32 = float(value);
            break;
        case SCPTITF_VAR_I32:
            element.i32 = TruncToI32(value);
            break;
        default:
            element.i16 = int16_t(uint16_t(uint32_t(TruncToI32(value)) & 0xFFFFu));
            break;
        }
        return int(Rt(index)->Scpt_RWUserVar(0, 1, type, varIndex, 1, &element));
    });
}

SCPTITF_API int ScptItf_UserVarWriteEx(uint32_t index, int16_t type, int16_t varIndex, int16_t count,
                                       const void* data) {
    return OnSlot(index, [&] {
        return int(Rt(index)->Scpt_RWUserVar(0, 1, type, varIndex, count, const_cast<void*>(data)));
    });
}

} // extern "C"
