// Packet dispatch of the script run-time, the status record and the controller's settings.
#include "core/packethost.h"

#include "core/filetransfer.h"
#include "core/scriptengine.h"
#include "machine/machine.h"
#include "machine/virtualdisk.h"
#include "platform/spin.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvrt {

using namespace kvpkt;

namespace {

constexpr const char* kSettingsFile = ".runtime-settings";
constexpr size_t kMaxCompileBytes = CScriptEngine::kMaxScriptBytes;
constexpr auto kStepLockWait = std::chrono::milliseconds(2); // Main gives way to a long packet call
constexpr int kStopWaitMs = 10; // a stop waits this long for a busy engine, then ends the run later
// A packet waits this long for the engine, then answers busy: well within a sender's time-out, and long
// past a slice (which gives way at once); a library call that cannot pause keeps the engine longer.
constexpr int kPacketWaitMs = 500;
constexpr uint16_t kExtReset = 11;
constexpr uint16_t kExtEStop = 20;

// The engine's lock for a packet call: a slice that gives way hands the engine over within tens of
// microseconds and most packet calls keep it for a few, so it is spun for a bounded count first, then
// waited for until `wait` is over. No caller waits without a bound.
std::unique_lock<std::timed_mutex> TakeLock(std::timed_mutex& m, std::chrono::microseconds wait) {
    if (platform::SpinTake(m))
        return std::unique_lock<std::timed_mutex>(m, std::adopt_lock);
    return std::unique_lock<std::timed_mutex>(m, std::max(wait, std::chrono::microseconds(0)));
}

bool EndsWithBin(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
}

} // namespace

CPacketHost::CPacketHost(TRuntimeOptions options) : m_options(std::move(options)) {
    m_machine = m_options.machine ? m_options.machine : std::make_shared<kvm::CMachine>();
    m_disk = std::make_unique<kvm::CVirtualDisk>(m_options.diskRoot);
    m_engine = std::make_unique<CScriptEngine>(*m_machine);
    m_files = std::make_unique<CFileTransfer>(*m_disk);
    LoadSettings();
    Publish();
}

CPacketHost::~CPacketHost() = default;

int16_t CPacketHost::Main() {
    try {
        if (m_engine->PacketsWaiting())
            return 0; // a packet call is about to take the engine
        // The stepping thread sleeps while a packet call holds the engine: it spins for nothing, since a
        // packet call keeps the engine longer than a hand-over takes.
        const std::unique_lock<std::timed_mutex> lock(m_mutex, kStepLockWait);
        if (!lock.owns_lock())
            return 0; // a long packet call: this step is skipped
        if (m_engine->StopRequested())
            m_engine->Stop();
        if (!m_autoRunChecked && m_options.autoRun)
            AutoRun();
        m_engine->Step(m_options.sliceUs);
        m_workLeft.store(m_engine->WorkLeft(), std::memory_order_release);
        m_machine->Sync();
        Publish();
        return 0;
    } catch (...) {
        m_workLeft.store(false, std::memory_order_release);
        return kRtFault;
    }
}

void CPacketHost::RequestStop() {
    m_closing.store(true);
    m_engine->RequestStop();
}

int16_t CPacketHost::RunSts() {
    try {
        return Published().runSts;
    } catch (...) {
        return kRtFault;
    }
}

int16_t CPacketHost::ReadProc(const uint8_t* req, int len, uint8_t* reply, int cap, int* replyLen) {
    *replyLen = 0;
    if (!reply || cap < 2)
        return kRtLength;
    int16_t st = kRtOk;
    try {
        TRequest r;
        st = ParseRequest(req, len, &r);
        if (st == kParseOk)
            st = Route(r, reply, cap, replyLen);
        else if (st == kParseUnknown)
            st = kRtNotSupported;
    } catch (const std::bad_alloc&) {
        st = kRtMemory;
        *replyLen = 0;
    } catch (...) {
        st = kRtFault;
        *replyLen = 0;
    }
    PutStatus(reply, st);
    if (*replyLen < 2)
        *replyLen = 2;
    return st;
}

int16_t CPacketHost::WriteProc(const uint8_t* req, int len) {
    try {
        TRequest r;
        const int16_t st = ParseRequest(req, len, &r);
        if (st != kParseOk)
            return st == kParseUnknown ? int16_t(kRtNotSupported) : st;
        if (r.cls == kClsStatus)
            return kRtOk; // a status sent as a write must not use up a waiting message
        // Packets that answer with data are read packets; as a write their reply is dropped.
        uint8_t scratch[kPacketSize + 8];
        int unused = 0;
        return Route(r, scratch, int(sizeof scratch), &unused);
    } catch (const std::bad_alloc&) {
        return kRtMemory;
    } catch (...) {
        return kRtFault;
    }
}

// ---- holding the engine ----------------------------------------------------------------------------------

CPacketHost::ENeed CPacketHost::NeedOf(const TRequest& r) {
    switch (r.cls) {
    case kClsStatus:
        return ENeed::Status;
    case kClsUserVar:
    case kClsModbus:
    case kClsStats:
        return ENeed::Machine;
    case kClsRunCtrl:
        return r.sub == kSubStop ? ENeed::Stop : ENeed::Engine;
    case kClsExtCmd:
        return r.cmd == kExtReset || r.cmd == kExtEStop ? ENeed::Stop : ENeed::Engine;
    default:
        return ENeed::Engine;
    }
}

std::unique_lock<std::timed_mutex> CPacketHost::HoldEngine(int waitMs) {
    m_engine->RequestYield(true);
    auto lock = TakeLock(m_mutex, std::chrono::milliseconds(waitMs));
    m_engine->RequestYield(false);
    if (lock.owns_lock()) {
        m_engine->RecoverIfBroken();
        StopIfRequested();
    }
    return lock;
}

void CPacketHost::StopIfRequested() {
    if (m_engine->StopRequested())
        m_engine->Stop();
}

int16_t CPacketHost::Route(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    switch (NeedOf(r)) {
    case ENeed::Status: // what the engine's last holder published, the machine as it is now
        return FillStatus(reply, cap, replyLen);
    case ENeed::Machine:
        return MachineCommand(r, reply, cap, replyLen);
    case ENeed::Stop:
        return StopCommand(r, reply, cap, replyLen);
    case ENeed::Engine:
        break;
    }
    if (r.cls == kClsRunCtrl && r.sub == kSubGetGlobal)
        return GlobalRead(r, reply, cap, replyLen);
    if (r.cls == kClsCompile)
        return CompileOrLoad(r);
    // A run's start compiles the program, so it takes the compile's turn: no run starts the program that a
    // load under way replaces.
    const bool runStart = TurnOf(r) == ECompiling::Run;
    if (runStart && !EnterTurn(ECompiling::Run))
        return kRtBusy;
    const TTurnRelease runTurn{runStart ? &m_compiling : nullptr};
    auto hold = HoldEngine(kPacketWaitMs);
    if (!hold.owns_lock())
        return kRtBusy;
    const int16_t st = Dispatch(r, reply, cap, replyLen);
    Publish();
    return st;
}

int16_t CPacketHost::GlobalRead(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    std::unique_lock<std::timed_mutex> hold(m_mutex, std::try_to_lock);
    if (hold.owns_lock()) {
        m_engine->RecoverIfBroken();
        StopIfRequested();
    } else {
        int16_t st = kRtOk;
        if (cap >= 2 + int(CGlobalMirror::kText) &&
            m_mirror.Read(r.text, m_engine->Effects(), &st, reply + 2)) {
            *replyLen = 2 + int(CGlobalMirror::kText);
            return st;
        }
        hold = HoldEngine(kPacketWaitMs);
        if (!hold.owns_lock())
            return kRtBusy;
    }
    const int16_t st = Dispatch(r, reply, cap, replyLen);
    if (st == kRtOk && m_engine->RunSts() == 2) // also a read that fell between two slices
        m_mirror.Keep(r.text);
    Publish();
    return st;
}

// A stop that finds the engine inside a long library call does not wait for it: the machine stops now,
// the run ends at the script's next chance, and the status shows it ended from now on.
int16_t CPacketHost::StopCommand(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    {
        auto hold = HoldEngine(kStopWaitMs);
        if (hold.owns_lock()) {
            const int16_t st = Dispatch(r, reply, cap, replyLen);
            Publish();
            return st;
        }
    }
    m_engine->RequestStop();
    if (r.cls == kClsExtCmd && r.cmd == kExtReset)
        m_machine->Reset();
    else if (r.cls == kClsExtCmd)
        m_machine->EStopAll();
    else
        m_machine->StopAll();
    return kRtOk;
}

int16_t CPacketHost::MachineCommand(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    if (r.cls == kClsUserVar)
        return UserVar(r, reply, cap, replyLen);
    if (r.cls == kClsModbus)
        return Modbus(r, reply, cap, replyLen);
    if (cap < 2 + 4 * kvm::CRunStats::kWords)
        return kRtLength;
    uint32_t words[kvm::CRunStats::kWords];
    m_machine->StatsWords(words, r.reset);
    for (int i = 0; i < kvm::CRunStats::kWords; ++i)
        PutU32(reply + 2 + 4 * i, words[i]);
    *replyLen = 2 + 4 * kvm::CRunStats::kWords;
    return kRtOk;
}

void CPacketHost::Publish() {
    TPublished p;
    p.runSts = m_engine->RunSts();
    p.errCode = m_engine->ErrCode();
    p.curLine = m_engine->CurLine();
    p.errLine = m_engine->ErrLine();
    p.watch = m_engine->WatchText(sizeof(TScptSts::text) - 2);
    m_mirror.Refresh(*m_engine, p.runSts == 2);
    std::lock_guard<std::mutex> lock(m_pubMutex);
    m_published = std::move(p);
}

CPacketHost::TPublished CPacketHost::Published() {
    std::lock_guard<std::mutex> lock(m_pubMutex);
    TPublished p = m_published;
    if (m_engine->StopRequested() && (p.runSts == 2 || p.runSts == 4))
        p.runSts = 3; // stopped: the script unwinds at its next chance
    return p;
}

// The packets that need the engine (the others are routed before).
int16_t CPacketHost::Dispatch(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    switch (r.cls) {
    case kClsShell:
        return m_engine->Shell(r.text);
    case kClsExtCmd:
        return ExtCommand(r);
    case kClsRunCtrl:
        return RunControl(r, reply, cap, replyLen);
    case kClsDownload:
    case kClsUpload:
    case kClsDir:
    case kClsDelete:
        return FileCommand(r, reply, cap, replyLen);
    case kClsAutoRun:
        return AutoRunRecord(r.config);
    case kClsPassword:
        if (r.text.size() > size_t(kMaxPassword))
            return kRtPassword;
        m_givenPass = r.text;
        return kRtOk;
    default:
        return kRtNotSupported;
    }
}

// ---- run control -----------------------------------------------------------------------------------------

int16_t CPacketHost::RunControl(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    CScriptEngine& e = *m_engine;
    CDebugger& dbg = e.Debugger();
    switch (r.sub) {
    case kSubRun:
        return e.Run(false);
    case kSubStop:
        return e.Stop();
    case kSubPause:
        return e.Pause();
    case kSubDebugRun:
        return e.Run(true);
    case kSubStepInto:
        return e.StepInto();
    case kSubStepOver:
        return e.StepOver();
    case kSubSetBp:
    case kSubRemoveBp:
        if (r.p1 < 0 || r.p1 >= CDebugger::kMaxBpLine)
            return kRtLength;
        if (r.sub == kSubSetBp)
            dbg.SetBp(r.p1 + 1);
        else
            dbg.RemoveBp(r.p1 + 1);
        e.DebuggerChanged();
        return kRtOk;
    case kSubDisableBps:
    case kSubEnableBps:
        dbg.EnableBps(r.sub == kSubEnableBps);
        e.DebuggerChanged();
        return kRtOk;
    case kSubClearBps:
        dbg.ClearBps();
        e.DebuggerChanged();
        return kRtOk;
    case kSubWatchList:
        dbg.SetWatchList(r.text);
        return kRtOk;
    case kSubTakeTaskCfg:
        return e.TakeTaskConfig();
    case kSubTakeMcCfg:
        return e.TakeMcConfig();
    case kSubSetGlobal:
        return e.SetGlobal(r.text, r.value);
    case kSubDebugMode:
        return e.SetDebugMode(r.p1 != 0);
    case kSubCondBp: {
        const int16_t st = dbg.SetCondition(r.text, r.op, r.number);
        e.DebuggerChanged();
        return st;
    }
    case kSubGetGlobal: {
        if (cap < 2 + 32)
            return kRtLength;
        std::string text;
        const int16_t st = e.GetGlobal(r.text, &text);
        memset(reply + 2, 0, 32);
        memcpy(reply + 2, text.data(), std::min<size_t>(text.size(), 31));
        *replyLen = 2 + 32;
        return st;
    }
    case kSubTaskSts: {
        if (cap < 2 + int(sizeof(TScptTaskSts)))
            return kRtLength;
        if (r.task < 1 || r.task > kCyclicTask)
            return kRtNoTask;
        const TScptTaskSts s = e.TaskStatus(r.task);
        memcpy(reply + 2, &s, sizeof s);
        *replyLen = 2 + int(sizeof s);
        return kRtOk;
    }
    case kSubRunMask:
        return e.RunMask(r.mask);
    case kSubPauseMask:
        return e.PauseMask(r.mask, true);
    case kSubResumeMask:
        return e.PauseMask(r.mask, false);
    case kSubStopMask:
        return e.StopMask(r.mask);
    default:
        return kRtNotSupported;
    }
}

// ---- files, compile and load ----------------------------------------------------------------------------

int16_t CPacketHost::FileCommand(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    CFileTransfer& f = *m_files;
    switch (r.cls) {
    case kClsDownload:
        if (r.phase == kPhaseStart)
            return f.DownloadStart(r.text);
        if (r.phase == kPhaseData)
            return f.DownloadData(r.data, r.dataLen);
        return f.DownloadEnd();
    case kClsUpload:
        if (r.phase == kPhaseStart)
            return f.UploadStart(r.text, UploadAllowed(std::string(r.text)));
        if (r.phase == kPhaseData)
            return f.UploadBlock(r.variant, reply, cap, replyLen);
        f.UploadAbort();
        return kRtOk;
    case kClsDir:
        if (r.phase == kPhaseStart)
            return f.DirStart(r.text);
        if (r.phase == kPhaseData)
            return f.DirBlock(r.variant, reply, cap, replyLen);
        return kRtOk;
    default:
        return f.Delete(r.text);
    }
}

// Script files on the controller's disk are read back only with the stored pass word, when one is set.
// The file is judged by the path the disk resolves the name to ("prog.bin/", "x/../prog.bin" and
// "prog.bin\" are prog.bin). A pass word given serves the one upload that follows it, not every later
// upload of any sender.
bool CPacketHost::UploadAllowed(const std::string& name) {
    std::string given;
    given.swap(m_givenPass);
    const std::string stored(m_config.password, strnlen(m_config.password, sizeof m_config.password));
    return !Protected(name) || given == stored;
}

bool CPacketHost::Protected(const std::string& name) const {
    if (strnlen(m_config.password, sizeof m_config.password) == 0)
        return false;
    std::string path;
    if (m_disk->Resolve(name, &path) != 0)
        return EndsWithBin(name); // not a file of the disk: the upload fails anyway
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        free(real);
    }
    return EndsWithBin(path) || EndsWithBin(name);
}

bool CPacketHost::ReadBackProtected(const std::string& name) {
    try {
        const auto lock = TakeLock(m_mutex, std::chrono::milliseconds(kPacketWaitMs));
        return !lock.owns_lock() || Protected(name);
    } catch (...) {
        return true;
    }
}

CPacketHost::ECompiling CPacketHost::TurnOf(const TRequest& r) {
    if (r.cls == kClsCompile)
        return r.longForm ? ECompiling::Load : ECompiling::Check;
    if (r.cls == kClsRunCtrl && (r.sub == kSubRun || r.sub == kSubDebugRun || r.sub == kSubRunMask))
        return ECompiling::Run;
    return ECompiling::None;
}

bool CPacketHost::TakeCompileTurn(ECompiling kind) {
    ECompiling none = ECompiling::None;
    return !m_closing.load() && m_compiling.compare_exchange_strong(none, kind);
}

int16_t CPacketHost::ClaimCompile(const uint8_t* req, int len) {
    try {
        TRequest r;
        if (ParseRequest(req, len, &r) != kParseOk || TurnOf(r) == ECompiling::None)
            return kRtFault;
        if (!TakeCompileTurn(TurnOf(r)))
            return kRtBusy;
        m_claimed.store(true);
        return kRtOk;
    } catch (...) {
        return kRtFault;
    }
}

// A compile or a load: the script is read with the engine held, compiled without it (a big script takes
// seconds, which no other packet waits for), and the outcome recorded, or the program replaced, with the
// engine held again. The compile's text and state are let go of without the engine too.
int16_t CPacketHost::CompileOrLoad(const TRequest& r) {
    if (!EnterTurn(TurnOf(r)))
        return kRtBusy;
    const TTurnRelease underWay{&m_compiling};
    std::string text;
    {
        const auto hold = HoldEngine(kPacketWaitMs);
        if (!hold.owns_lock())
            return kRtBusy;
        const int16_t st = ReadForCompile(r, &text);
        Publish();
        if (st)
            return st;
    }
    std::string program;
    TCompileResult c = CScriptEngine::Compile(text, r.longForm ? &program : nullptr, &m_closing);
    std::string().swap(text);
    if (m_closing.load())
        return kRtBusy; // ended by the shutdown: nothing was checked
    const auto hold = HoldEngine(kPacketWaitMs);
    if (!hold.owns_lock())
        return kRtBusy;
    const int16_t st = Compiled(r, c, std::move(program));
    Publish();
    return st;
}

// The script a compile names (a PC path, or a file of the disk when compileFromHost is off), or the disk
// file a load names. Whatever goes wrong with the file, the status says so and the message names no path
// of the host.
int16_t CPacketHost::ReadForCompile(const TRequest& r, std::string* text) {
    if (r.longForm) {
        const int16_t st = m_files->ReadScript(r.text, text);
        if (st)
            m_engine->ReportCompileError({st, 0, "cannot open script file " + std::string(r.text)});
        return st;
    }
    const std::string name(r.text);
    if (name.empty() || name.size() > 255)
        return name.empty() ? int16_t(kRtBinOpen) : int16_t(kRtPathLong);
    const int16_t st =
        m_options.compileFromHost ? ReadHostScript(name, text) : m_files->ReadScript(name, text);
    if (st == kRtBadScript)
        m_engine->ReportCompileError(
            {st, 0, "script larger than " + std::to_string(kMaxCompileBytes) + " bytes"});
    else if (st)
        m_engine->ReportCompileError({st, 0, "cannot read the script file"});
    return st;
}

// A compile only checks; a load that compiled replaces the program.
int16_t CPacketHost::Compiled(const TRequest& r, const TCompileResult& c, std::string program) {
    if (c.code) {
        m_engine->ReportCompileError(c);
        return c.code;
    }
    if (!r.longForm) {
        m_engine->ClearCompileError();
        return kRtOk;
    }
    m_engine->Install(std::move(program));
    m_engine->SetProgramName(std::string(r.text));
    m_lastLoaded = r.text;
    SaveSettings();
    return kRtOk;
}

// The combined script at a PC path: a regular file no larger than the largest script, read without
// blocking on a pipe or a device.
int16_t CPacketHost::ReadHostScript(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return kRtBinOpen;
    struct stat st {};
    int16_t result = kRtOk;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = kRtBinOpen;
    else if (uint64_t(st.st_size) > kMaxCompileBytes)
        result = kRtBadScript;
    else
        text->resize(size_t(st.st_size));
    size_t got = 0;
    while (result == kRtOk && got < text->size()) {
        const ssize_t n = read(fd, &(*text)[got], text->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = kRtFileIo;
        else if (n == 0)
            text->resize(got); // the file shrank meanwhile
        else
            got += size_t(n);
    }
    close(fd);
    return result;
}

// ---- machine commands -----------------------------------------------------------------------------------

// Extended commands of the tools: 10 home the machine, 11 reset, 12/13 jog +/- (b = speed percent x 100
// of the axis's move velocity), 14 stop an axis, 15 stop (b = 0) or clear (b = 1) an axis (0 = every axis),
// 16/17 absolute/relative move (b = position x 100 in user units, c = speed percent x 100), 18 set output
// b of group a to c, 20 emergency stop, 21 switch an axis's drive on or off.
int16_t CPacketHost::ExtCommand(const TRequest& r) {
    kvm::CMachine& m = *m_machine;
    const int axis = r.args[0] - 1;
    auto velOf = [&](int32_t percent100) {
        double vel = 0.0;
        m.WithAxis(axis, [&](kvm::TAxis& a) { vel = a.motion.vel; });
        return vel * std::fabs(percent100) / 10000.0;
    };
    auto unit = [&]() {
        kvm::TAxisView v;
        return m.View(axis, &v) == kvm::kMcOk ? v.unitPulses : 1.0;
    };
    switch (r.cmd) {
    case 10:
        return m.HomeAll();
    case kExtReset:
        m_engine->Stop();
        m.Reset();
        return kRtOk;
    case 12:
        return m.Jog(axis, velOf(r.args[1]));
    case 13:
        return m.Jog(axis, -velOf(r.args[1]));
    case 14:
        return m.Stop(axis);
    case 15:
        if (r.args[1] == 0) {
            if (axis < 0)
                m.StopAll();
            else
                return m.Stop(axis);
            return kRtOk;
        }
        if (axis < 0) {
            m.ClearAllStatus();
            m_engine->ClearCompileError();
            return kRtOk;
        }
        return m.ClearStatus(axis);
    case 16:
        return m.MoveTo(axis, r.args[1] / 100.0 * unit(), velOf(r.args[2]));
    case 17:
        return m.MoveBy(axis, r.args[1] / 100.0 * unit(), velOf(r.args[2]));
    case 18: {
        if (r.args[1] < 1 || r.args[1] > kvm::kGeneralIo)
            return kvm::kMcBadIoIndex;
        if (r.args[0] != 1)
            return kvm::kMcBadIoGroup;
        const uint32_t bit = 1u << (r.args[1] - 1);
        m.SetOutputs(bit, r.args[2] ? bit : 0);
        return kRtOk;
    }
    case kExtEStop:
        m_engine->Stop();
        m.EStopAll();
        return kRtOk;
    case 21: {
        kvm::TAxisView v;
        if (const int16_t st = m.View(axis, &v))
            return st;
        return m.Enable(axis, !(v.status & kvm::kAxEnabled));
    }
    default:
        return kRtNotSupported;
    }
}

int16_t CPacketHost::UserVar(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    const int size = UserVarElementSize(r.type) * r.count;
    if (size < 1 || size > kMaxUserVarBytes || r.area != 0)
        return kRtUserMem;
    if (r.write)
        return m_machine->UserVarWrite(r.type, r.address, r.count, r.data) ? int16_t(kRtUserMem)
                                                                           : int16_t(kRtOk);
    if (cap < 4 + size)
        return kRtLength;
    if (m_machine->UserVarRead(r.type, r.address, r.count, reply + 4))
        return kRtUserMem;
    PutU16(reply + 2, uint16_t(size));
    *replyLen = 4 + size;
    return kRtOk;
}

int16_t CPacketHost::Modbus(const TRequest& r, uint8_t* reply, int cap, int* replyLen) {
    if (cap < 2 + 4 * r.count)
        return kRtLength;
    for (int i = 0; i < r.count; ++i) {
        const int type = GetU16(r.types + 2 * i);
        const int offset = GetU16(r.offsets + 2 * i);
        int32_t v = GetI32(r.values + 4 * i);
        const int16_t st =
            r.write ? m_machine->ModbusWrite(type, offset, v) : m_machine->ModbusRead(type, offset, &v);
        if (st)
            return kRtUserMem;
        PutU32(reply + 2 + 4 * i, uint32_t(v));
    }
    *replyLen = 2 + 4 * r.count;
    return kRtOk;
}

// ---- settings: auto-run record and read-back pass word -------------------------------------------------

int16_t CPacketHost::AutoRunRecord(const TScptConfig& cfg) {
    TScptConfig next = cfg;
    next.runFile[sizeof next.runFile - 1] = 0;
    next.password[sizeof next.password - 1] = 0;
    if (cfg.cfgCode == 99) {
        if (strnlen(cfg.password, sizeof cfg.password) > size_t(kMaxPassword))
            return kRtPassword;
    } else if (cfg.cfgCode == 0) {
        memcpy(next.password, m_config.password, sizeof next.password); // only code 99 changes it
    } else {
        return kRtNotSupported;
    }
    m_config = next;
    SaveSettings();
    return kRtOk;
}

void CPacketHost::LoadSettings() {
    std::string data;
    if (ReadHostScript(m_disk->InternalPath(kSettingsFile), &data) != kRtOk || data.size() < sizeof m_config)
        return;
    memcpy(&m_config, data.data(), sizeof m_config);
    m_config.runFile[sizeof m_config.runFile - 1] = 0;
    m_config.password[sizeof m_config.password - 1] = 0;
    m_lastLoaded.assign(data.begin() + sizeof m_config, data.end());
    m_lastLoaded = m_lastLoaded.substr(0, 255);
}

void CPacketHost::SaveSettings() {
    std::vector<uint8_t> data(sizeof m_config);
    memcpy(data.data(), &m_config, sizeof m_config);
    data.insert(data.end(), m_lastLoaded.begin(), m_lastLoaded.end());
    kvm::WriteFileAtomic(m_disk->InternalPath(kSettingsFile), data.data(), data.size());
}

// At the first step: the auto-run script is loaded and run unless its suppressing input is on.
void CPacketHost::AutoRun() {
    m_autoRunChecked = true;
    std::string file(m_config.runFile, strnlen(m_config.runFile, sizeof m_config.runFile));
    if (file.empty())
        return;
    if (m_config.disableDi > 0 && m_config.disableDi <= kvm::kGeneralIo &&
        (m_machine->Inputs() >> (m_config.disableDi - 1) & 1u))
        return;
    if (!m_disk->Exists(file))
        file = m_lastLoaded;
    std::string text;
    if (file.empty() || m_files->ReadScript(file, &text) != kRtOk)
        return;
    if (m_engine->Load(text) == kRtOk) {
        m_engine->SetProgramName(file);
        m_engine->Run(false);
    }
}

// ---- status --------------------------------------------------------------------------------------------

int16_t CPacketHost::FillStatus(uint8_t* reply, int cap, int* replyLen) {
    if (cap < 2 + int(sizeof(TScptSts)))
        return kRtLength;
    TScptSts sts{};
    for (int i = 0; i < 32; ++i) {
        kvm::TAxisView v;
        if (m_machine->View(i, &v) != kvm::kMcOk)
            continue;
        sts.axisPos[i] = float(v.pos / (v.unitPulses != 0.0 ? v.unitPulses : 1.0));
        if (i < 16)
            sts.axisSts[i] = v.status;
        if (i < 8)
            sts.axisIo[i] = v.io;
    }
    sts.gpi = m_machine->Inputs();
    sts.gpo = m_machine->Outputs();
    const TPublished p = Published();
    sts.runSts = p.runSts;
    sts.errCode = p.errCode;
    sts.sysSts = uint16_t((m_machine->MachineHomed() ? 1 : 0) | (p.errCode ? 2 : 0));
    sts.curLine = p.curLine;
    sts.errLine = p.errLine;
    // Text: watch values, NUL, one message, NUL; both within the 512 bytes. The marks tell a reader
    // whether the message's last line goes on in the next record.
    const std::string& watch = p.watch;
    memcpy(sts.text, watch.data(), watch.size());
    sts.watchLen = int16_t(watch.size());
    const size_t room = sizeof sts.text - watch.size() - 2;
    const COutputQueue::TTaken msg = m_engine->Output().Take(room);
    memcpy(sts.text + watch.size() + 1, msg.text.data(), msg.text.size());
    sts.msgLen = int16_t(msg.text.size());
    SetStsMarks(&sts, uint8_t((msg.continues ? kStsMsgContinues : 0) | (msg.more ? kStsMsgMore : 0)));
    memcpy(reply + 2, &sts, sizeof sts);
    *replyLen = 2 + int(sizeof sts);
    return kRtOk;
}

} // namespace kvrt
