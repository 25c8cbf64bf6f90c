// The simulation link: script command packets to the in-process script run-time, which a thread of this
// link keeps stepping. Every packet into the run-time, from any CVylSim, holds one process-wide lock: the
// run-time is one per process, and the controller link and the compile link both reach it. The stepping
// thread calls the run-time without that lock (the run-time gives way to packets itself).
#pragma once
#include "vylparent.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

// The run-time's three entry points, and whether it runs a script (none: never); tests may put counting
// stand-ins in their place.
struct TScptRtEntries {
    short (*main)();
    short (*read)(unsigned char* request, short length, unsigned char* reply, unsigned short* replyLength);
    short (*write)(unsigned char* request, short length);
    bool (*scriptRuns)() = nullptr;
};

class KV_SCPT_COMM_EXPORT CVylSim : public QThread, public CVylParent {
    Q_OBJECT
public:
    CVylSim(int timeout, int retries);
    ~CVylSim() override; // stops and joins the thread

    short Close() override;
    short Open(short devNo) override;
    short OpenByHandle(unsigned short handle) override;
    short GetDevInfoList(int* count, TDeviceInfo* list) override;
    short GetHandle(unsigned short* handle) override;
    short Read(unsigned char* request, short length, unsigned char* reply,
               unsigned short* replyLength) override;
    short Write(unsigned char* request, short length, unsigned char* reply,
                unsigned short* replyLength) override;

    // Makes the link usable without its thread (the compile link): steps the run-time four times.
    short Attach(unsigned short handle);
    // Ends the stepping thread and waits for it; packets still pass while the link is ready.
    void StopThread();
    bool IsStepping() const { return isRunning(); }
    // The thread waits for a packet that brings the run-time work (no script runs, no steps are owed).
    bool AwaitsWork() const { return m_awaitsWork; }
    // Stops the threads of every link (also done at process exit, before the libraries are torn down).
    static void StopAll();

    // The run-time entry points this link calls (the kv_scpt_runtime exports unless replaced).
    void SetEntries(const TScptRtEntries& entries) { m_rt = entries; }
    static TScptRtEntries DefaultEntries();
    // Patience of the device search (as CVylUdp::SetSearchPolicy).
    void SetSearchPolicy(int searches, int waitMs);
    // How long Open and OpenByHandle wait for the thread to make the link ready (ms); below 0: 2 s plus
    // one receive time-out per try.
    void SetReadyWait(int ms) { m_readyWaitMs = ms; }

protected:
    void run() override;
    // The controller open of Open and of the thread (VYL_DevOpen).
    virtual short OpenController(short index, unsigned short* h);

private:
    void StartThread();
    void TryOpen();
    bool WorkLeft();
    void Pause(bool work);
    void CloseHandle(); // with m_handleLock held
    bool IsReady() const;
    void SetReady();
    // After starting the thread: true once the link is ready; false, with the thread stopped and the
    // handle closed, when it did not become ready in time.
    bool WaitReady();

    TScptRtEntries m_rt;
    QMutex m_handleLock; // the handle and devNo, which the thread and the caller both change
    std::atomic<bool> m_stop{false}; // set under the process's work lock, so that a waiting thread sees it
    std::atomic<bool> m_awaitsWork{false};
    uint64_t m_workSeen = 0; // the last packet that brought work, as this thread saw it; its own
    int m_workSteps = 0;     // steps still owed at the pace to that packet; the thread's own
    int m_searches = 4;
    int m_searchWaitMs = 100;
    int m_readyWaitMs = -1;
    std::mutex m_readyLock;
    std::condition_variable m_readyChanged;
};
