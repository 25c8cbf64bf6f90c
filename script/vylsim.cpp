// The simulation link. Its thread opens the controller until that succeeds, then steps the run-time every
// 10 ms, giving way after 2 ms when a packet call holds the lock, so that packets delay the stepping
// rather than fail. The thread ends when asked to (or when the link is destroyed) and is joined.
#include "vylsim.h"

#include "kv_scpt_runtime.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr int kStepPeriodMs = 10;
constexpr int kStepLockWaitMs = 2;
constexpr int kAttachSteps = 4;

// One lock for every link: the run-time behind them is one per process.
QMutex& RuntimeLock() {
    static QMutex lock;
    return lock;
}

} // namespace

TScptRtEntries CVylSim::DefaultEntries() {
    return {&Scpt_Rt_Main, &Scpt_Rt_ReadProc, &Scpt_Rt_WriteProc};
}

CVylSim::CVylSim(int timeoutMs, int retryCount) : CVylParent(timeoutMs, retryCount), m_rt(DefaultEntries()) {}

CVylSim::~CVylSim() {
    StopThread();
}

void CVylSim::StopThread() {
    m_stop = true;
    wait();
}

void CVylSim::StartThread() {
    m_stop = false;
    if (!isRunning())
        start(QThread::InheritPriority);
}

short CVylSim::Close() {
    QMutexLocker lock(&RuntimeLock());
    if (handle != 0) {
        VYL_DevClose(&handle);
        handle = 0;
    }
    return 0;
}

short CVylSim::Open(short index) {
    {
        QMutexLocker lock(&RuntimeLock());
        if (handle != 0) {
            VYL_DevClose(&handle);
            handle = 0;
        }
        devNo = index;
        uint16_t h = 0;
        if (VYL_DevOpen(index, &h) != 0)
            return 20073;
        handle = h;
        VYL_SetCommPara(handle, uint32_t(timeout) * 1000u, uint32_t(retries));
    }
    StartThread();
    return 0;
}

short CVylSim::OpenByHandle(unsigned short h) {
    {
        QMutexLocker lock(&RuntimeLock());
        handle = h;
        VYL_SetCommPara(h, uint32_t(timeout) * 1000u, uint32_t(retries));
    }
    StartThread();
    return 0;
}

short CVylSim::GetDevInfoList(int* count, TDeviceInfo* list) {
    return SearchDevices(m_searches, m_searchWaitMs, count, list);
}

short CVylSim::GetHandle(unsigned short* h) {
    QMutexLocker lock(&RuntimeLock());
    if (h)
        *h = handle;
    return 0;
}

short CVylSim::Read(unsigned char* request, short length, unsigned char* reply, unsigned short* replyLength) {
    QMutexLocker lock(&RuntimeLock());
    if (!ready)
        return 6;
    return m_rt.read(request, length, reply, replyLength);
}

short CVylSim::Write(unsigned char* request, short length, unsigned char*, unsigned short*) {
    QMutexLocker lock(&RuntimeLock());
    if (!ready)
        return 6;
    return m_rt.write(request, length);
}

short CVylSim::Attach(unsigned short h) {
    QMutexLocker lock(&RuntimeLock());
    handle = h;
    for (int i = 0; i < kAttachSteps; ++i)
        m_rt.main();
    ready = 1;
    return 0;
}

void CVylSim::SetSearchPolicy(int searches, int waitMs) {
    m_searches = searches;
    m_searchWaitMs = waitMs;
}

void CVylSim::TryOpen() {
    QMutexLocker lock(&RuntimeLock());
    if (handle != 0) {
        VYL_DevClose(&handle);
        handle = 0;
    }
    uint16_t h = 0;
    if (VYL_DevOpen(devNo, &h) != 0)
        return;
    handle = h;
    VYL_SetCommPara(handle, uint32_t(timeout) * 1000u, uint32_t(retries));
    ready = 1;
}

void CVylSim::run() {
    while (!m_stop) {
        if (!ready) {
            TryOpen();
        } else if (RuntimeLock().tryLock(kStepLockWaitMs)) {
            m_rt.main();
            RuntimeLock().unlock();
        }
        msleep(kStepPeriodMs);
    }
}
