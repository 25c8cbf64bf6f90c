// The mc library and the plain globals: motion, IO, user variables, waits and diagnostics.
#include "core/scriptengine.h"
#include "core/scriptlib.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cstdio>

namespace kvrt {

namespace {

kvm::CMachine& M(lua_State* L) {
    return CScriptEngine::From(L)->Machine();
}

int Axis(lua_State* L, int arg) {
    return int(luaL_checkinteger(L, arg)) - 1;
}

double UnitPulses(kvm::CMachine& m, int axis) {
    kvm::TAxisView v;
    return m.View(axis, &v) == kvm::kMcOk && v.unitPulses > 0.0 ? v.unitPulses : 1.0;
}

int Result(lua_State* L, int16_t code) {
    lua_pushinteger(L, code);
    return 1;
}

int Delay(lua_State* L) {
    const lua_Number ms = luaL_checknumber(L, 1);
    return CScriptEngine::From(L)->YieldFor(L, int64_t(ms * 1000.0));
}

int Time(lua_State* L) {
    lua_pushinteger(L, CScriptEngine::From(L)->RunTimeMs());
    return 1;
}

int SetDo(lua_State* L) {
    const lua_Integer n = luaL_checkinteger(L, 1);
    const bool on = lua_isboolean(L, 2) ? lua_toboolean(L, 2) : luaL_checkinteger(L, 2) != 0;
    if (n < 1 || n > kvm::kGeneralIo)
        return Result(L, kvm::kMcBadIoIndex);
    const uint32_t bit = 1u << (n - 1);
    M(L).SetOutputs(bit, on ? bit : 0);
    return Result(L, kvm::kMcOk);
}

int GetBit(lua_State* L, uint32_t word) {
    const lua_Integer n = luaL_checkinteger(L, 1);
    if (n < 1 || n > kvm::kGeneralIo)
        return luaL_argerror(L, 1, "input or output number out of range");
    lua_pushinteger(L, (word >> (n - 1)) & 1u);
    return 1;
}
int GetDo(lua_State* L) {
    return GetBit(L, M(L).Outputs());
}
int GetDi(lua_State* L) {
    return GetBit(L, M(L).Inputs());
}

bool OnArg(lua_State* L, int arg) {
    if (lua_isnoneornil(L, arg))
        return true;
    return lua_isboolean(L, arg) ? lua_toboolean(L, arg) != 0 : luaL_checkinteger(L, arg) != 0;
}

int Enable(lua_State* L) {
    return Result(L, M(L).Enable(Axis(L, 1), OnArg(L, 2)));
}

int Jog(lua_State* L) {
    const int a = Axis(L, 1);
    return Result(L, M(L).Jog(a, luaL_checknumber(L, 2) * UnitPulses(M(L), a)));
}

int MoveAbs(lua_State* L) {
    const int a = Axis(L, 1);
    const double u = UnitPulses(M(L), a);
    return Result(L, M(L).MoveTo(a, luaL_checknumber(L, 2) * u, luaL_optnumber(L, 3, 0.0) * u));
}

int MoveRel(lua_State* L) {
    const int a = Axis(L, 1);
    const double u = UnitPulses(M(L), a);
    return Result(L, M(L).MoveBy(a, luaL_checknumber(L, 2) * u, luaL_optnumber(L, 3, 0.0) * u));
}

int Stop(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        M(L).StopAll();
        return Result(L, kvm::kMcOk);
    }
    return Result(L, M(L).Stop(Axis(L, 1)));
}

int EStop(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        M(L).EStopAll();
        return Result(L, kvm::kMcOk);
    }
    return Result(L, M(L).EStop(Axis(L, 1)));
}

int Home(lua_State* L) {
    return Result(L, M(L).Home(Axis(L, 1)));
}
int HomeAll(lua_State* L) {
    return Result(L, M(L).HomeAll());
}
int IsHomed(lua_State* L) {
    lua_pushboolean(L, M(L).MachineHomed());
    return 1;
}

int Clear(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        M(L).ClearAllStatus();
        return Result(L, kvm::kMcOk);
    }
    return Result(L, M(L).ClearStatus(Axis(L, 1)));
}

int SetPos(lua_State* L) {
    const int a = Axis(L, 1);
    return Result(L, M(L).SetPosition(a, luaL_checknumber(L, 2) * UnitPulses(M(L), a)));
}

// Pushes one field of an axis view; raises an error for a bad axis.
template <class F> int AxisField(lua_State* L, F&& field) {
    kvm::TAxisView v;
    if (M(L).View(Axis(L, 1), &v) != kvm::kMcOk)
        return luaL_argerror(L, 1, "axis number out of range");
    field(v);
    return 1;
}
int GetPos(lua_State* L) {
    return AxisField(L, [L](const kvm::TAxisView& v) { lua_pushnumber(L, v.pos / v.unitPulses); });
}
int GetVel(lua_State* L) {
    return AxisField(L, [L](const kvm::TAxisView& v) { lua_pushnumber(L, v.vel / v.unitPulses); });
}
int GetSts(lua_State* L) {
    return AxisField(L, [L](const kvm::TAxisView& v) { lua_pushinteger(L, v.status); });
}
int IsBusy(lua_State* L) {
    return AxisField(L, [L](const kvm::TAxisView& v) { lua_pushboolean(L, v.busy); });
}

int WaitAxis(lua_State* L) {
    const int a = Axis(L, 1);
    kvm::CMachine& m = M(L);
    kvm::TAxisView v;
    if (m.View(a, &v) != kvm::kMcOk)
        return luaL_argerror(L, 1, "axis number out of range");
    CScriptEngine::From(L)->CheckCanWait(L);
    return CScriptEngine::From(L)->YieldUntil(L, [&m, a] {
        kvm::TAxisView now;
        return m.View(a, &now) != kvm::kMcOk || !now.busy;
    });
}

int WaitDi(lua_State* L) {
    const lua_Integer n = luaL_checkinteger(L, 1);
    const bool level = luaL_optinteger(L, 2, 1) != 0;
    if (n < 1 || n > kvm::kGeneralIo)
        return luaL_argerror(L, 1, "input number out of range");
    kvm::CMachine& m = M(L);
    const uint32_t bit = 1u << (n - 1);
    CScriptEngine::From(L)->CheckCanWait(L);
    return CScriptEngine::From(L)->YieldUntil(
        L, [&m, bit, level] { return ((m.Inputs() & bit) != 0) == level; });
}

int GetVar(lua_State* L) {
    double v = 0.0;
    const int16_t r = M(L).UserVarGet(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)), &v);
    if (r != kvm::kMcOk)
        return luaL_error(L, "user variable out of range (code %d)", int(r));
    lua_pushnumber(L, v);
    return 1;
}

int SetVar(lua_State* L) {
    return Result(L, M(L).UserVarSet(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)),
                                     luaL_checknumber(L, 3)));
}

int Reset(lua_State* L) {
    M(L).Reset();
    return Result(L, kvm::kMcOk);
}

int DebugSetOpt(lua_State* L) {
    CScriptEngine::From(L)->Print("debug option " + std::to_string(luaL_optinteger(L, 1, 0)));
    return Result(L, kvm::kMcOk);
}

// Prints a part of the controller state: 1 run, 2 axes, 3 IO, 4 memory.
int DebugPrintSts(lua_State* L) {
    CScriptEngine* e = CScriptEngine::From(L);
    kvm::CMachine& m = e->Machine();
    char line[160];
    switch (luaL_optinteger(L, 1, 1)) {
    case 1:
        snprintf(line, sizeof line, "run state %d, error %d, line %d, run time %lld ms", e->RunSts(),
                 e->ErrCode(), e->CurLine(), static_cast<long long>(e->RunTimeMs()));
        break;
    case 2: {
        std::string text = "axes:";
        for (int a = 0; a < 10; ++a) {
            kvm::TAxisView v;
            m.View(a, &v);
            snprintf(line, sizeof line, " %d:%.3f/%04x", a + 1, v.pos / v.unitPulses, v.status);
            text += line;
        }
        e->Print(text);
        return Result(L, kvm::kMcOk);
    }
    case 3:
        snprintf(line, sizeof line, "inputs %08x, outputs %08x", m.Inputs(), m.Outputs());
        break;
    default:
        snprintf(line, sizeof line, "script memory %d KB", lua_gc(L, LUA_GCCOUNT, 0));
        break;
    }
    e->Print(line);
    return Result(L, kvm::kMcOk);
}

int NetInfo(lua_State* L) {
    CScriptEngine::From(L)->Print("simulated controller: no network interface");
    return Result(L, kvm::kMcOk);
}

int MemInfo(lua_State* L) {
    char line[64];
    snprintf(line, sizeof line, "script memory %d KB", lua_gc(L, LUA_GCCOUNT, 0));
    CScriptEngine::From(L)->Print(line);
    return Result(L, kvm::kMcOk);
}

const luaL_Reg kMc[] = {
    {"delay", Delay},
    {"time", Time},
    {"setdo", SetDo},
    {"getdo", GetDo},
    {"getdi", GetDi},
    {"enable", Enable},
    {"jog", Jog},
    {"moveabs", MoveAbs},
    {"moverel", MoveRel},
    {"stop", Stop},
    {"estop", EStop},
    {"home", Home},
    {"homeall", HomeAll},
    {"ishomed", IsHomed},
    {"clear", Clear},
    {"setpos", SetPos},
    {"getpos", GetPos},
    {"getvel", GetVel},
    {"getsts", GetSts},
    {"isbusy", IsBusy},
    {"waitaxis", WaitAxis},
    {"waitdi", WaitDi},
    {"getvar", GetVar},
    {"setvar", SetVar},
    {"reset", Reset},
    {"debugsetopt", DebugSetOpt},
    {"debugprintsts", DebugPrintSts},
    {"netinfo", NetInfo},
    {nullptr, nullptr},
};

} // namespace

void OpenMcLib(lua_State* L) {
    luaL_newlib(L, kMc);
    lua_setglobal(L, "mc");
    lua_register(L, "delay", Delay);
    lua_register(L, "meminfo", MemInfo);
}

void OpenScriptLibs(lua_State* L) {
    OpenMcLib(L);
    OpenCfgLibs(L);
}

} // namespace kvrt
