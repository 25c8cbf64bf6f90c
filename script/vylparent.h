// The abstract run-time link: carries script command packets to one script run-time and brings the replies
// back. CVylUdp goes to a controller, CVylSim to the in-process run-time; both keep these virtual slots in
// this order, so the two can stand in for each other behind a CVylParent pointer.
#pragma once
#include "kvscptcomm_global.h"
#include "vyl_ziv20.h"

#include <cstdint>

// Records one device search can report; lists handed to GetDevInfoList must hold this many.
constexpr int kMaxDevInfo = 16;
// Reply buffer that fits the reply of any script command packet (1024 bytes) with its status word.
constexpr int kReplyRoom = 1024 + 16;

// Read: the reply buffer holds at least length + 2 bytes (kReplyRoom covers every packet); the reply's
// status word is at byte 0 and the packet's reply data start at byte 2.
class KV_SCPT_COMM_EXPORT CVylParent {
public:
    CVylParent(int timeout = 0, int retries = 0);
    CVylParent(const CVylParent&) = delete;
    CVylParent& operator=(const CVylParent&) = delete;

    virtual short Close();
    virtual short Open(short devNo);
    virtual short OpenByHandle(unsigned short handle);
    virtual short GetDevInfoList(int* count, TDeviceInfo* list);
    virtual short GetHandle(unsigned short* handle);
    virtual short Read(unsigned char* request, short length, unsigned char* reply,
                       unsigned short* replyLength);
    virtual short Spare1(int, int);
    virtual short Write(unsigned char* request, short length, unsigned char* reply,
                        unsigned short* replyLength);
    virtual short Spare2(int, int, int);
    virtual short Spare3(int, int, int);
    virtual short Special(int kind, int argument);
    virtual ~CVylParent();

    uint8_t ready = 0;         // 1 once packets can reach the run-time
    short devNo = 0;           // search index last given to Open
    unsigned short handle = 0; // controller handle of vyl_ziv20; 0 = none
    int timeout = 0;           // receive time-out, milliseconds
    int retries = 0;           // retry count of one exchange

protected:
    // The device search of both links: `searches` tries, `waitMs` after each that found nothing.
    static short SearchDevices(int searches, int waitMs, int* count, TDeviceInfo* list);
};
