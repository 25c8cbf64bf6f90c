// The controller link: script command packets through vyl_ziv20's user-command channel, in the caller's
// thread, without a lock of its own.
#pragma once
#include "vylparent.h"

class KV_SCPT_COMM_EXPORT CVylUdp : public CVylParent {
public:
    CVylUdp(int timeout, int retries);
    ~CVylUdp() override;

    short Close() override;
    short Open(short devNo) override;
    short OpenByHandle(unsigned short handle) override;
    short GetDevInfoList(int* count, TDeviceInfo* list) override;
    short GetHandle(unsigned short* handle) override;
    short Read(unsigned char* request, short length, unsigned char* reply,
               unsigned short* replyLength) override;
    short Write(unsigned char* request, short length, unsigned char* reply,
                unsigned short* replyLength) override;
    short Special(int kind, int argument) override;

    // Patience of the device search: searches that may find nothing, and the wait after each (ms).
    void SetSearchPolicy(int searches, int waitMs);
    // Patience of Special(1): open attempts, write tries per attempt, and the sleep after a failed try (ms).
    void SetClearPolicy(int attempts, int tries, int sleepMs);

private:
    short ClearAutoRun();

    int m_searches = 4;
    int m_searchWaitMs = 100;
    int m_clearAttempts = 1000;
    int m_clearTries = 10;
    int m_clearSleepMs = 1;
};
