// The mc library and the plain globals: motion, IO, user variables, waits and diagnostics.
#include "core/scriptengine.h"
#include "core/scriptlib.h"
#include "machine/machine.h"

#include <lua.hpp>

#include <cstdio>

namespace kvrt {

namespace {

// Binds the motion controller to Lua as the table mc and a few plain globals. A binding reads its
// arguments from the Lua stack, calls the machine of the engine that owns the state, and pushes
// its result. Commands hand back the machine's code as a number, while queries raise a Lua error
// on a bad axis or IO number. Waits yield through the engine with a time or a condition. The
// static rows of kMc and kGlobals feed both RegisterLib and ScriptLibReference, and a registered
// function is entered through CountedCall, which finds its row in an upvalue.
kvm::CMachine& M(lua_State* L) {
    return CScriptEngine::From(L)->Machine();
}

// Turns the script's axis number into the machine's index: 1 becomes 0. The range is not checked
// here, so 0 becomes -1 and it is up to the machine call that receives the index to refuse it.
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
    // Scaled to microseconds in floating point before the cast, so a delay of 1.5 ms becomes 1500
    // and keeps its fraction.
    return CScriptEngine::From(L)->YieldFor(L, int64_t(ms * 1000.0));
}

int Time(lua_State* L) {
    lua_pushinteger(L, CScriptEngine::From(L)->RunTimeMs());
    return 1;
}

int SetDo(lua_State* L) {
    const lua_Integer n = luaL_checkinteger(L, 1);
    // Booleans are tested first because luaL_checkinteger raises an error on them. Numbers are
    // compared with 0 because Lua itself counts 0 as true.
    const bool on = lua_isboolean(L, 2) ? lua_toboolean(L, 2) : luaL_checkinteger(L, 2) != 0;
    // Must come before the shift: n = 0 would shift by -1, which is undefined in C++.
    if (n < 1 || n > kvm::kGeneralIo)
        return Result(L, kvm::kMcBadIoIndex);
    const uint32_t bit = 1u << (n - 1);
    M(L).SetOutputs(bit, on ? bit : 0);
    return Result(L, kvm::kMcOk);
}

// Raises an error for a bad number, unlike SetDo, because a returned code could be mistaken for a
// level. With word 5 (binary 101), n = 3 gives 1 and n = 2 gives 0.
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

// A missing or nil argument means on, so mc.enable(1) switches the axis on and mc.enable(1, 0)
// switches it off.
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

// Position and velocity share one scale. An omitted velocity stays 0.0 after scaling, the value
// that the help text in kMc gives for the axis's default speed.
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
    // Tested before Axis, which would raise an error on nil. A nil variable passed as the axis
    // therefore stops every axis, just like no argument.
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
    // The callback must push exactly one value, since the return below reports one result to Lua.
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
    // The condition is evaluated after this function's frame is gone, so the axis is captured by
    // value; m refers to the engine's machine, not to a local. A failed View also ends the wait,
    // so that the task cannot hang on an axis that can no longer be read.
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
    // The masked bit is reduced to a bool before the comparison: for input 3 the mask is 4, and a
    // raw 4 would not equal true.
    return CScriptEngine::From(L)->YieldUntil(
        L, [&m, bit, level] { return ((m.Inputs() & bit) != 0) == level; });
}

int GetVar(lua_State* L) {
    double v = 0.0;
    const int16_t r = M(L).UserVarGet(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2)), &v);
    // Any double can be a valid value, so failure is raised as an error; SetVar has no value to
    // return and hands back the code.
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
            // Here line holds the piece for one axis and text gathers them, so the full list is
            // not bound by the size of line.
            snprintf(line, sizeof line, " %d:%.3f/%04x", a + 1, v.pos / v.unitPulses, v.status);
            text += line;
        }
        // Printed and returned here because the shared print after the switch would show only the
        // last axis's piece.
        e->Print(text);
        return Result(L, kvm::kMcOk);
    }
    case 3:
        snprintf(line, sizeof line, "inputs %08x, outputs %08x", m.Inputs(), m.Outputs());
        break;
    default:
        // Any part number other than 1 to 3 lands here. LUA_GCCOUNT gives whole kilobytes, so 2047
        // bytes show as 1.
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

// Axes and IO count from 1; positions and velocities in user units.
const TLibFun kMc[] = {
    {"delay", Delay, "ms", "暂停当前任务 ms 毫秒，其他任务继续运行。"},
    {"time", Time, "", "返回脚本开始运行以来的时间（毫秒）。"},
    {"setdo", SetDo, "n, on", "设置通用输出 n（1..32）：on 为 1 或 true 时打开，为 0 或 false 时关闭。\n"
                             "返回 0；输出号超出范围时返回 23。"},
    {"getdo", GetDo, "n", "返回通用输出 n（1..32）的状态：1 打开，0 关闭。"},
    {"getdi", GetDi, "n", "返回通用输入 n（1..32）的电平：1 或 0。"},
    {"enable", Enable, "axis [, on]", "轴使能（on 省略或为 1）或关闭使能（on 为 0）。返回 0 或错误码。"},
    {"jog", Jog, "axis, vel",
     "以速度 vel（单位/秒，带符号表示方向）连续运动，直到 mc.stop。轴须先使能。返回 0 或错误码。"},
    {"moveabs", MoveAbs, "axis, pos [, vel]",
     "点位运动到绝对位置 pos；vel 省略或为 0 时用轴的默认速度。\n"
     "指令立即返回，用 mc.waitaxis 等待运动结束。返回 0 或错误码。"},
    {"moverel", MoveRel, "axis, dist [, vel]",
     "从当前位置相对运动 dist；vel 省略或为 0 时用轴的默认速度。返回 0 或错误码。"},
    {"stop", Stop, "[axis]", "减速停止一个轴；axis 省略时停止所有轴。"},
    {"estop", EStop, "[axis]", "急停一个轴（锁存急停状态，须 mc.clear 清除）；axis 省略时急停所有轴。"},
    {"home", Home, "axis", "按配置的回零方式启动一个轴回零；用 mc.waitaxis 等待结束。返回 0 或错误码。"},
    {"homeall", HomeAll, "", "所有已配置的轴按回零优先级分组回零。返回 0 或错误码。"},
    {"ishomed", IsHomed, "", "所有已配置的轴都已回零时返回 true。"},
    {"clear", Clear, "[axis]", "清除一个轴锁存的报警、急停和错误状态；axis 省略时清除所有轴。"},
    {"setpos", SetPos, "axis, pos", "把轴的当前位置设为 pos（不运动）。返回 0 或错误码。"},
    {"getpos", GetPos, "axis", "返回轴的当前位置（用户单位）。"},
    {"getvel", GetVel, "axis", "返回轴的当前速度（用户单位/秒）。"},
    {"getsts", GetSts, "axis",
     "返回轴状态字：1 运动中，2 已使能，4 运动错误，8 已回零，16 到位，32 回零中，\n"
     "64/128 负/正硬限位，256/512 负/正软限位，1024 报警，4096 急停，8192 回零失败。"},
    {"isbusy", IsBusy, "axis", "轴正在运动或回零时返回 true。"},
    {"waitaxis", WaitAxis, "axis", "等待轴的运动或回零结束；其他任务继续运行。"},
    {"waitdi", WaitDi, "n [, level]", "等待通用输入 n 变为电平 level（省略时为 1）；其他任务继续运行。"},
    {"getvar", GetVar, "type, index",
     "读用户变量区：type 0 双精度，1 单精度，2 32位整数，3 16位整数；index 从 0 起。"},
    {"setvar", SetVar, "type, index, value", "写用户变量区（类型同 mc.getvar）。返回 0 或错误码 48。"},
    {"reset", Reset, "", "复位控制器的运动状态：停止所有轴并清除状态。"},
    {"debugsetopt", DebugSetOpt, "opt", "设置控制器的诊断选项 opt，并在输出窗口中说明。"},
    {"debugprintsts", DebugPrintSts, "[part]",
     "在输出窗口打印控制器状态：1 运行状态（默认），2 各轴位置和状态，3 输入输出，4 内存。"},
    {"netinfo", NetInfo, "", "在输出窗口打印控制器的网络信息。"},
};

// Rows need static storage, here as in kMc, because the registered closures keep their addresses.
const TLibFun kGlobals[] = {
    {"delay", Delay, "ms", "同 mc.delay：暂停当前任务 ms 毫秒。"},
    {"meminfo", MemInfo, "", "在输出窗口打印脚本使用的内存（KB）。"},
};

// N is deduced from the array, so the count follows when a row is added.
template <size_t N> TLibRows Rows(const char* lib, const TLibFun (&rows)[N]) {
    return {lib, rows, N};
}

// Every library function is called through here, so that the engine counts the script's acts outside
// itself (see CScriptEngine::Effects). The row lives as long as the program.
int CountedCall(lua_State* L) {
    const auto* row = static_cast<const TLibFun*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Counted before the call, since the function may raise an error or yield and then control
    // does not come back to this line.
    CScriptEngine::From(L)->NoteEffect();
    return row->fn(L);
}

} // namespace

// A null lib makes each function a global; otherwise they become fields of a new table. That table
// stays on the stack during the loop, below each closure, hence index -2, and the final
// lua_setglobal pops it, leaving the stack as it was.
void RegisterLib(lua_State* L, const TLibRows& rows) {
    if (rows.lib)
        lua_createtable(L, 0, int(rows.count));
    for (size_t i = 0; i < rows.count; ++i) {
        // The cast only satisfies Lua's void* parameter; CountedCall reads the row back as const.
        lua_pushlightuserdata(L, const_cast<TLibFun*>(&rows.rows[i]));
        lua_pushcclosure(L, CountedCall, 1);
        if (rows.lib)
            lua_setfield(L, -2, rows.rows[i].name);
        else
            lua_setglobal(L, rows.rows[i].name);
    }
    if (rows.lib)
        lua_setglobal(L, rows.lib);
}

void OpenMcLib(lua_State* L) {
    RegisterLib(L, Rows("mc", kMc));
    RegisterLib(L, Rows(nullptr, kGlobals));
}

void OpenScriptLibs(lua_State* L) {
    OpenMcLib(L);
    OpenCfgLibs(L);
}

// Lists the same rows that registration uses, so a function added to kMc or kGlobals appears here
// too. The configuration libraries are fetched by index, and the loop bound has to grow with their
// number.
std::vector<TLibRows> ScriptLibReference() {
    std::vector<TLibRows> all{BaseGlobalRows(), Rows(nullptr, kGlobals), Rows("mc", kMc)};
    for (size_t i = 0; i < 2; ++i)
        all.push_back(CfgLibRows(i));
    return all;
}

} // namespace kvrt
