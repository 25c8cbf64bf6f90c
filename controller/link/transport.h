// The command frame and its locked, verified transfer to one controller: the layer under every export
// that talks to a controller.
#pragma once
#include <cstdint>

namespace vyl {

constexpr int kMaxFramePayload = 1495; // payload and wanted reply data of one frame
constexpr int kMaxCommandArgs = 1491;  // argument bytes after the 4-byte command header
constexpr int kDeviceSlots = 16;       // device numbers 1..15 can be open
constexpr uint16_t kCommandPort = 45454;

// Frame types.
enum : uint8_t {
    kFrameRaw = 2,
    kFrameUser = 3,
    kFrameUserRead = 6,
    kFrameUserWrite = 7,
    kFrameQuery = 8,
    kFramePost = 9,
    kFrameLong = 11,
};

// Results of the link beside the controller's own statuses.
constexpr int16_t kErrTransport = -1; // slot not open, device lost or every try failed
constexpr int16_t kErrArgs = -2;      // too many argument bytes; nothing sent
constexpr int16_t kErrLock = -3;      // the device lock could not be taken

// ---- command primitives ------------------------------------------------------------------------------
// Every command export ends in one of these. handle: device in the high byte, axis/crd + 1 in the low.
int16_t DevCmdQuery(uint16_t handle, uint16_t word, const void* args, int n, void* reply, int wanted);
int16_t DevCmdSend(uint16_t handle, uint16_t word, const void* args, int n);
int16_t DevCmdUnsupported();

// ---- user and raw frames (the caller's bytes are the whole payload) ------------------------------------
int16_t DevUserCmdRead(uint16_t handle, const void* data, int n, void* reply, int wanted);  // type 6
int16_t DevUserCmdWrite(uint16_t handle, const void* data, int n);                         // type 7
int16_t DevUserCmd(uint16_t handle, const void* data, int n, void* reply, int wanted);     // type 3
int16_t DevDataTransfer(uint16_t handle, const void* data, int n);                         // type 2

// ---- the reply check ---------------------------------------------------------------------------------------
// Checks `got` received bytes as the reply to a frame of this type and tag that wants `wanted` data bytes:
// length, sum, ACK and tag echo, every failed check traced in order. On success copies the data to reply.
bool ReplyAccept(const uint8_t* rx, int got, uint8_t type, uint32_t tag, uint8_t* reply, int wanted);

// ---- connection state -----------------------------------------------------------------------------------
bool DevIsConnected(uint16_t handle);
int16_t DevMarkConnected(int device);
int16_t DevMarkLost(uint16_t handle);

// ---- what the device table tells the transport ----------------------------------------------------------
// Sets where device d's frames go (found, IPv4 address in network order; 0 = nowhere). Taken under the
// device's lock so that a transfer never sees half an update.
void TransportSetTarget(int device, bool found, uint32_t addr);
void TransportResetTags(int device); // every short-form tag counter, reset by every search
void SetTagBase(uint16_t base);
uint16_t GetTagBase();
// The age at which a tag's hold counts as replies lost for good (10 s; tests shorten it). Reset with the
// transport.
void SetHoldLostAge(uint32_t ms);

// ---- settings -----------------------------------------------------------------------------------------------
void CommParaStore(uint32_t recvTimeoutUs, uint32_t retries);
void TransportTraceEnable(bool on);
bool TransportTraceOn();
void TransportTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetLongTagMode(uint16_t v);
uint16_t GetLongTagMode();
void SetProtocolLevel(uint32_t v);
uint32_t GetProtocolLevel();
bool NetworkFailed();

// ---- library lifetime -----------------------------------------------------------------------------------------
void TransportOpen();
void TransportReset(); // part of LibStateReset (lib/lifetime.h)
void LibDetach(); // the link's part of the library unload; idempotent
void TransportRelease(); // the unload's last use of the link: the transport itself goes

} // namespace vyl
