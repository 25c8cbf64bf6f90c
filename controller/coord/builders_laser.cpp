// Segment builders of the laser, high-speed IO, emergency-stop input, advanced buffered IO and stop
// steps of a buffered stream. Each checks its crd and arguments in its fixed order, fills one record
// and hands it over.
#include "builders.h"

#include "builder_parts.h"
#include "crd_state.h"

#include <cstring>

namespace vyl::crd {

using namespace parts;

// Gate runs before the arguments are looked at, so a refused crd is reported ahead of a bad on or
// channel. With on = 2 and channel = 2 the caller gets 578, because on is tested first.
int16_t CrdSegLaserOnOff(uint16_t crd, uint32_t segNo, uint16_t on, uint16_t channel) {
    if (const int16_t g = Gate(crd, 576, 577))
        return g;
    if (on > 1)
        return 578;
    if (channel > 1)
        return 579;
    return ChannelValue(crd, kSegLaserOnOff, segNo, channel, on);
}

int16_t CrdSegLaserPower(uint16_t crd, uint32_t segNo, uint32_t power, uint16_t channel) {
    if (const int16_t g = Gate(crd, 580, 581))
        return g;
    // The record carries power as a signed 32-bit value, so the test is made on the converted
    // number: 2147483647 passes, while 2147483648 turns negative and returns 582.
    if (int32_t(power) < 0)
        return 582;
    if (channel > 1)
        return 583;
    return ChannelValue(crd, kSegLaserPower, segNo, channel, int32_t(power));
}

int16_t CrdSegLaserSetFollow(uint16_t crd, uint32_t segNo, double follow, uint16_t value, int16_t channel) {
    if (const int16_t g = Gate(crd, 580, 565))
        return g;
    // Channel is signed here, unlike in the on/off and power builders, so negatives must be
    // refused before the cast below; otherwise -1 would become channel 65535.
    if (channel < 0 || channel > 1)
        return 583;
    if (!Finite(follow))
        return kErrArgs;
    return ChannelValue(crd, kSegLaserFollow, segNo, uint16_t(channel), value, follow);
}

// This builder asks BuilderIndex directly instead of Gate, so one code, 1179, covers a refused
// crd. The caller must supply five readable words in values.
int16_t CrdSegLaserSetParam(uint16_t crd, uint32_t segNo, const uint32_t values[5], uint16_t channel) {
    if (BuilderIndex(crd) < 0)
        return 1179;
    if (channel > 1)
        return 574;
    // The first two words are held to 16 bits although the record stores all five as 32-bit
    // numbers: 65535 goes on, 65536 is refused. The other three are copied without a range test.
    if (values[0] > 65535)
        return 572;
    if (values[1] > 65535)
        return 573;
    SegRecord r = Blank(kSegLaserParam, segNo, 1);
    r.u.laserParam.channel = channel;
    for (int i = 0; i < 5; ++i)
        r.u.laserParam.values[i] = int32_t(values[i]);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegLaserTimeArrayExe(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t channel) {
    if (const int16_t g = Gate(crd, 576, 661))
        return g;
    if (channel > 1)
        return 662;
    // Groups run from 0 to 11. The channel was tested first, so channel 2 with group 12 returns
    // 662, not 663.
    if (group > 11)
        return 663;
    return ChannelValue(crd, kSegLaserTimeArray, segNo, channel, group);
}

int16_t CrdSegSHIOSetParam(uint16_t crd, uint32_t segNo, double delay, double gateTime, double gateDistance,
                           int16_t channel) {
    if (const int16_t g = Gate(crd, 1179, 1180))
        return g;
    // The range is written as a negated "inside" test so that NaN, for which both comparisons are
    // false, is refused too. Zero is refused and 0.0009 itself is accepted.
    if (!(gateTime > 0 && gateTime <= 0.0009))
        return 508;
    if (!NotNegative(delay))
        return 509;
    // Infinity would satisfy the lower bound of 1.0, hence the extra Finite test.
    if (!(gateDistance >= 1.0 && Finite(gateDistance)))
        return 510;
    SegRecord r = Blank(kSegShioParam, segNo, 1);
    r.u.shioParam.delay = delay;
    r.u.shioParam.gateTime = gateTime;
    r.u.shioParam.gateDistance = gateDistance;
    r.u.shioParam.channel = uint8_t(channel);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSHIOGatePulse(uint16_t crd, uint32_t segNo, double gateTime, double gateFrq, int32_t outCount,
                            uint16_t channel) {
    if (const int16_t g = Gate(crd, 862, 863))
        return g;
    if (!NotNegative(gateTime))
        return 864;
    if (!Positive(gateFrq))
        return 865;
    // A count of zero passes; negative counts alone are refused. The time, frequency and count
    // tests come before the channel test, so their codes win when several arguments are bad.
    if (outCount < 0)
        return 866;
    if (channel > 1)
        return 867;
    SegRecord r = Blank(kSegShioGatePulse, segNo, 1);
    r.u.shioPulse.channel = channel;
    r.u.shioPulse.outCount = outCount;
    r.u.shioPulse.gateFrq = gateFrq;
    r.u.shioPulse.gateTime = gateTime;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSHIOChangeAxisMask(uint16_t crd, uint32_t segNo, uint16_t mask, uint16_t channel) {
    if (const int16_t g = Gate(crd, 862, 863))
        return g;
    // At most two of the low eight bits may be set: 0x03 passes and 0x07, with three bits, returns
    // 515. Bits above the low eight are not counted, and an empty mask passes.
    if (__builtin_popcount(mask & 0xFFu) > 2)
        return 515;
    if (channel > 1)
        return 867;
    SegRecord r = Blank(kSegShioAxisMask, segNo, 1);
    r.u.shioMask.channel = channel;
    r.u.shioMask.mask = mask;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSHIOMinFrq(uint16_t crd, uint32_t segNo, uint32_t frequency, uint16_t channel) {
    if (const int16_t g = Gate(crd, 1179, 1180))
        return g;
    SegRecord r = Blank(kSegShioMinFrq, segNo, 1);
    r.u.shioMinFrq.frequency = frequency;
    r.u.shioMinFrq.channel = uint8_t(channel);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegSHIOGate(uint16_t crd, uint32_t segNo, bool on) {
    // The flag picks the pair of refusal codes here and the segment kind below. The record needs
    // no payload, because the kind alone tells on from off.
    if (const int16_t g = on ? Gate(crd, 500, 501) : Gate(crd, 502, 503))
        return g;
    SegRecord r = Blank(on ? kSegShioGateOn : kSegShioGateOff, segNo, 1);
    return CrdSegSubmit(crd, &r);
}

// TSHIOPara: +0 arry i16, +2 outm i16, +4 src i16, +6 msk i16, +8 delay f64, +16 gtime f64, +24 dist i32,
// +28 rev1 i32, +32 rev2 i32. delay and src stay with the controller's own set-up.
int16_t CrdSegSHIOConfigPara(uint16_t crd, uint32_t segNo, const uint8_t* shio, uint16_t channel) {
    if (const int16_t g = Gate(crd, 1179, 1180))
        return g;
    // The null test must stay on the left: it short-circuits before At reads the double at offset
    // 16.
    if (!shio || !Finite(At<double>(shio, 16)))
        return kErrArgs;
    SegRecord r = Blank(kSegShioConfig, segNo, 1);
    SegShioConfig& c = r.u.shioConfig;
    c.gtime = At<double>(shio, 16);
    c.dist = At<int32_t>(shio, 24);
    c.channel = uint8_t(channel);
    // The narrower fields keep the low bits of what the caller stored: arry, outm and rev2 one
    // byte, rev1 and msk two. An outm of -1 would thus travel as 255.
    c.arry = uint8_t(At<int16_t>(shio, 0));
    c.outm = uint8_t(At<int16_t>(shio, 2));
    c.rev2 = uint8_t(At<int32_t>(shio, 32));
    c.rev1 = uint16_t(At<int32_t>(shio, 28));
    c.msk = uint16_t(At<int16_t>(shio, 6));
    return CrdSegSubmit(crd, &r, kErrPushRefused);
}

int16_t CrdSegSetEstopDI(uint16_t crd, uint32_t segNo, uint16_t axis, uint16_t index, int16_t sense) {
    if (const int16_t g = Gate(crd, 732, 1184))
        return g;
    if (axis > 7)
        return 733;
    // The chan record is shared between segment kinds. Here channel holds the axis, sub the low
    // byte of sense, and value the input index.
    SegRecord r = Blank(kSegEstopDi, segNo, 0);
    r.u.chan.channel = axis;
    r.u.chan.sub = uint8_t(sense);
    r.u.chan.value = index;
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegEstopDIExOnOff(uint16_t crd, uint32_t segNo, uint16_t group, uint16_t on) {
    if (const int16_t g = Gate(crd, 732, 1184))
        return g;
    if (group > 1)
        return 1529;
    // The same chan record is filled differently from CrdSegSetEstopDI: channel carries on and sub
    // carries the group. Code that reads it must look at the segment kind first.
    SegRecord r = Blank(kSegEstopDiEx, segNo, 0);
    r.u.chan.channel = on;
    r.u.chan.sub = uint8_t(group);
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegAdvBufIoOnAfterLen(uint16_t crd, uint32_t segNo, uint32_t len, uint32_t value,
                                 int16_t channel) {
    if (const int16_t g = Gate(crd, 779, 780))
        return g;
    if (int32_t(len) < 0)
        return 781;
    SegRecord r = Blank(kSegIoOnAfterLen, segNo, 1);
    // The initialisers follow the field order of wordsValue: channel, low 16 bits of value,
    // length, and the rest zeroed. Reordering that struct would silently change what is sent.
    r.u.wordsValue = {uint16_t(channel), uint16_t(value), int32_t(len), {}};
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegAdvBufIoOffBeforeLen(uint16_t crd, uint32_t segNo, uint32_t len, uint16_t channel) {
    if (const int16_t g = Gate(crd, 784, 785))
        return g;
    if (int32_t(len) < 0)
        return 786;
    SegRecord r = Blank(kSegIoOffBeforeLen, segNo, 1);
    // The second word is zero because switching off takes no output value from the caller.
    r.u.wordsValue = {channel, 0, int32_t(len), {}};
    return CrdSegSubmit(crd, &r);
}

int16_t CrdSegBufStopMtn(uint16_t crd, uint32_t segNo, int16_t crdIdx) {
    if (const int16_t g = Gate(crd, 1447, 1448))
        return g;
    // The accepted values are -1, 0 and 1. The record's word is unsigned, so -1 is stored as 65535
    // and has to be read back as a signed 16-bit number.
    if (crdIdx < -1 || crdIdx > 1)
        return 1449;
    SegRecord r = Blank(kSegStopMtn, segNo, 0);
    r.u.words.w16 = uint16_t(crdIdx);
    return CrdSegSubmit(crd, &r);
}

} // namespace vyl::crd
