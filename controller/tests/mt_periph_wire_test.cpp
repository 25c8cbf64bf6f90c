// Wire bytes, results, out-parameters and log lines of the peripheral exports: motion-configuration store,
// DAC/ADC, extended emergency-stop inputs and the serial port. The generic channel sends word 1252 with
// [sub-word][reply length][data] or word 1253 with [sub-word][data].
#include "mt_wire.h"

#include <cstring>

namespace {

using WirePeriphTest = WireTest;

// The rows use the same fixture as the other wire tables, under the suite name WirePeriphTest. For
// words 1252 and 1253 the command word alone does not identify the export, so the request bytes
// have to: 02 00 after 1253 is VYL_ClrEstopDIEx, while 02 00 after 1252 is VYL_GetEstopDIEx.
TEST_P(WirePeriphTest, SendsDocumentedBytes) {
    // The serial read rows pin how the count in the reply is bounded. The requested reply length
    // is the wanted count plus two bytes for the count itself: 4 gives 06 00, and 256 gives 258,
    // sent as 02 01. A reply count of 5 for a read of 2 is cut to 2, so b[2] stays 0, and FF FF,
    // which is -1, becomes 0. The caller's count and rt in the log both show the bounded number.
    RunCase(GetParam());
}

// The emergency-stop and serial records travel as 24 bytes with zeros at the end, and their
// getters ask for 18 00, which is 24. VYL_SetEstopDIEx sends the group 2 ahead of the record,
// whose named fields fill the first 12 bytes. The serial record starts with a 32-bit bt, 80 25 00
// 00 for 9600, followed by six 16-bit fields, so rx = 256 is 00 01. When VYL_SetEstopDIEx gets
// status 1529 it returns that number and its expected log text is empty.
const WireCase kPeriphCases[] = {
    {"SaveMotionConfig", CALL(return VYL_SaveMotionConfig(kDev, 1);), 283, 0, "01 00", 0, "", 0, "",
     "VYL_SaveMotionConfig(0x1,1) = 0\r\n"},
    {"SetDacMode", CALL(return VYL_SetDacMode(kDev, 1, 2);), 1012, 0, "01 00 02 00", 0, "", 0, "",
     "VYL_SetDacMode(0x1,1,2) = 0\r\n"},
    {"GetDacMode", CALL(int16_t v = 9; int16_t r = VYL_GetDacMode(kDev, 1, &v); o = Fmt("%d", v); return r;),
     1013, 0, "01 00", 0, "02 00", 0, "2", "VYL_GetDacMode(0x1,1,*) = 0\r\n"},
    {"SetAdcMode", CALL(return VYL_SetAdcMode(kDev, 1, 2, 3);), 1088, 0, "01 00 02 00 03 00", 0, "", 0, "",
     "VYL_SetAdcMode(0x1,1,2,3) = 0\r\n"},
    {"GetAdcMode",
     CALL(uint16_t a = 9, b = 9; int16_t r = VYL_GetAdcMode(kDev, 1, &a, &b); o = Fmt("%u,%u", a, b);
          return r;),
     1089, 0, "01 00", 0, "02 00 03 00", 0, "2,3", "VYL_GetAdcMode(0x1,1,2,3) = 0\r\n"},
    {"SetDac", CALL(return VYL_SetDac(kDev, 0, -100);), 1010, 0, "00 00 9C FF", 0, "", 0, "",
     "VYL_SetDac(0x1,0,-100) = 0\r\n"},
    {"GetDac", CALL(int16_t v = 9; int16_t r = VYL_GetDac(kDev, 0, &v); o = Fmt("%d", v); return r;), 1011, 0,
     "00 00", 0, "9C FF", 0, "-100", "VYL_GetDac(0x1,0,-100) = 0\r\n"},
    {"GetAdc", CALL(int16_t v = 9; int16_t r = VYL_GetAdc(kDev, 3, &v); o = Fmt("%d", v); return r;), 1014, 0,
     "03 00", 0, "E8 03", 0, "1000", "VYL_GetAdc(0x1,3,1000) = 0\r\n"},
    {"ClrEstopDIEx", CALL(return VYL_ClrEstopDIEx(kDev, 1);), 1253, 0, "02 00 01 00", 0, "", 0, "",
     "VYL_ClrEstopDIEx(0x1,1) = 0\r\n"},
    {"SetEstopDIExSendsGroupThenRecord",
     CALL(TEstopDIEx e{}; e.ax = 1; e.tp = 2; e.idx = 3; e.filt = 4; e.sense = 1;
          return VYL_SetEstopDIEx(kDev, &e, 2);),
     1253, 0, "01 00 02 00 01 00 02 00 03 00 04 00 01 00 00 00 " + Z(12), 0, "", 0, "",
     "VYL_SetEstopDIEx(0x1,(ax=1,tp=2,idx=3,filt=4,sense=1),2) = 0\r\n"},
    {"SetEstopDIExLogsNothingOnFailure", CALL(TEstopDIEx e{}; return VYL_SetEstopDIEx(kDev, &e, 5);), 1253, 0,
     "01 00 05 00 " + Z(24), 1529, "", 1529, "", ""},
    {"GetEstopDIEx",
     CALL(TEstopDIEx e{}; int16_t r = VYL_GetEstopDIEx(kDev, &e, 2);
          o = Fmt("%d,%d,%d,%d,%u", e.ax, e.tp, e.idx, e.filt, e.sense); return r;),
     1252, 0, "02 00 18 00 02 00", 0, "01 00 02 00 03 00 04 00 01 00 00 00 " + Z(12), 0, "1,2,3,4,1",
     "VYL_GetEstopDIEx(0x1,*,2) = 0\r\n"},
    {"DevSetStsExCmdEn", CALL(return VYL_DevSetStsExCmdEn(kDev, 1);), 1253, 0, "06 00 01 00", 0, "", 0, "",
     "VYL_DevSetStsExCmdEn(0x1,1) = 0\r\n"},
    {"UartSetPara",
     CALL(TUartPara p{}; p.bt = 9600; p.data = 8; p.stop = 1; p.rx = 256; p.tx = 128;
          return OEM_DevUartSetPara(kDev, &p, 1);),
     1253, 0, "20 00 01 00 80 25 00 00 00 00 08 00 01 00 00 00 00 01 80 00 " + Z(8), 0, "", 0, "",
     "OEM_DevUartSetPara(0x1,bt=9600,md=0,data=8,stop=1,prt=0,rx=256,tx=128,1) = 0\r\n"},
    {"UartGetPara",
     CALL(TUartPara p{}; int16_t r = OEM_DevUartGetPara(kDev, &p, 1);
          o = Fmt("%u,%d,%d,%d,%d,%d,%d", p.bt, p.md, p.data, p.stop, p.prt, p.rx, p.tx); return r;),
     1252, 0, "15 00 18 00 01 00", 0, "00 C2 01 00 01 00 07 00 02 00 01 00 40 00 20 00 " + Z(8), 0,
     "115200,1,7,2,1,64,32", "OEM_DevUartGetPara(0x1,*,1) = 0\r\n"},
    {"UartRead",
     CALL(uint8_t b[8] = {}; int16_t got = 9; int16_t r = OEM_DevUartRead(kDev, b, 4, &got, 1);
          o = Fmt("%d,%.*s", got, got > 0 ? got : 0, reinterpret_cast<char*>(b)); return r;),
     1252, 0, "14 00 06 00 01 00 04 00", 0, "03 00 61 62 63 00", 0, "3,abc",
     "OEM_DevUartRead(0x1,r=4,rt=3,1) = 0\r\n"},
    {"UartReadOf256AsksFor258Bytes",
     CALL(uint8_t b[256] = {}; int16_t got = 9; int16_t r = OEM_DevUartRead(kDev, b, 256, &got, 0);
          o = Fmt("%d,%u", got, b[255]); return r;),
     1252, 0, "14 00 02 01 00 00 00 01", 0, "00 01 " + Z(255) + " 5A", 0, "256,90",
     "OEM_DevUartRead(0x1,r=256,rt=256,0) = 0\r\n"},
    {"UartReadCopiesOnlyWhatWasWanted",
     CALL(uint8_t b[8] = {}; int16_t got = 9; int16_t r = OEM_DevUartRead(kDev, b, 2, &got, 0);
          o = Fmt("%d,%u,%u,%u", got, b[0], b[1], b[2]); return r;),
     1252, 0, "14 00 04 00 00 00 02 00", 0, "05 00 41 42", 0, "2,65,66,0",
     "OEM_DevUartRead(0x1,r=2,rt=2,0) = 0\r\n"},
    {"UartReadNegativeCountCopiesNothing",
     CALL(uint8_t b[4] = {}; int16_t got = 9; int16_t r = OEM_DevUartRead(kDev, b, 2, &got, 0);
          o = Fmt("%d,%u", got, b[0]); return r;),
     1252, 0, "14 00 04 00 00 00 02 00", 0, "FF FF 41 42", 0, "0,0",
     "OEM_DevUartRead(0x1,r=2,rt=0,0) = 0\r\n"},
    {"UartWrite",
     CALL(const uint8_t d[2] = {'h', 'i'}; int16_t w = 9; int16_t r = OEM_DevUartWrite(kDev, d, 2, &w, 1);
          o = Fmt("%d", w); return r;),
     1252, 0, "13 00 02 00 01 00 02 00 68 69", 0, "02 00", 0, "2", "OEM_DevUartWrite(0x1,l=2,w=2,1) = 0\r\n"},
    {"UartGetRxLen",
     CALL(int16_t c = 9; uint32_t v = 9; int16_t r = OEM_DevUartGetRxLen(kDev, &c, &v, 1);
          o = Fmt("%d,%u", c, v); return r;),
     1252, 0, "12 00 06 00 01 00", 0, "05 00 0A 00 00 00", 0, "5,10",
     "OEM_DevUartGetRxLen(0x1,5,10,1) = 0\r\n"},
    {"UartClrRx", CALL(return OEM_DevUartClrRx(kDev, 1);), 1253, 0, "1F 00 01 00", 0, "", 0, "",
     "OEM_DevUartClrRx(0x1,1) = 0\r\n"},
    {"UartOnOff", CALL(return OEM_DevUartOnOff(kDev, 1, 1);), 1253, 0, "1E 00 01 00 01 00", 0, "", 0, "",
     "OEM_DevUartOnOff(0x1,1,1) = 0\r\n"},
};

// Row names become test names, so they must be unique here and hold only letters, digits or
// underscores. The log formats are not uniform: VYL_GetDacMode prints * for its output, while
// VYL_GetDac and VYL_GetAdc print the value read, so a changed format has to be matched in its own
// row.
INSTANTIATE_TEST_SUITE_P(Periph, WirePeriphTest, ::testing::ValuesIn(kPeriphCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
