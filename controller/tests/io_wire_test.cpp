// Wire bytes, results, out-parameters and log lines of the device-level IO family: every export sends
// handle byte 00 (device 1 as 0x100).
#include "mt_wire.h"

#include <cinttypes>

namespace {

using WireIoTest = WireTest;

// One body covers the whole table, so a further export is tested by adding a row. A row runs from
// the call to the argument bytes sent, the reply bytes, the out-parameter as text and the log
// line. In GetDI, index 0 goes out as 00 00, the reply AA 00 00 00 reads back as 170 and the log
// shows 0xAA. Number formats in the log differ between exports: SetEncMode logs 0x4500 as 17664
// while GetEncMode logs it in hex, and GetEncVel logs 1.5 as 1.500, so the log text is spelled out
// in the row.
TEST_P(WireIoTest, SendsDocumentedBytes) {
    // Rows that read a single value start their variable at 9, which no row expects back, so a
    // call that returns 0 without writing its out-parameter gives "9" and not the expected text.
    // The two backed-variable group rows start from a zeroed array and report its first and last
    // byte instead: 1,127 comes from indexes 0 and 111, and 2,126 from 0 and 175, so a copy that
    // stops short shows up.
    RunCase(GetParam());
}

// Numbers go out low byte first and without padding: IOModuleWr16Bit puts 0x1234 as 34 12 straight
// after two one-byte fields, at offset 2. Field widths differ between similar exports:
// SetIOModuleEn sends its 1 as one byte, IOModuleSetEn as two. SetDOGroup sends the value before
// the group but logs the group first, while SetDOGroupEx logs in call order. GetDOBit uses the
// same command 10 as GetDIBit and tells outputs apart by adding 10000: bit 3 becomes 10003,
// 0x2713, sent as 13 27, and the log shows the raised number.
const WireCase kIoCases[] = {
    {"SetDO", CALL(return VYL_SetDO(kDev, 1, 0x80000001u);), 7, 0, "01 00 01 00 00 80", 0, "", 0, "",
     "VYL_SetDO(0x1,1,0x80000001) = 0\r\n"},
    {"GetDO", CALL(uint32_t v = 9; int16_t r = VYL_GetDO(kDev, 0, &v); o = Fmt("%u", v); return r;), 15, 0,
     "00 00", 0, "FF 00 00 00", 0, "255", "VYL_GetDO(0x1,0,0xFF) = 0\r\n"},
    {"SetDOBit", CALL(return VYL_SetDOBit(kDev, 5, 1);), 8, 0, "05 00 01 00", 0, "", 0, "",
     "VYL_SetDOBit(0x1,5,1) = 0\r\n"},
    {"SetDOGroupSendsValueThenGroup", CALL(return VYL_SetDOGroup(kDev, 65535, 1);), 400, 0,
     "FF FF 00 00 01 00", 0, "", 0, "", "VYL_SetDOGroup(0x1,1,0xFFFF) = 0\r\n"},
    {"SetDOGroupEx", CALL(return VYL_SetDOGroupEx(kDev, 0x10, 2, 3);), 1062, 0, "10 00 00 00 02 00 03 00", 0,
     "", 0, "", "VYL_SetDOGroupEx(0x1,0x10,2,3) = 0\r\n"},
    {"GetDOGroup", CALL(uint32_t v = 9; int16_t r = VYL_GetDOGroup(kDev, &v, 1); o = Fmt("%u", v); return r;),
     19, 0, "01 00", 0, "0F 00 00 00", 0, "15", "VYL_GetDOGroup(0x1,0xF,1) = 0\r\n"},
    {"GetDIGroup", CALL(uint32_t v = 9; int16_t r = VYL_GetDIGroup(kDev, &v, 2); o = Fmt("%u", v); return r;),
     18, 0, "02 00", 0, "00 01 00 00", 0, "256", "VYL_GetDIGroup(0x1,0x100,2) = 0\r\n"},
    {"GetDI", CALL(uint32_t v = 9; int16_t r = VYL_GetDI(kDev, 0, &v); o = Fmt("%u", v); return r;), 9, 0,
     "00 00", 0, "AA 00 00 00", 0, "170", "VYL_GetDI(0x1,0,0xAA) = 0\r\n"},
    {"GetDIBit", CALL(int16_t v = 9; int16_t r = VYL_GetDIBit(kDev, 4, &v); o = Fmt("%d", v); return r;), 10,
     0, "04 00", 0, "01 00", 0, "1", "VYL_GetDIBit(0x1,4,1) = 0\r\n"},
    {"GetDOBitSendsBitPlus10000",
     CALL(int16_t v = 9; int16_t r = VYL_GetDOBit(kDev, 3, &v); o = Fmt("%d", v); return r;), 10, 0, "13 27",
     0, "01 00", 0, "1", "VYL_GetDOBit(0x1,10003,1) = 0\r\n"},
    {"GetEncPos", CALL(int32_t v = 9; int16_t r = VYL_GetEncPos(kDev, 2, &v); o = Fmt("%d", v); return r;),
     11, 0, "02 00", 0, "E8 03 00 00", 0, "1000", "VYL_GetEncPos(0x1,2,1000) = 0\r\n"},
    {"SetEncPos", CALL(return VYL_SetEncPos(kDev, 2, -1);), 60, 0, "02 00 FF FF FF FF", 0, "", 0, "",
     "VYL_SetEncPos(0x1,2,-1) = 0\r\n"},
    {"GetEncVel", CALL(double v = 9; int16_t r = VYL_GetEncVel(kDev, 1, &v); o = Fmt("%g", v); return r;), 17,
     0, "01 00", 0, "00 00 00 00 00 00 F8 3F", 0, "1.5", "VYL_GetEncVel(0x1,1,1.500) = 0\r\n"},
    {"SetEncMode", CALL(return VYL_SetEncMode(kDev, 1, 0x4500);), 12, 0, "01 00 00 45", 0, "", 0, "",
     "VYL_SetEncMode(0x1,1,17664) = 0\r\n"},
    {"GetEncMode", CALL(uint16_t v = 9; int16_t r = VYL_GetEncMode(kDev, 1, &v); o = Fmt("%u", v); return r;),
     14, 0, "01 00", 0, "00 45", 0, "17664", "VYL_GetEncMode(0x1,1,0x4500) = 0\r\n"},
    {"SetVar8BSendsTwelveBytes", CALL(return VYL_SetVar8B(kDev, 5, -1);), 152, 0,
     "05 00 00 00 FF FF FF FF FF FF FF FF", 0, "", 0, "", "VYL_SetVar8B(0x1,5,-1) = 0\r\n"},
    {"GetVar8B",
     CALL(int64_t v = 9; int16_t r = VYL_GetVar8B(kDev, 10000, &v); o = Fmt("%" PRId64, v); return r;), 153,
     0, "10 27 00 00", 0, "08 00 00 00 00 00 00 00", 0, "8", "VYL_GetVar8B(0x1,10000,8) = 0\r\n"},
    {"SysSetVar8B", CALL(return VYL_SysSetVar8B(kDev, 1, 0x0102030405060708LL);), 154, 0,
     "01 00 00 00 08 07 06 05 04 03 02 01", 0, "", 0, "", "VYL_SysSetVar8B(0x1,1,72623859790382856) = 0\r\n"},
    {"SysGetVar8B",
     CALL(int64_t v = 9; int16_t r = VYL_SysGetVar8B(kDev, 1, &v); o = Fmt("%" PRId64, v); return r;), 155, 0,
     "01 00 00 00", 0, "00 00 00 00 00 00 00 80", 0, "-9223372036854775808",
     "VYL_SysGetVar8B(0x1,1,-9223372036854775808) = 0\r\n"},
    {"GetBackedVarGroup1",
     CALL(uint8_t b[112] = {}; int16_t r = VYL_GetBackedVarGroup1(kDev, b); o = Fmt("%u,%u", b[0], b[111]);
          return r;),
     167, 0, "", 0, "01 " + Z(110) + " 7F", 0, "1,127", "VYL_GetBackedVarGroup1(0x1,backvar) = 0\r\n"},
    {"GetBackedVarGroup2",
     CALL(uint8_t b[176] = {}; int16_t r = VYL_GetBackedVarGroup2(kDev, b); o = Fmt("%u,%u", b[0], b[175]);
          return r;),
     1007, 0, "", 0, "02 " + Z(174) + " 7E", 0, "2,126", "VYL_GetBackedVarGroup2(0x1,backvar) = 0\r\n"},
    {"SetBackedVarOnOff", CALL(return VYL_SetBackedVarOnOff(kDev, 1);), 168, 0, "01 00", 0, "", 0, "",
     "VYL_SetBackedVarOnOff(0x1,1) = 0\r\n"},
    {"GetBackedVarOnOff",
     CALL(int16_t v = 9; int16_t r = VYL_GetBackedVarOnOff(kDev, &v); o = Fmt("%d", v); return r;), 169, 0,
     "", 0, "01 00", 0, "1", "VYL_GetBackedVarOnOff(0x1,1) = 0\r\n"},
    {"GetIOModuleSts",
     CALL(uint32_t v = 9; int16_t r = VYL_GetIOModuleSts(kDev, &v); o = Fmt("%u", v); return r;), 171, 0, "",
     0, "03 00 00 00", 0, "3", "VYL_GetIOModuleSts(0x1,0x3) = 0\r\n"},
    {"SetIOModuleEnSendsOneByte", CALL(return VYL_SetIOModuleEn(kDev, 1);), 170, 0, "01", 0, "", 0, "",
     "VYL_SetIOModuleEn(0x1,1) = 0\r\n"},
    {"IOModuleSetEnSendsThreeBytes", CALL(return VYL_IOModuleSetEn(kDev, 2, 1);), 1125, 0, "02 01 00", 0, "",
     0, "", "VYL_IOModuleSetEn(0x1,2,1) = 0\r\n"},
    {"IOModuleWr8Bit", CALL(return VYL_IOModuleWr8Bit(kDev, 1, 2, 0xAB);), 1116, 0, "01 02 AB", 0, "", 0, "",
     "VYL_IOModuleWr8Bit(0x1,1,2,0xAB) = 0\r\n"},
    {"IOModuleWr16BitAtOddOffset", CALL(return VYL_IOModuleWr16Bit(kDev, 1, 3, 0x1234);), 1117, 0,
     "01 03 34 12", 0, "", 0, "", "VYL_IOModuleWr16Bit(0x1,1,3,0x1234) = 0\r\n"},
    {"IOModuleWr32Bit", CALL(return VYL_IOModuleWr32Bit(kDev, 1, 4, 0xDEADBEEFu);), 1118, 0,
     "01 04 EF BE AD DE", 0, "", 0, "", "VYL_IOModuleWr32Bit(0x1,1,4,0xDEADBEEF) = 0\r\n"},
    {"IOModuleRdOut8Bit",
     CALL(uint8_t v = 9; int16_t r = VYL_IOModuleRdOut8Bit(kDev, 1, 2, &v); o = Fmt("%u", v); return r;),
     1119, 0, "01 02", 0, "AB", 0, "171", "VYL_IOModuleRdOut8Bit(0x1,1,2,0xAB) = 0\r\n"},
    {"IOModuleRdOut16Bit",
     CALL(uint16_t v = 9; int16_t r = VYL_IOModuleRdOut16Bit(kDev, 1, 3, &v); o = Fmt("%u", v); return r;),
     1120, 0, "01 03", 0, "34 12", 0, "4660", "VYL_IOModuleRdOut16Bit(0x1,1,3,0x1234) = 0\r\n"},
    {"IOModuleRdOut32Bit",
     CALL(uint32_t v = 9; int16_t r = VYL_IOModuleRdOut32Bit(kDev, 1, 4, &v); o = Fmt("%u", v); return r;),
     1121, 0, "01 04", 0, "EF BE AD DE", 0, "3735928559",
     "VYL_IOModuleRdOut32Bit(0x1,1,4,0xDEADBEEF) = 0\r\n"},
    {"IOModuleRd8Bit",
     CALL(uint8_t v = 9; int16_t r = VYL_IOModuleRd8Bit(kDev, 2, 0, &v); o = Fmt("%u", v); return r;), 1122,
     0, "02 00", 0, "0F", 0, "15", "VYL_IOModuleRd8Bit(0x1,2,0,0xF) = 0\r\n"},
    {"IOModuleRd16Bit",
     CALL(uint16_t v = 9; int16_t r = VYL_IOModuleRd16Bit(kDev, 2, 1, &v); o = Fmt("%u", v); return r;), 1123,
     0, "02 01", 0, "00 80", 0, "32768", "VYL_IOModuleRd16Bit(0x1,2,1,0x8000) = 0\r\n"},
    {"IOModuleRd32Bit",
     CALL(uint32_t v = 9; int16_t r = VYL_IOModuleRd32Bit(kDev, 2, 4, &v); o = Fmt("%u", v); return r;), 1124,
     0, "02 04", 0, "01 00 00 00", 0, "1", "VYL_IOModuleRd32Bit(0x1,2,4,0x1) = 0\r\n"},
    {"IOModuleGetTypeSendsOneByte",
     CALL(int16_t v = 9; int16_t r = VYL_IOModuleGetType(kDev, 1, &v); o = Fmt("%d", v); return r;), 1126, 0,
     "01", 0, "05 00", 0, "5", "VYL_IOModuleGetType(0x1,1,5) = 0\r\n"},
};

// The lambda makes the row's name the last part of the test name, as in
// Io/WireIoTest.SendsDocumentedBytes/SetDO, so a failure or a filter points at one export.
// GoogleTest needs these names to be unique and made of letters, digits and underscores, and it
// aborts at registration otherwise. The suite name must be the one given to TEST_P; the alias
// WireIoTest gives these cases a suite name of their own on the shared fixture. ValuesIn takes the
// array's length from its type, so an added row runs without a count to update.
INSTANTIATE_TEST_SUITE_P(Io, WireIoTest, ::testing::ValuesIn(kIoCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
