// The configuration libraries that the generated configuration functions call: kvcfg (axes, stop action,
// system positions, tasks) and mbus (Modbus set-up, register map, register access). A bad argument of a
// configuration call ends the run with the code of the configuration it belongs to.
#include "core/rterrors.h"
#include "core/scriptengine.h"
#include "core/scriptlib.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cmath>

namespace kvrt {

namespace {

kvm::CMachine& M(lua_State* L) {
    return CScriptEngine::From(L)->Machine();
}

int Int(lua_State* L, int arg) {
    return int(luaL_checkinteger(L, arg));
}

// The axis of a configuration call (1-based in the script); a bad one ends the run.
int CfgAxis(lua_State* L) {
    const int a = Int(L, 1) - 1;
    if (a < 0 || a >= kvm::kAxisCount)
        CScriptEngine::From(L)->LibError(L, kRtMcConfig, "axis number out of range");
    return a;
}

template <class F> int WithAxis(lua_State* L, F&& f) {
    const int a = CfgAxis(L);
    M(L).WithAxis(a, [&](kvm::TAxis& axis) {
        axis.configured = true;
        f(axis);
    });
    lua_pushinteger(L, 0);
    return 1;
}

int CfgStopAction(lua_State* L) {
    kvm::TStopAction s;
    s.mode = Int(L, 1);
    s.axisMask = uint32_t(luaL_checkinteger(L, 2));
    s.doMask = uint32_t(luaL_checkinteger(L, 3));
    s.doValue = uint32_t(luaL_checkinteger(L, 4));
    M(L).SetStopAction(s);
    lua_pushinteger(L, 0);
    return 1;
}

int CfgSignal(lua_State* L) {
    const int neg = Int(L, 2), pos = Int(L, 3), alarm = Int(L, 4);
    return WithAxis(L, [&](kvm::TAxis& a) {
        a.limit.negMode = neg;
        a.limit.posMode = pos;
        a.limit.alarmMode = alarm;
    });
}

int CfgMech(lua_State* L) {
    const double perRev = luaL_checknumber(L, 2), pulses = luaL_checknumber(L, 3);
    const double swNeg = luaL_checknumber(L, 4), swPos = luaL_checknumber(L, 5);
    if (!(perRev > 0.0) || !(pulses > 0.0))
        CScriptEngine::From(L)->LibError(L, kRtMcConfig,
                                         "distance and pulses per revolution must be positive");
    return WithAxis(L, [&](kvm::TAxis& a) {
        const double unit = pulses / perRev;
        a.motion.unitPulses = unit;
        a.limit.softOn = swNeg < swPos;
        a.limit.softNeg = swNeg * unit;
        a.limit.softPos = swPos * unit;
    });
}

int CfgSafe(lua_State* L) {
    const double vel = luaL_checknumber(L, 2), acc = luaL_checknumber(L, 3), dec = luaL_checknumber(L, 4);
    return WithAxis(L, [&](kvm::TAxis& a) {
        const double u = a.motion.unitPulses;
        if (vel > 0.0)
            a.motion.maxVel = vel * u;
        if (acc > 0.0)
            a.motion.maxAcc = std::max(acc, dec) * u;
    });
}

int CfgHome(lua_State* L) {
    const int prio = Int(L, 2), type = Int(L, 3), dir = Int(L, 4);
    const double offset = luaL_checknumber(L, 7);
    return WithAxis(L, [&](kvm::TAxis& a) {
        a.home.prio = prio;
        a.home.type = type;
        a.home.dir = dir;
        a.home.offset = offset * a.motion.unitPulses;
    });
}

int CfgHomeMv(lua_State* L) {
    const double hVel = luaL_checknumber(L, 3), lVel = luaL_checknumber(L, 4);
    const double acc = luaL_checknumber(L, 5), dist = luaL_checknumber(L, 6);
    return WithAxis(L, [&](kvm::TAxis& a) {
        const double u = a.motion.unitPulses;
        if (hVel > 0.0)
            a.home.hVel = hVel * u;
        if (lVel > 0.0)
            a.home.lVel = lVel * u;
        if (acc > 0.0)
            a.home.acc = acc * u;
        a.home.maxDist = dist > 0.0 ? dist * u : 0.0;
    });
}

int CfgSysPos(lua_State* L) {
    kvm::TSysPos p;
    const int n = Int(L, 1);
    p.axisMask = uint32_t(luaL_checkinteger(L, 2));
    for (int i = 0; i < 4; ++i)
        p.value[i] = luaL_checknumber(L, 3 + i);
    if (M(L).SetSysPos(n, p) != kvm::kMcOk)
        CScriptEngine::From(L)->LibError(L, kRtMcConfig, "system position number out of range");
    lua_pushinteger(L, 0);
    return 1;
}

int SetProp(lua_State* L) {
    TTaskDef d;
    const int n = Int(L, 1);
    d.type = Int(L, 2);
    d.prio = Int(L, 3);
    d.prm = int(luaL_optinteger(L, 4, 0));
    d.prm2 = int(luaL_optinteger(L, 5, 0));
    CScriptEngine* e = CScriptEngine::From(L);
    if (e->SetTaskDef(n, d) != kRtOk)
        e->LibError(L, kRtTaskConfig, "task %d: bad task configuration", n);
    lua_pushinteger(L, 0);
    return 1;
}

int ModbusInit(lua_State* L) {
    kvm::TModbusInit init;
    init.mode = Int(L, 1);
    init.slaveAddr = Int(L, 2);
    init.port = Int(L, 3);
    init.baud = Int(L, 4);
    init.parity = Int(L, 5);
    init.set = true;
    M(L).SetModbusInit(init);
    lua_pushinteger(L, 0);
    return 1;
}

int SetRegMap(lua_State* L) {
    if (M(L).SetModbusMap(Int(L, 1), Int(L, 2), Int(L, 3)) != kvm::kMcOk)
        CScriptEngine::From(L)->LibError(L, kRtHmiConfig, "register map entry out of range");
    lua_pushinteger(L, 0);
    return 1;
}

int GetReg(lua_State* L) {
    int32_t v = 0;
    const int16_t r = M(L).ModbusRead(Int(L, 1), Int(L, 2), &v);
    if (r != kvm::kMcOk)
        return luaL_error(L, "Modbus register out of range (code %d)", int(r));
    lua_pushinteger(L, v);
    return 1;
}

int SetReg(lua_State* L) {
    lua_pushinteger(L, M(L).ModbusWrite(Int(L, 1), Int(L, 2), int32_t(luaL_checkinteger(L, 3))));
    return 1;
}

const luaL_Reg kKvCfg[] = {
    {"cfgstopaction", CfgStopAction},
    {"cfgsignal", CfgSignal},
    {"cfgmech", CfgMech},
    {"cfgsafe", CfgSafe},
    {"cfghome", CfgHome},
    {"cfghomemv", CfgHomeMv},
    {"cfgsyspos", CfgSysPos},
    {"setprop", SetProp},
    {nullptr, nullptr},
};

const luaL_Reg kMbus[] = {
    {"modbusinit", ModbusInit}, {"setregmap", SetRegMap}, {"getreg", GetReg},
    {"setreg", SetReg},         {nullptr, nullptr},
};

} // namespace

void OpenCfgLibs(lua_State* L) {
    luaL_newlib(L, kKvCfg);
    lua_setglobal(L, "kvcfg");
    luaL_newlib(L, kMbus);
    lua_setglobal(L, "mbus");
}

} // namespace kvrt
