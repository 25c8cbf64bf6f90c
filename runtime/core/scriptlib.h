// The script libraries: the globals and tables that scripts call, acting on the machine model of the
// engine that runs them.
//
//   print(...), delay(ms), meminfo()
//   mc:    delay, time, setdo, getdo, getdi, enable, jog, moveabs, moverel, stop, estop, home, homeall,
//          ishomed, clear, setpos, getpos, getvel, getsts, isbusy, waitaxis, waitdi, getvar, setvar,
//          reset, debugsetopt, debugprintsts, netinfo
//   kvcfg: cfgstopaction, cfgsignal, cfgmech, cfgsafe, cfghome, cfghomemv, cfgsyspos, setprop
//   mbus:  modbusinit, setregmap, getreg, setreg
//
// Axes, inputs, outputs, system positions and tasks count from 1. Positions and velocities are in user
// units (kvcfg.cfgmech sets the pulses per unit). Commands return the controller's result code (0 = done).
#pragma once

struct lua_State;

namespace kvrt {

void OpenScriptLibs(lua_State* L);
void OpenMcLib(lua_State* L);
void OpenCfgLibs(lua_State* L); // kvcfg and mbus

} // namespace kvrt
