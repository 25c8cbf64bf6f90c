// The device reads of the axis family that the host look-ahead needs, through the axis exports: the
// axis positions of the extended status pack, an axis's velocity limit and the profile period.
#pragma once
#include <cstdint>

namespace vyl::crd {

constexpr int kStatusPackAxes = 12;

// Positions of device axes 0..11 from the extended status pack read on axis 1 of `device`, pulses.
int16_t ReadAxisPositions(uint16_t device, int32_t pos[kStatusPackAxes]);
// maxVel of the axis's safety parameters, pulses/ms.
int16_t ReadAxisMaxVel(uint16_t axisHandle, double* maxVel);
// The controller's profile period, microseconds.
int16_t ReadProfilePeriod(uint16_t device, uint16_t* periodUs);

} // namespace vyl::crd
