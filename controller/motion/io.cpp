// The device-level IO family: general outputs and inputs (words, bits, groups), auxiliary encoders, the
// controller's 64-bit user and system variables, the battery-backed variable groups and the extension IO
// modules. Every export takes the device handle and sends it as device << 8.
#include "lib/export.h"

// ---- outputs and inputs ---------------------------------------------------------------------------------

// One row per export, laid out as signature, exchange, log line.
// clang-format off
VYL_EXPORT(VYL_SetDO, (uint16_t dev, uint16_t group, uint32_t value),
           Send(Dev(dev), 7, group, value),
           "VYL_SetDO(0x%X,%d,0x%X) = %d\r\n", dev, group, value)
VYL_EXPORT(VYL_GetDO, (uint16_t dev, uint16_t group, uint32_t* value),
           Query(Dev(dev), 15, To(value), group),
           "VYL_GetDO(0x%X,%d,0x%X) = %d\r\n", dev, group, *value)
VYL_EXPORT(VYL_SetDOBit, (uint16_t dev, uint16_t bit, uint16_t value),
           Send(Dev(dev), 8, bit, value),
           "VYL_SetDOBit(0x%X,%d,%d) = %d\r\n", dev, bit, value)
VYL_EXPORT(VYL_SetDOGroup, (uint16_t dev, uint32_t value, uint16_t group),
           Send(Dev(dev), 400, value, group),
           "VYL_SetDOGroup(0x%X,%d,0x%X) = %d\r\n", dev, group, value)
VYL_EXPORT(VYL_SetDOGroupEx, (uint16_t dev, uint32_t value, uint16_t group, uint16_t extra),
           Send(Dev(dev), 1062, value, group, extra),
           "VYL_SetDOGroupEx(0x%X,0x%X,%d,%d) = %d\r\n", dev, value, group, extra)
VYL_EXPORT(VYL_GetDOGroup, (uint16_t dev, uint32_t* value, uint16_t group),
           Query(Dev(dev), 19, To(value), group),
           "VYL_GetDOGroup(0x%X,0x%X,%d) = %d\r\n", dev, *value, group)
VYL_EXPORT(VYL_GetDIGroup, (uint16_t dev, uint32_t* value, uint16_t group),
           Query(Dev(dev), 18, To(value), group),
           "VYL_GetDIGroup(0x%X,0x%X,%d) = %d\r\n", dev, *value, group)
VYL_EXPORT(VYL_GetDI, (uint16_t dev, uint16_t group, uint32_t* value),
           Query(Dev(dev), 9, To(value), group),
           "VYL_GetDI(0x%X,%d,0x%X) = %d\r\n", dev, group, *value)
VYL_EXPORT(VYL_GetDIBit, (uint16_t dev, uint16_t bit, int16_t* value),
           Query(Dev(dev), 10, To(value), bit),
           "VYL_GetDIBit(0x%X,%d,%d) = %d\r\n", dev, bit, *value)
// An output bit is read through the input-bit command: bit numbers from 10000 address the outputs.
VYL_EXPORT(VYL_GetDOBit, (uint16_t dev, uint16_t bit, int16_t* value),
           Query(Dev(dev), 10, To(value), uint16_t(bit + 10000)),
           "VYL_GetDOBit(0x%X,%d,%d) = %d\r\n", dev, bit + 10000, *value)

// ---- auxiliary encoders -----------------------------------------------------------------------------------

VYL_EXPORT(VYL_GetEncPos, (uint16_t dev, uint16_t encoder, int32_t* pos),
           Query(Dev(dev), 11, To(pos), encoder),
           "VYL_GetEncPos(0x%X,%d,%d) = %d\r\n", dev, encoder, *pos)
VYL_EXPORT(VYL_SetEncPos, (uint16_t dev, uint16_t encoder, int32_t pos),
           Send(Dev(dev), 60, encoder, pos),
           "VYL_SetEncPos(0x%X,%d,%d) = %d\r\n", dev, encoder, pos)
VYL_EXPORT(VYL_GetEncVel, (uint16_t dev, uint16_t encoder, double* vel),
           Query(Dev(dev), 17, To(vel), encoder),
           "VYL_GetEncVel(0x%X,%d,%.3f) = %d\r\n", dev, encoder, *vel)
VYL_EXPORT(VYL_SetEncMode, (uint16_t dev, uint16_t encoder, uint16_t mode),
           Send(Dev(dev), 12, encoder, mode),
           "VYL_SetEncMode(0x%X,%d,%d) = %d\r\n", dev, encoder, mode)
VYL_EXPORT(VYL_GetEncMode, (uint16_t dev, uint16_t encoder, uint16_t* mode),
           Query(Dev(dev), 14, To(mode), encoder),
           "VYL_GetEncMode(0x%X,%d,0x%X) = %d\r\n", dev, encoder, *mode)

// ---- variables -------------------------------------------------------------------------------------------

VYL_EXPORT(VYL_SetVar8B, (uint16_t dev, uint32_t index, int64_t value),
           Send(Dev(dev), 152, index, value),
           "VYL_SetVar8B(0x%X,%d,%" PRId64 ") = %d\r\n", dev, index, value)
VYL_EXPORT(VYL_GetVar8B, (uint16_t dev, uint32_t index, int64_t* value),
           Query(Dev(dev), 153, To(value), index),
           "VYL_GetVar8B(0x%X,%d,%" PRId64 ") = %d\r\n", dev, index, *value)
VYL_EXPORT(VYL_SysSetVar8B, (uint16_t dev, uint32_t index, int64_t value),
           Send(Dev(dev), 154, index, value),
           "VYL_SysSetVar8B(0x%X,%d,%" PRId64 ") = %d\r\n", dev, index, value)
VYL_EXPORT(VYL_SysGetVar8B, (uint16_t dev, uint32_t index, int64_t* value),
           Query(Dev(dev), 155, To(value), index),
           "VYL_SysGetVar8B(0x%X,%d,%" PRId64 ") = %d\r\n", dev, index, *value)
VYL_EXPORT(VYL_GetBackedVarGroup1, (uint16_t dev, uint8_t* buffer),
           Query(Dev(dev), 167, To(buffer, 112)),
           "VYL_GetBackedVarGroup1(0x%X,backvar) = %d\r\n", dev)
VYL_EXPORT(VYL_GetBackedVarGroup2, (uint16_t dev, uint8_t* buffer),
           Query(Dev(dev), 1007, To(buffer, 176)),
           "VYL_GetBackedVarGroup2(0x%X,backvar) = %d\r\n", dev)
VYL_EXPORT(VYL_SetBackedVarOnOff, (uint16_t dev, int16_t on),
           Send(Dev(dev), 168, on),
           "VYL_SetBackedVarOnOff(0x%X,%d) = %d\r\n", dev, on)
VYL_EXPORT(VYL_GetBackedVarOnOff, (uint16_t dev, int16_t* on),
           Query(Dev(dev), 169, To(on)),
           "VYL_GetBackedVarOnOff(0x%X,%d) = %d\r\n", dev, *on)

// ---- extension IO modules ---------------------------------------------------------------------------------

VYL_EXPORT(VYL_GetIOModuleSts, (uint16_t dev, uint32_t* sts),
           Query(Dev(dev), 171, To(sts)),
           "VYL_GetIOModuleSts(0x%X,0x%X) = %d\r\n", dev, *sts)
VYL_EXPORT(VYL_SetIOModuleEn, (uint16_t dev, uint8_t enable),
           Send(Dev(dev), 170, enable),
           "VYL_SetIOModuleEn(0x%X,%d) = %d\r\n", dev, enable)
VYL_EXPORT(VYL_IOModuleSetEn, (uint16_t dev, uint8_t module, uint16_t enable),
           Send(Dev(dev), 1125, module, enable),
           "VYL_IOModuleSetEn(0x%X,%d,%d) = %d\r\n", dev, module, enable)
VYL_EXPORT(VYL_IOModuleWr8Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint8_t value),
           Send(Dev(dev), 1116, module, offset, value),
           "VYL_IOModuleWr8Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, value)
VYL_EXPORT(VYL_IOModuleWr16Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint16_t value),
           Send(Dev(dev), 1117, module, offset, value),
           "VYL_IOModuleWr16Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, value)
VYL_EXPORT(VYL_IOModuleWr32Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint32_t value),
           Send(Dev(dev), 1118, module, offset, value),
           "VYL_IOModuleWr32Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, value)
VYL_EXPORT(VYL_IOModuleRdOut8Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint8_t* value),
           Query(Dev(dev), 1119, To(value), module, offset),
           "VYL_IOModuleRdOut8Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleRdOut16Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint16_t* value),
           Query(Dev(dev), 1120, To(value), module, offset),
           "VYL_IOModuleRdOut16Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleRdOut32Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint32_t* value),
           Query(Dev(dev), 1121, To(value), module, offset),
           "VYL_IOModuleRdOut32Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleRd8Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint8_t* value),
           Query(Dev(dev), 1122, To(value), module, offset),
           "VYL_IOModuleRd8Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleRd16Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint16_t* value),
           Query(Dev(dev), 1123, To(value), module, offset),
           "VYL_IOModuleRd16Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleRd32Bit, (uint16_t dev, uint8_t module, uint8_t offset, uint32_t* value),
           Query(Dev(dev), 1124, To(value), module, offset),
           "VYL_IOModuleRd32Bit(0x%X,%d,%d,0x%X) = %d\r\n", dev, module, offset, *value)
VYL_EXPORT(VYL_IOModuleGetType, (uint16_t dev, uint8_t module, int16_t* type),
           Query(Dev(dev), 1126, To(type), module),
           "VYL_IOModuleGetType(0x%X,%d,%d) = %d\r\n", dev, module, *type)
// clang-format on
