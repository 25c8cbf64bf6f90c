// The project's configuration records (mc.cfg, hmi.cfg and the task table) byte for byte, their file readers
// and writers, the defaults, and the text of the generated configuration calls of the combined script.
#pragma once
#include "kvscptcomm_global.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One system position: the axes that take part and up to four coordinates (mm).
struct TPrjSysPos {
    uint16_t axisMask; // 0 = position not defined
    uint8_t reserved[2];
    float posX;
    float posY;
    float posZ;
    float posU;
};

// Axis-group record: written by the factory default only, otherwise carried unchanged.
struct TPrjAxisGroup {
    uint16_t axisMask;
    uint8_t reserved[14];
    double value[4];
};

// Set-up of one axis slot. Enumerations are list indices of the configuration page.
struct TPrjAxisCfg {
    int16_t active;       // 1 active, -1 inactive; the build takes every value >= 0 as active
    int16_t encMode;      // encoder mode 0..6
    int16_t stepMode;     // pulse output mode 0..3
    int16_t lmtPMode;     // positive limit input 0..2
    int16_t lmtNMode;     // negative limit input 0..2
    int16_t alarmMode;    // drive alarm input 0..2
    float maxVel;         // mm/s
    float maxAccCopy;     // always equal to maxAcc
    float maxAcc;         // mm/s^2
    float swLmtNeg;       // mm
    float swLmtPos;       // mm
    float pulsePerR;      // pulses per motor revolution
    float distancePerR;   // um per revolution
    float maxDiff;        // largest following error
    float smooth;         // smoothing factor
    int16_t homePrio;     // 0..4
    int16_t homeType;     // homing method 0..8
    int16_t homeDir;      // 0 negative, 1 positive
    int16_t homeTrigSns;  // 0 falling, 1 rising
    int16_t lmtTrigSns;   // 0 falling, 1 rising
    int16_t indexTrig;    // 0 falling, 1 rising
    int16_t secondHomeEn; // 1 on, 0 off
    uint8_t reserved0[2];
    float homeParam;    // handed to the homing call unchanged
    float homeOffset;   // mm
    float homeHVel;     // mm/s
    float homeLVel;     // mm/s
    float homeAcc;      // mm/s^2
    float homeDistance; // mm
    uint8_t reserved1[24];
};

// Controller configuration record of mc.cfg.
struct TPrjMcCfg {
    uint8_t reserved0[156];
    int16_t errAxisHandleMode; // action on the motors after a run error
    uint16_t errAxStopMask;    // motors to stop after a run error
    uint16_t errDoMask;        // digital outputs to set after a run error
    uint16_t errDoValue;       // values for those outputs
    int16_t limitedWord;       // 0..16, forced into range when shown
    uint8_t reserved1[18];
    TPrjSysPos sysPos[8];
    TPrjAxisGroup axisGroup[2];
    TPrjAxisCfg axis[16]; // slots 1..10 are X Y Z A B C U V W T; 11..16 carried unchanged
};

// One register-map entry of the HMI record.
struct TPrjHmiMap {
    uint16_t reserved0;
    int16_t varType;    // 0 empty entry, 1..6 mapped value
    int16_t varAddress; // channel 0..15
    uint16_t reserved1;
};

// HMI/Modbus interface record of hmi.cfg.
struct TPrjHmiCfg {
    int16_t hmiType; // 0 none, 1 RTU, 2 ASCII, 3 TCP, 4 RTU master
    int16_t slvAddr;
    int16_t parity; // 0 none, 1 odd, 2 even
    uint8_t reserved0[2];
    int32_t slvPort;   // TCP port or serial port number
    int32_t baudIndex; // 0..8 into the baud table
    uint8_t reserved1[8];
    TPrjHmiMap map[8];
};

// One task record; record 0 of the extra table holds the cyclic period split in base 10000.
struct TPrjTaskRec {
    int16_t type; // 0 work task, 1 initialisation task
    int16_t prio; // 0 unused, 1 lowest .. 24 highest
    int16_t prm;
    int16_t prm2;
};

#pragma pack(pop)

static_assert(sizeof(TPrjSysPos) == 20, "TPrjSysPos layout");
static_assert(offsetof(TPrjSysPos, posX) == 4 && offsetof(TPrjSysPos, posU) == 16, "TPrjSysPos layout");
static_assert(sizeof(TPrjAxisGroup) == 48 && offsetof(TPrjAxisGroup, value) == 16, "TPrjAxisGroup layout");
static_assert(sizeof(TPrjAxisCfg) == 112, "TPrjAxisCfg layout");
static_assert(offsetof(TPrjAxisCfg, maxVel) == 12 && offsetof(TPrjAxisCfg, maxAcc) == 20,
              "TPrjAxisCfg layout");
static_assert(offsetof(TPrjAxisCfg, smooth) == 44 && offsetof(TPrjAxisCfg, homePrio) == 48,
              "TPrjAxisCfg layout");
static_assert(offsetof(TPrjAxisCfg, secondHomeEn) == 60 && offsetof(TPrjAxisCfg, homeParam) == 64,
              "TPrjAxisCfg layout");
static_assert(offsetof(TPrjAxisCfg, homeDistance) == 84 && offsetof(TPrjAxisCfg, reserved1) == 88,
              "TPrjAxisCfg layout");
static_assert(sizeof(TPrjMcCfg) == 2232, "TPrjMcCfg layout");
static_assert(offsetof(TPrjMcCfg, errAxisHandleMode) == 156 && offsetof(TPrjMcCfg, limitedWord) == 164,
              "TPrjMcCfg layout");
static_assert(offsetof(TPrjMcCfg, sysPos) == 184 && offsetof(TPrjMcCfg, axisGroup) == 344,
              "TPrjMcCfg layout");
static_assert(offsetof(TPrjMcCfg, axis) == 440, "TPrjMcCfg layout");
static_assert(sizeof(TPrjHmiMap) == 8 && offsetof(TPrjHmiMap, varType) == 2, "TPrjHmiMap layout");
static_assert(sizeof(TPrjHmiCfg) == 88, "TPrjHmiCfg layout");
static_assert(offsetof(TPrjHmiCfg, slvPort) == 8 && offsetof(TPrjHmiCfg, baudIndex) == 12,
              "TPrjHmiCfg layout");
static_assert(offsetof(TPrjHmiCfg, map) == 24, "TPrjHmiCfg layout");
static_assert(sizeof(TPrjTaskRec) == 8, "TPrjTaskRec layout");

constexpr int kPrjAxisSlots = 16;
constexpr int kPrjShownAxes = 10;
constexpr int kPrjSysPosCount = 8;
constexpr int kPrjHmiMapCount = 8;
constexpr int kPrjTaskCount = 24;
constexpr int kPrjCyclicTaskNo = 25;
constexpr int kPrjMaxCyclicPeriod = 1000000; // microseconds
constexpr qint64 kMcCfgFileSize = sizeof(TPrjMcCfg) + 4;
constexpr qint64 kHmiCfgFileSize = 4 + sizeof(TPrjHmiCfg) + 4;
constexpr qint64 kTaskCfgFileSize = kPrjTaskCount * sizeof(TPrjTaskRec);
constexpr uint32_t kHmiCfgLeadWord = 100;

// Results of the file functions.
enum PrjCfgResult : short {
    kPrjCfgOk = 0,
    kPrjCfgCannotOpen = 2, // cannot open for reading, or cannot create for writing
    kPrjCfgBadRecord = 3,  // short record, short checksum or checksum mismatch
    kPrjCfgShortWrite = 4, // the bytes did not all reach the file
};

// Unsigned 32-bit wrapping sum of the bytes.
KV_SCPT_COMM_EXPORT uint32_t PrjCfgSum(const void* data, std::size_t size);

// A null record or table is refused with 2 before the file is touched.
// The readers fill the caller's record only when the whole file checked out; on failure it is untouched.
KV_SCPT_COMM_EXPORT short ReadMcCfg(const QString& path, TPrjMcCfg* record);
KV_SCPT_COMM_EXPORT short ReadHmiCfg(const QString& path, TPrjHmiCfg* record);
// Reads the first 192 bytes of task.cfg into table[24]: 0, 2, or 3 when the file is shorter.
KV_SCPT_COMM_EXPORT short ReadTaskCfg(const QString& path, TPrjTaskRec* table);

// The writers write a temporary file beside the target and rename it over the target, so a failed write never
// leaves a truncated file behind.
KV_SCPT_COMM_EXPORT short WriteMcCfg(const QString& path, const TPrjMcCfg* record);
KV_SCPT_COMM_EXPORT short WriteHmiCfg(const QString& path, const TPrjHmiCfg* record);
KV_SCPT_COMM_EXPORT short WriteTaskCfg(const QString& path, const TPrjTaskRec* table);

// File places: folder + "config/" + name (project folder or application folder).
KV_SCPT_COMM_EXPORT QString PrjConfigFilePath(const QString& folder, const QString& fileName);
// The application folder that holds the default mc.cfg and task.cfg: the program's folder unless a host or a
// test chose another one (an empty text brings the program's folder back).
KV_SCPT_COMM_EXPORT QString PrjAppFolder();
KV_SCPT_COMM_EXPORT void PrjSetAppFolder(const QString& folder);

// Defaults.
KV_SCPT_COMM_EXPORT void PrjMcCfgFactoryDefault(TPrjMcCfg* record);
KV_SCPT_COMM_EXPORT void PrjHmiCfgDefault(TPrjHmiCfg* record);
// task[24] = {0, 5, 0, 0}; exTask[24] = {0, 1000, 0, 0} (cyclic period 1000 us).
KV_SCPT_COMM_EXPORT void PrjTaskDefaults(TPrjTaskRec* task, TPrjTaskRec* exTask);

// Cyclic period in microseconds, kept as type * 10000 + prio.
KV_SCPT_COMM_EXPORT int PrjCyclicPeriod(const TPrjTaskRec& rec);
KV_SCPT_COMM_EXPORT void PrjSetCyclicPeriod(TPrjTaskRec& rec, int periodUs);

// Pieces of the generated calls.
KV_SCPT_COMM_EXPORT int PrjHomeEdgeMask(const TPrjAxisCfg& axis);
KV_SCPT_COMM_EXPORT int PrjModbusMode(int hmiType);
KV_SCPT_COMM_EXPORT int PrjBaudRate(int baudIndex);

// Bodies of the generated configuration functions: one element per line, each ending in '\n'. The caller
// writes "function mc_config()" / "task_config()" / "hmi_config()" before and "end" after.
KV_SCPT_COMM_EXPORT QList<QByteArray> PrjMcConfigLines(const TPrjMcCfg& cfg);
KV_SCPT_COMM_EXPORT QList<QByteArray> PrjTaskConfigLines(const TPrjTaskRec* task, const TPrjTaskRec* exTask);
KV_SCPT_COMM_EXPORT QList<QByteArray> PrjHmiConfigLines(const TPrjHmiCfg& cfg);
// Whether the HMI section is written at all (the file exists and this is true).
KV_SCPT_COMM_EXPORT bool PrjHmiSectionWanted(const TPrjHmiCfg& cfg);
