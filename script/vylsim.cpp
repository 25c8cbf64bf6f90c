// The simulation link. Its thread opens the controller until that succeeds, then steps the run-time every
// 10 ms while there is work: while a script runs, and for a while after any packet that may bring some (a
// stop, a shell line, a run's start). With nothing to do it sleeps until such a packet comes, on any link
// of the process (the run-time is one); status reads and the machine's own packets bring none, and the
// machine model keeps its motion up to the clock by itself. The step does not take the links' packet lock: the run-time holds its callers apart itself, gives
// way to a waiting packet call and skips a step while a packet call keeps it busy, so packets delay the
// stepping rather than fail, and a packet call never waits for a script, whatever the script does. The
// thread ends when asked to (or when the link is destroyed) and is joined.
// Open returns only once the thread has made the link ready, so a connect that succeeded can pass its
// first packet at once; a thread that cannot open the controller in time is stopped and the open fails.
#include "vylsim.h"

#include "kv_scpt_runtime.h"
#include "packet/scptpacket.h"
#include "scptoutput.h"

#include <QMutexLocker>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace {

constexpr int kStepPeriodMs = 10;
// Steps at the pace after a packet that may bring work. The status record shows a running script but not a
// shell line: one that runs longer than this goes on at the next packet that brings work.
constexpr int kWorkSteps = 100;
constexpr int kAttachSteps = 4;
constexpr int kReadyWaitMs = 2000; // plus one receive time-out per try of the thread's open
constexpr short kErrSimOpen = 20073;

// One lock for the packets of every link: the run-time behind them is one per process.
QMutex& RuntimeLock() {
    static QMutex lock;
    return lock;
}

// The stepping links alive. Links owned by long-lived objects are never destroyed, so at process exit their
// threads are stopped before the run-time and the controller library are torn down.
std::mutex g_liveLock;
std::set<CVylSim*>& Live() {
    static auto* live = new std::set<CVylSim*>; // outlives every static destructor
    return *live;
}

void StopAllAtExit() {
    CVylSim::StopAll();
}

// Packets that may give the run-time work to step, on any link: a counter, so that each stepping thread
// sees every one once.
std::mutex g_workLock;
std::condition_variable g_workCome;
uint64_t g_workPackets = 0; // under g_workLock

// Status reads and the packets that only touch the machine model (user variables, Modbus, statistics)
// bring no work.
bool BringsWork(const unsigned char* request, short length) {
    if (length < 1)
        return false;
    switch (request[0]) {
    case kvpkt::kClsStatus:
    case kvpkt::kClsUserVar:
    case kvpkt::kClsModbus:
    case kvpkt::kClsStats: return false;
    default: return true;
    }
}

void WorkArrived() {
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        ++g_workPackets;
    }
    g_workCome.notify_all();
}

// Script output that a stepping thread's own status read took. The run-time hands each piece of output
// out once, so these pieces go out with the links' next status replies, in the order they were taken.
// Under RuntimeLock().
struct TWithheld {
    QByteArray message;
    bool continues; // the piece ends inside a line
};
std::deque<TWithheld>& Withheld() {
    static auto* pieces = new std::deque<TWithheld>; // outlives the stepping threads
    return *pieces;
}

// Queues the output of a status record taken while earlier pieces wait, or taken by no caller. A record
// without output counts only where it ends a line that a waiting piece began (the line's rest was lost).
void Withhold(const TScptSts& sts) {
    const bool continues = (kvpkt::StsMarks(sts) & kvpkt::kStsMsgContinues) != 0;
    std::deque<TWithheld>& pieces = Withheld();
    QByteArray message;
    if (CScptOutputReader::MessageBytes(sts, &message))
        pieces.push_back({message, continues});
    else if (!pieces.empty() && pieces.back().continues)
        pieces.push_back({QByteArray(), continues});
}

// A status reply to a link carries the oldest withheld piece in place of its own output, which waits behind
// the others. The piece fits, as it did when taken, once the watch values give way (they come again with
// every record).
void PassWithheld(unsigned char* reply, unsigned short replyLength) {
    std::deque<TWithheld>& pieces = Withheld();
    if (pieces.empty() || replyLength < 2 + sizeof(TScptSts))
        return;
    TScptSts sts;
    memcpy(&sts, reply + 2, sizeof sts);
    const bool ownMore = (kvpkt::StsMarks(sts) & kvpkt::kStsMsgMore) != 0;
    Withhold(sts);
    const TWithheld piece = std::move(pieces.front());
    pieces.pop_front();
    if (sts.watchLen < 0 || size_t(sts.watchLen) + size_t(piece.message.size()) + 2 > sizeof sts.text)
        sts.watchLen = 0;
    char* message = sts.text + sts.watchLen + 1;
    memset(message - 1, 0, sizeof sts.text - size_t(sts.watchLen));
    memcpy(message, piece.message.constData(), size_t(piece.message.size()));
    sts.msgLen = int16_t(piece.message.size());
    kvpkt::SetStsMarks(&sts, uint8_t((piece.continues ? kvpkt::kStsMsgContinues : 0) |
                                     (ownMore || !pieces.empty() ? kvpkt::kStsMsgMore : 0)));
    memcpy(reply + 2, &sts, sizeof sts);
}

// The in-process run-time's status record says a script runs (run state 2). A status read never waits
// for the engine, and the run-time holds its callers apart itself; the output it takes is withheld for the
// links, under their lock so that the pieces keep their order.
bool RuntimeRunsAScript() {
    uint8_t request[kvpkt::kPacketSize];
    const int n = kvpkt::BuildStatus(request);
    uint8_t reply[kvpkt::kPacketSize];
    unsigned short got = sizeof reply;
    QMutexLocker lock(&RuntimeLock());
    if (Scpt_Rt_ReadProc(request, short(n), reply, &got) != 0 || got < 2 + sizeof(TScptSts))
        return false;
    TScptSts sts;
    memcpy(&sts, reply + 2, sizeof sts);
    Withhold(sts);
    return sts.runSts == 2;
}

// Registered after the first step, so that it runs before the destructors of everything the step used.
void RegisterExitStop() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(StopAllAtExit); });
}

} // namespace

void CVylSim::StopAll() {
    std::set<CVylSim*> live;
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        live = Live();
    }
    for (CVylSim* sim : live)
        sim->StopThread();
}

TScptRtEntries CVylSim::DefaultEntries() {
    return {&Scpt_Rt_Main, &Scpt_Rt_ReadProc, &Scpt_Rt_WriteProc, &RuntimeRunsAScript};
}

CVylSim::CVylSim(int timeoutMs, int retryCount) : CVylParent(timeoutMs, retryCount), m_rt(DefaultEntries()) {}

CVylSim::~CVylSim() {
    StopThread();
    std::lock_guard<std::mutex> lock(g_liveLock);
    Live().erase(this);
}

// `ready` is set by the thread and read by callers without waiting for the run-time lock.
bool CVylSim::IsReady() const {
    return __atomic_load_n(&ready, __ATOMIC_ACQUIRE) != 0;
}

void CVylSim::SetReady() {
    {
        std::lock_guard<std::mutex> lock(m_readyLock);
        __atomic_store_n(&ready, uint8_t(1), __ATOMIC_RELEASE);
    }
    m_readyChanged.notify_all();
}

bool CVylSim::WaitReady() {
    const int ms = m_readyWaitMs >= 0 ? m_readyWaitMs : kReadyWaitMs + timeout * (retries + 1);
    {
        std::unique_lock<std::mutex> lock(m_readyLock);
        if (m_readyChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsReady(); }))
            return true;
    }
    StopThread();
    if (IsReady()) { // made it just after the deadline: keep it stepping
        StartThread();
        return true;
    }
    QMutexLocker lock(&m_handleLock);
    CloseHandle();
    return false;
}

short CVylSim::OpenController(short index, unsigned short* h) {
    uint16_t opened = 0;
    const short r = VYL_DevOpen(index, &opened);
    *h = opened;
    return r;
}

void CVylSim::StopThread() {
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        m_stop = true;
    }
    g_workCome.notify_all();
    wait();
}

void CVylSim::StartThread() {
    {
        std::lock_guard<std::mutex> lock(g_liveLock);
        Live().insert(this);
    }
    m_stop = false;
    if (!isRunning())
        start(QThread::InheritPriority);
}

void CVylSim::CloseHandle() {
    if (handle != 0) {
        VYL_DevClose(&handle);
        handle = 0;
    }
}

short CVylSim::Close() {
    QMutexLocker lock(&m_handleLock);
    CloseHandle();
    return 0;
}

short CVylSim::Open(short index) {
    {
        QMutexLocker lock(&m_handleLock);
        CloseHandle();
        devNo = index;
        unsigned short h = 0;
        if (OpenController(index, &h) != 0)
            return kErrSimOpen;
        handle = h;
        VYL_SetCommPara(handle, uint32_t(timeout) * 1000u, uint32_t(retries));
    }
    StartThread();
    return WaitReady() ? 0 : kErrSimOpen;
}

// The caller's handle is open already: the link is ready with it, and the thread never closes it to open
// the controller of devNo instead.
short CVylSim::OpenByHandle(unsigned short h) {
    {
        QMutexLocker lock(&m_handleLock);
        handle = h;
        VYL_SetCommPara(h, uint32_t(timeout) * 1000u, uint32_t(retries));
    }
    if (h != 0)
        SetReady();
    StartThread();
    return WaitReady() ? 0 : kErrSimOpen;
}

short CVylSim::GetDevInfoList(int* count, TDeviceInfo* list) {
    return SearchDevices(m_searches, m_searchWaitMs, count, list);
}

short CVylSim::GetHandle(unsigned short* h) {
    QMutexLocker lock(&m_handleLock);
    if (h)
        *h = handle;
    return 0;
}

short CVylSim::Read(unsigned char* request, short length, unsigned char* reply, unsigned short* replyLength) {
    if (!IsReady())
        return 6;
    short r;
    {
        QMutexLocker lock(&RuntimeLock());
        r = m_rt.read(request, length, reply, replyLength);
        if (r == 0 && length >= 1 && request[0] == kvpkt::kClsStatus && replyLength)
            PassWithheld(reply, *replyLength);
    }
    if (BringsWork(request, length))
        WorkArrived();
    return r;
}

short CVylSim::Write(unsigned char* request, short length, unsigned char*, unsigned short*) {
    if (!IsReady())
        return 6;
    short r;
    {
        QMutexLocker lock(&RuntimeLock());
        r = m_rt.write(request, length);
    }
    if (BringsWork(request, length))
        WorkArrived();
    return r;
}

short CVylSim::Attach(unsigned short h) {
    {
        QMutexLocker lock(&m_handleLock);
        handle = h;
    }
    {
        QMutexLocker lock(&RuntimeLock());
        for (int i = 0; i < kAttachSteps; ++i)
            m_rt.main();
    }
    SetReady();
    return 0;
}

void CVylSim::SetSearchPolicy(int searches, int waitMs) {
    m_searches = searches;
    m_searchWaitMs = waitMs;
}

void CVylSim::TryOpen() {
    QMutexLocker lock(&m_handleLock);
    CloseHandle();
    unsigned short h = 0;
    if (OpenController(devNo, &h) != 0)
        return;
    handle = h;
    VYL_SetCommPara(handle, uint32_t(timeout) * 1000u, uint32_t(retries));
    SetReady();
}

// A thread that starts owes its steps too: the first may start the auto-run script.
void CVylSim::run() {
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        m_workSeen = g_workPackets;
        m_workSteps = kWorkSteps;
    }
    while (!m_stop) {
        if (!IsReady()) {
            TryOpen();
            Pause(true);
            continue;
        }
        m_rt.main();
        RegisterExitStop();
        Pause(WorkLeft());
    }
}

// Whether the next step is due at the pace: steps are owed to a packet, or a script runs.
bool CVylSim::WorkLeft() {
    {
        std::lock_guard<std::mutex> lock(g_workLock);
        if (m_workSeen != g_workPackets) {
            m_workSeen = g_workPackets;
            m_workSteps = kWorkSteps;
        }
        if (m_workSteps > 0) {
            --m_workSteps;
            return true;
        }
    }
    return m_rt.scriptRuns && m_rt.scriptRuns();
}

// One pass of the pace while there is work; else until a packet brings some. Both end when the thread is
// to stop.
void CVylSim::Pause(bool work) {
    std::unique_lock<std::mutex> lock(g_workLock);
    if (work) {
        g_workCome.wait_for(lock, std::chrono::milliseconds(kStepPeriodMs), [this] { return m_stop.load(); });
        return;
    }
    m_awaitsWork = true;
    g_workCome.wait(lock, [this] { return m_stop || m_workSeen != g_workPackets; });
    m_awaitsWork = false;
}
