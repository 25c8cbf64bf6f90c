// The controller link: each packet is one exchange of vyl_ziv20's user-command channel, in the caller's
// thread. Read requests are sized to the reply they expect, because the channel answers as many bytes as
// were asked.
#include "vyludp.h"

#include <QThread>
#include <cstring>

namespace {

constexpr int kClearBufferSize = 1024;
constexpr int kClearMarker = 23; // byte 1 of the record that clears the auto-run information
constexpr int kClearWriteBytes = 8;

} // namespace

CVylUdp::CVylUdp(int timeoutMs, int retryCount) : CVylParent(timeoutMs, retryCount) {}

CVylUdp::~CVylUdp() = default;

short CVylUdp::Close() {
    if (handle != 0) {
        VYL_DevClose(&handle);
        handle = 0;
    }
    return 0;
}

short CVylUdp::Open(short index) {
    Close();
    devNo = index;
    uint16_t h = 0;
    if (VYL_DevOpen(index, &h) != 0) {
        handle = 0;
        return 20074;
    }
    handle = h;
    VYL_SetCommPara(handle, uint32_t(timeout) * 1000u, uint32_t(retries));
    return 0;
}

short CVylUdp::OpenByHandle(unsigned short h) {
    handle = h;
    VYL_SetCommPara(h, uint32_t(timeout) * 1000u, uint32_t(retries));
    return 0;
}

// A search that finds nothing is repeated, a failing one ends at once.
short CVylParent::SearchDevices(int searches, int waitMs, int* count, TDeviceInfo* list) {
    TDeviceInfo found[kMaxDevInfo + 1];
    uint16_t n = 0;
    for (int i = 0; i < searches; ++i) {
        n = 0;
        const int16_t r = VYL_DevSearch(0, &n, found);
        if (r != 0)
            return r;
        if (n > 0)
            break;
        QThread::msleep(unsigned(waitMs));
    }
    if (n > kMaxDevInfo)
        n = kMaxDevInfo;
    if (count)
        *count = n;
    if (list && n > 0)
        memcpy(list, found, sizeof(TDeviceInfo) * n);
    return 0;
}

short CVylUdp::GetDevInfoList(int* count, TDeviceInfo* list) {
    return SearchDevices(m_searches, m_searchWaitMs, count, list);
}

short CVylUdp::GetHandle(unsigned short* h) {
    if (h)
        *h = handle;
    return 0;
}

// The controller answers a read with its status word and then as many data bytes as the request is long.
// The data are put behind the status word in the caller's reply, so that on both links the packet's data
// start at byte 2. A transport failure is -1 whatever its kind; a positive result is the run-time's status.
short CVylUdp::Read(unsigned char* request, short length, unsigned char* reply, unsigned short*) {
    const int16_t r = VYL_UserCmdRead(handle, request, uint32_t(length), reply + 2, uint32_t(length));
    if (r < 0)
        return -1;
    reply[0] = uint8_t(r);
    reply[1] = uint8_t(uint16_t(r) >> 8);
    return r;
}

short CVylUdp::Write(unsigned char* request, short length, unsigned char*, unsigned short*) {
    return VYL_UserCmdWrite(handle, request, uint32_t(length));
}

short CVylUdp::Special(int kind, int) {
    return kind == 1 ? ClearAutoRun() : 0;
}

void CVylUdp::SetSearchPolicy(int searches, int waitMs) {
    m_searches = searches;
    m_searchWaitMs = waitMs;
}

void CVylUdp::SetClearPolicy(int attempts, int tries, int sleepMs) {
    m_clearAttempts = attempts;
    m_clearTries = tries;
    m_clearSleepMs = sleepMs;
}

// Every attempt opens a handle and closes it again, whatever the outcome, so that a controller that never
// accepts the write cannot use up the device table. The library hands out the link's own handle when the
// link already holds the controller: that one stays open.
short CVylUdp::ClearAutoRun() {
    uint8_t buffer[kClearBufferSize] = {};
    buffer[1] = kClearMarker;
    for (int attempt = 0; attempt < m_clearAttempts; ++attempt) {
        uint16_t h = 0;
        if (VYL_DevOpen(0, &h) != 0)
            continue;
        bool written = false;
        if (VYL_SysSetUserApp(h, 0) == 0) {
            for (int t = 0; t < m_clearTries && !written; ++t) {
                written = VYL_UserParaWrEx(h, 0, kClearWriteBytes, buffer) == 0;
                if (!written)
                    QThread::msleep(unsigned(m_clearSleepMs));
            }
        }
        if (h != handle)
            VYL_DevClose(&h);
        if (written)
            return 0;
    }
    return 1;
}
