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
    // Script axis 1 becomes index 0, so the script may pass 1 to kAxisCount. The index is returned
    // unclamped after the check, which therefore relies on LibError not coming back.
    const int a = Int(L, 1) - 1;
    if (a < 0 || a >= kvm::kAxisCount)
        CScriptEngine::From(L)->LibError(L, kRtMcConfig, "axis number out of range");
    return a;
}

// Common path of the per-axis setters: finds the axis from argument 1, lets f change it inside the
// machine's own WithAxis, and returns 0 to the script. Callers read their other arguments first,
// so a bad one raises its error before the axis is changed or marked as configured.
template <class F> int WithAxis(lua_State* L, F&& f) {
    const int a = CfgAxis(L);
    M(L).WithAxis(a, [&](kvm::TAxis& axis) {
        axis.configured = true;
        f(axis);
    });
    lua_pushinteger(L, 0);
    return 1;
}

// The action is filled in completely before it is handed over, so an error in a later argument
// leaves the machine's stop action as it was. The casts keep the low 32 bits of each mask; -1
// therefore selects all 32.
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
    // Written as a negated comparison so that NaN is refused too. It also keeps the division below
    // from meeting a zero.
    if (!(perRev > 0.0) || !(pulses > 0.0))
        CScriptEngine::From(L)->LibError(L, kRtMcConfig,
                                         "distance and pulses per revolution must be positive");
    return WithAxis(L, [&](kvm::TAxis& a) {
        // Pulses per user unit: 10000 pulses over a distance of 10 give 1000, and soft limits of
        // -5 and 200 are then stored as -5000 and 200000. The other setters multiply by this
        // factor when they are called and nothing here rescales their results, so cfgmech has to
        // come before cfgsafe, cfghome and cfghomemv for the same axis.
        const double unit = pulses / perRev;
        a.motion.unitPulses = unit;
        // Equal or reversed limits, such as 0 and 0, switch the soft limits off.
        a.limit.softOn = swNeg < swPos;
        a.limit.softNeg = swNeg * unit;
        a.limit.softPos = swPos * unit;
    });
}

int CfgSafe(lua_State* L) {
    const double vel = luaL_checknumber(L, 2), acc = luaL_checknumber(L, 3), dec = luaL_checknumber(L, 4);
    return WithAxis(L, [&](kvm::TAxis& a) {
        const double u = a.motion.unitPulses;
        // A value of zero or less keeps the limit the axis already has.
        if (vel > 0.0)
            a.motion.maxVel = vel * u;
        // One limit serves both acceleration and deceleration, so the larger is taken: acc 500 and
        // dec 800 at 1000 pulses per unit give 800000. Only acc decides whether the limit changes.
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
        // The offset is stored in pulses, using the factor in force at this moment; prio, type and
        // dir are stored as given, with no range check here.
        a.home.offset = offset * a.motion.unitPulses;
    });
}

int CfgHomeMv(lua_State* L) {
    const double hVel = luaL_checknumber(L, 3), lVel = luaL_checknumber(L, 4);
    const double acc = luaL_checknumber(L, 5), dist = luaL_checknumber(L, 6);
    return WithAxis(L, [&](kvm::TAxis& a) {
        const double u = a.motion.unitPulses;
        // Speeds and acceleration that are not positive leave the earlier settings in place.
        if (hVel > 0.0)
            a.home.hVel = hVel * u;
        if (lVel > 0.0)
            a.home.lVel = lVel * u;
        if (acc > 0.0)
            a.home.acc = acc * u;
        // Unlike the values above, this one is overwritten each time: zero or a negative distance
        // stores 0, which means no limit on the search.
        a.home.maxDist = dist > 0.0 ? dist * u : 0.0;
    });
}

int CfgSysPos(lua_State* L) {
    kvm::TSysPos p;
    const int n = Int(L, 1);
    p.axisMask = uint32_t(luaL_checkinteger(L, 2));
    // Arguments 3 to 6 fill value[0] to value[3]. All four are required, even for axes outside the
    // mask, because luaL_checknumber raises an error for a missing one. They are passed on without
    // the pulse scaling that the axis setters apply.
    for (int i = 0; i < 4; ++i)
        p.value[i] = luaL_checknumber(L, 3 + i);
    // The number goes on as the script counts it, and its range check is left to SetSysPos.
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
    // The two parameters may be left out or nil, and then count as 0.
    d.prm = int(luaL_optinteger(L, 4, 0));
    d.prm2 = int(luaL_optinteger(L, 5, 0));
    CScriptEngine* e = CScriptEngine::From(L);
    // Task definitions belong to the engine, not the machine. The engine judges the whole
    // definition, and a refusal ends the run with a message that names the task.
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
    // A missing or non-integer argument raises its own Lua error before SetModbusMap runs; only a
    // refusal by the machine is reported as kRtHmiConfig.
    if (M(L).SetModbusMap(Int(L, 1), Int(L, 2), Int(L, 3)) != kvm::kMcOk)
        CScriptEngine::From(L)->LibError(L, kRtHmiConfig, "register map entry out of range");
    lua_pushinteger(L, 0);
    return 1;
}

// The single result is the register's value, which leaves no place for a result code, so a failed
// read raises an ordinary Lua error that a script can catch with pcall.
int GetReg(lua_State* L) {
    int32_t v = 0;
    const int16_t r = M(L).ModbusRead(Int(L, 1), Int(L, 2), &v);
    if (r != kvm::kMcOk)
        return luaL_error(L, "Modbus register out of range (code %d)", int(r));
    lua_pushinteger(L, v);
    return 1;
}

// Unlike getreg, a refused write raises no error: the code from ModbusWrite is returned, and the
// script has to check it.
int SetReg(lua_State* L) {
    lua_pushinteger(L, M(L).ModbusWrite(Int(L, 1), Int(L, 2), int32_t(luaL_checkinteger(L, 3))));
    return 1;
}

// The argument texts are reference only and nothing checks calls against them; the positions that
// count are the indices read in the C bodies, so the two have to be changed together.
const TLibFun kKvCfg[] = {
    {"cfgstopaction", CfgStopAction, "mode, axisMask, doMask, doValue",
     "配置停止动作：停止时对 axisMask 中的轴按 mode 处理，并把 doMask 中的输出设为 doValue 的对应位。"},
    {"cfgsignal", CfgSignal, "axis, negMode, posMode, alarmMode, stepMode, encMode",
     "配置轴的负限位、正限位和报警信号的有效方式，以及脉冲和编码器方式。"},
    {"cfgmech", CfgMech, "axis, distPerRev, pulsesPerRev, softNeg, softPos",
     "配置轴的机械参数：每转距离、每转脉冲数（由此得出每用户单位的脉冲数），\n"
     "以及负、正软限位（softNeg < softPos 时启用软限位）。"},
    {"cfgsafe", CfgSafe, "axis, maxVel, maxAcc, maxDec, maxDiff, smooth",
     "配置轴的最大速度、加速度和减速度（用户单位），以及最大跟随误差和平滑时间。"},
    {"cfghome", CfgHome, "axis, prio, type, dir, secondHome, param, offset",
     "配置轴的回零：优先级 prio（mc.homeall 按其分组）、方式 type、方向 dir、二次回零、\n"
     "回零参数和回零后的偏移 offset。"},
    {"cfghomemv", CfgHomeMv, "axis, edgeMask, highVel, lowVel, acc, maxDist",
     "配置轴回零的信号边沿、高速、低速、加速度和最大搜索距离（0 为不限）。"},
    {"cfgsyspos", CfgSysPos, "n, axisMask, v1, v2, v3, v4", "设置系统位置 n：axisMask 中各轴的位置值。"},
    {"setprop", SetProp, "task, type, prio [, prm, prm2]",
     "配置任务：type 0 工作任务，1 初始化任务；prio 为优先级（0 不启动）。\n"
     "周期任务（25）：周期为 type * 10000 + prio 微秒。"},
};

const TLibFun kMbus[] = {
    {"modbusinit", ModbusInit, "mode, slaveAddr, port, baud, parity",
     "设置 Modbus 通讯：mode 0 RTU，1 ASCII，2 TCP，16 RTU 主站；从站地址、端口、波特率和校验。"},
    {"setregmap", SetRegMap, "n, varType, varAddress",
     "设置寄存器映射项 n（1..8），输入寄存器 n 随之显示：varType 1 输入字，2 输出字，\n"
     "3/4 轴位置乘10/乘100（varAddress 为轴号），5 时间 hhmmss，6 日期 yyyymmdd。"},
    {"getreg", GetReg, "type, offset",
     "读 Modbus 表：type 0 离散输入，1 线圈，2 输入寄存器，3 保持寄存器；offset 为地址。"},
    {"setreg", SetReg, "type, offset, value", "写 Modbus 表（类型同 mbus.getreg）。返回 0 或错误码。"},
};

} // namespace

// Any index other than 0 gives mbus. The counts come from the array sizes, so a new row is
// registered and documented without further change.
TLibRows CfgLibRows(size_t i) {
    return i == 0 ? TLibRows{"kvcfg", kKvCfg, sizeof kKvCfg / sizeof kKvCfg[0]}
                  : TLibRows{"mbus", kMbus, sizeof kMbus / sizeof kMbus[0]};
}

// A further library needs its own index in CfgLibRows as well as a call here.
void OpenCfgLibs(lua_State* L) {
    RegisterLib(L, CfgLibRows(0));
    RegisterLib(L, CfgLibRows(1));
}

} // namespace kvrt
