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
#include <cstddef>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace kvrt {

// One function a script can call: its name, its C body, and its reference text (arguments as written in a
// call, and a description; '\n' starts a further line). The rows register the function and document it.
struct TLibFun {
    const char* name;
    lua_CFunction fn;
    const char* args;
    const char* text;
};

// The rows of one library table (lib = "mc", ...) or of plain globals (lib = nullptr).
struct TLibRows {
    const char* lib;
    const TLibFun* rows;
    size_t count;
};

void OpenScriptLibs(lua_State* L);
void OpenMcLib(lua_State* L);
void OpenCfgLibs(lua_State* L); // kvcfg and mbus
// The sandbox over the standard libraries (see scriptlib_guard.cpp); includes OpenPatternLib.
void OpenSandbox(lua_State* L);
// string.find, match, gmatch and gsub on the run-time's own pattern matcher.
void OpenPatternLib(lua_State* L);
// The coroutine library's functions under the engine's preemption (see scriptlib_coroutine.cpp).
void OpenCoroutineLib(lua_State* L);

// Registers the rows as fields of a new global table named lib, or as globals when lib is null.
void RegisterLib(lua_State* L, const TLibRows& rows);

// Every function the run-time adds to a script's state, in reference order: the globals (the replaced
// base functions and the run-time's own), then mc, kvcfg and mbus.
std::vector<TLibRows> ScriptLibReference();
TLibRows BaseGlobalRows();       // the replaced base functions, registered with the sandbox
TLibRows CfgLibRows(size_t i);   // 0: kvcfg, 1: mbus

} // namespace kvrt
