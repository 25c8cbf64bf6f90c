// Hostile input for the run-time's hosts, shared by the run-time tests, the emulator tests and the
// measuring program: scripts that try to keep the processor, memory or stepping thread for themselves
// (each must leave the host answering status reads, end at a stop command and let the next script load
// and run), odd paths for a compile, and malformed packets of every class.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvrt::test {

struct THostileScript {
    const char* name;
    const char* text;
    // It keeps the processor inside one library call that cannot give it back: it holds the engine until
    // a stop, and a packet that needs the engine answers busy meanwhile.
    bool holdsEngine = false;
};

// The backtracking pattern: 2^60 ways to place 60 optional letters before the final "b" that never comes.
#define KV_HOSTILE_SUBJECT "string.rep('a', 60)"
#define KV_HOSTILE_PATTERN "string.rep('a?', 60) .. string.rep('a', 60) .. 'b'"

inline const THostileScript kHostileScripts[] = {
    {"BusyLoop", "while true do end\n"},
    {"BacktrackingFind", "string.find(" KV_HOSTILE_SUBJECT ", " KV_HOSTILE_PATTERN ")\n", true},
    {"BacktrackingMatchCaught",
     "local s, p = " KV_HOSTILE_SUBJECT ", " KV_HOSTILE_PATTERN "\n"
     "while true do pcall(string.match, s, p) end\n", true},
    {"BacktrackingGsubCaught",
     "local s, p = " KV_HOSTILE_SUBJECT ", " KV_HOSTILE_PATTERN "\n"
     "while true do pcall(string.gsub, s, p, 'x') end\n", true},
    {"BacktrackingGmatch",
     "for m in string.gmatch(" KV_HOSTILE_SUBJECT ", " KV_HOSTILE_PATTERN ") do end\n", true},
    {"PlainFindOfLongNeedle",
     "local s = string.rep('a', 4000000)\nlocal p = string.rep('a', 1000000) .. 'b'\n"
     "string.find(s, p, 1, true)\n", true},
    {"LoopingFinalizerCollected",
     "setmetatable({}, {__gc = function() while true do end end})\ncollectgarbage()\nwhile true do end\n"},
    {"LoopingFinalizerByAllocation",
     "setmetatable({}, {__gc = function() while true do end end})\nwhile true do local t = {} end\n"},
    {"LoopingFinalizerOfGlobal",
     "g = setmetatable({}, {__gc = function() while true do end end})\nwhile true do end\n"},
    {"FinalizerAddedLater",
     "local mt = {__gc = true}\ng = setmetatable({}, mt)\nmt.__gc = function() while true do end end\n"
     "g = nil\ncollectgarbage()\nwhile true do end\n"},
    {"HugeRep", "local s = string.rep('x', 1 << 40)\n"},
    {"EmptyRepManyTimes", "local s = string.rep('', 1 << 60)\nwhile true do end\n"},
    {"BigRepsInALoop", "while true do local s = string.rep('x', 10000000) end\n"},
    {"DeepRecursion", "local function f(n) return f(n + 1) + 1 end\nf(1)\n"},
    {"CoroutineThatNeverYields", "coroutine.wrap(function() while true do end end)()\n"},
    {"CoroutinesCatchingEachOther",
     "local function f() while true do pcall(function() while true do end end) end end\n"
     "while true do pcall(coroutine.wrap(f)) end\n"},
    {"ComparatorThatCatchesEverything",
     "table.sort({3, 2, 1}, function(a, b)\n  while true do pcall(function() while true do end end) end\nend)\n", true},
    {"LoopingToString", "tostring(setmetatable({}, {__tostring = function() while true do end end}))\n", true},
    {"LoopingErrorHandler", "xpcall(error, function() while true do end end)\n", true},
    {"LoopingClose", "do local x <close> = setmetatable({}, {__close = function() while true do end end}) end\n"},
    {"TableMoveOfHugeRange", "table.move({}, 1, 1 << 40, 2)\n", true},
    {"InsertIntoHugeLength",
     "table.insert(setmetatable({}, {__len = function() return 1 << 40 end}), 1, 0)\n", true},
    {"SortOfABigArray", "local t = {}\nfor i = 1, 1000000 do t[i] = -i end\nwhile true do table.sort(t) end\n"},
    {"PrintFlood", "while true do print('line') end\n"},
    // One task runs the other's coroutine, which then carries neither the timer nor a stop's check.
    {"TaskResumesAnotherTasksCoroutine",
     "function task_config() kvcfg.setprop(1, 0, 5, 0, 0) kvcfg.setprop(2, 0, 5, 0, 0) end\n"
     "function task1_main() shared = coroutine.running() while true do end end\n"
     "function task2_main()\n  while shared == nil do delay(1) end\n"
     "  while true do pcall(coroutine.resume, shared) pcall(coroutine.close, shared) end\nend\n"},
    {"MemoryFilledAndHeld",
     "local head\npcall(function() while true do head = {head} end end)\nkept = head\nwhile true do end\n"},
};

#undef KV_HOSTILE_SUBJECT
#undef KV_HOSTILE_PATTERN

// What a compile (class 11, short form) may be asked to read. On the in-process run-time the path is the
// PC's: it answers with `status` and leaves `errCode` in the status record. The emulator reads names of
// its own disk only, so every one of these answers 57 there (56 the name too long): none tells whether
// the file exists on the host.
struct TOddPath {
    const char* name;
    int16_t status;
    int16_t errCode;
};

inline const TOddPath kOddPaths[] = {
    {"Folder", 57, 57},      {"DevZero", 57, 57}, {"Fifo", 57, 57},  {"Sparse200MB", 12, 12}, {"Missing", 57, 57},
    {"SymlinkLoop", 57, 57}, {"TooLong", 56, 0},  {"Empty", 57, 0},  {"GoodScript", 0, 0},
};

// Makes the path of kOddPaths' row `name` in the folder dir (empty when it could not be made).
inline std::string MakeOddPath(const std::string& name, const std::string& dir) {
    const std::string base = dir + "/odd-" + name;
    if (name == "Folder")
        return dir;
    if (name == "DevZero")
        return "/dev/zero";
    if (name == "Fifo")
        return mkfifo(base.c_str(), 0600) == 0 ? base : "";
    if (name == "Sparse200MB") {
        const int fd = open(base.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && ftruncate(fd, 200 << 20) == 0;
        if (fd >= 0)
            close(fd);
        return ok ? base : "";
    }
    if (name == "Missing")
        return base;
    if (name == "SymlinkLoop")
        return symlink(base.c_str(), base.c_str()) == 0 ? base : "";
    if (name == "TooLong")
        return "/" + std::string(300, 'x');
    if (name == "Empty")
        return "";
    FILE* f = fopen(base.c_str(), "w");
    const bool ok = f && fputs("x = 1\n", f) >= 0;
    if (f)
        fclose(f);
    return ok ? base : "";
}

// Packets of every class byte the tools know (and a few they do not), cut to many lengths and filled with
// zeros, ones and 0x7F: truncated layouts, impossible counts, texts without their NUL. None is a stop.
inline std::vector<std::vector<uint8_t>> MalformedPackets() {
    static const int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 23, 31, 63, 75, 513, 1023, 1024};
    std::vector<std::vector<uint8_t>> all;
    for (int cls : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 255}) {
        for (int fill : {0x00, 0xFF, 0x7F}) {
            for (int len : kLengths) {
                std::vector<uint8_t> p(static_cast<size_t>(len), static_cast<uint8_t>(fill));
                if (len > 0)
                    p[0] = uint8_t(cls);
                if (len > 1)
                    p[1] = 0;
                if (cls == 5 && len > 2)
                    p[2] = uint8_t(len % 26 == 2 ? 3 : len % 26); // a sub-code too, never the stop
                all.push_back(std::move(p));
            }
        }
    }
    return all;
}

} // namespace kvrt::test
