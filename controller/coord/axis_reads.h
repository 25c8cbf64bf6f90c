// The few device reads of the axis family that the host look-ahead needs: the axis positions of the
// extended status pack, an axis's velocity limit and the controller's profile period. They are the same
// exchanges as the axis exports, made without a command-log line of their own.
#pragma once
#include <cstdint>

namespace vyl::crd {

constexpr int kStatusPackAxes = 12;

// Positions of device axes 0..11 from the 388-byte extended status pack read on axis 1 of `device`.
int16_t ReadAxisPositions(uint16_t device, int32_t pos[kStatusPackAxes]);
// maxVel of the axis's safety parameters, pulses/ms.
int16_t ReadAxisMaxVel(uint16_t axisHandle, double* maxVel);
// The controller's profile period, microseconds.
int16_t ReadProfilePeriod(uint16_t device, uint16_t* periodUs);

} // namespace vyl::crd
