// The base link answers every call with success and does nothing; the real links override what they carry.
#include "vylparent.h"

CVylParent::CVylParent(int timeoutMs, int retryCount) : timeout(timeoutMs), retries(retryCount) {}

CVylParent::~CVylParent() = default;

short CVylParent::Close() {
    return 0;
}
short CVylParent::Open(short) {
    return 0;
}
short CVylParent::OpenByHandle(unsigned short) {
    return 0;
}

short CVylParent::GetDevInfoList(int* count, TDeviceInfo*) {
    if (count)
        *count = 0;
    return 0;
}

short CVylParent::GetHandle(unsigned short*) {
    return 0;
}
short CVylParent::Read(unsigned char*, short, unsigned char*, unsigned short*) {
    return 0;
}
short CVylParent::Spare1(int, int) {
    return 0;
}
short CVylParent::Write(unsigned char*, short, unsigned char*, unsigned short*) {
    return 0;
}
short CVylParent::Spare2(int, int, int) {
    return 0;
}
short CVylParent::Spare3(int, int, int) {
    return 0;
}
short CVylParent::Special(int, int) {
    return 0;
}
