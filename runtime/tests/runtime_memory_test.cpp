// The memory of the engine's state: a large state handed to its own thread to be freed holds back
// WaitFreed (and so the next script) until it is gone; a small one is freed at once.
#include "core/scriptmemory.h"
#include "kvtest/wait.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <string>

namespace {

std::atomic<bool> g_release{false};

// A finalizer that keeps the freeing thread until the test lets it go.
int HeldFinalizer(lua_State*) {
    kvtest::WaitUntil([] { return g_release.load(); });
    return 0;
}

// A state of `bytes` bytes or more whose freeing waits for g_release.
lua_State* HeldState(kvrt::CScriptMemory& mem, size_t bytes) {
    lua_State* L = lua_newstate(&kvrt::CScriptMemory::Alloc, &mem);
    if (!L)
        return nullptr;
    const std::string big(bytes, 'x');
    lua_pushlstring(L, big.data(), big.size());
    lua_setglobal(L, "big");
    lua_newuserdatauv(L, 0, 0);
    lua_newtable(L);
    lua_pushcfunction(L, HeldFinalizer);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "held");
    return L;
}

constexpr int64_t kMomentUs = 20000;

TEST(ScriptMemory, LargeStateHoldsWaitFreedUntilItIsFreed) {
    kvrt::CScriptMemory mem;
    EXPECT_TRUE(mem.WaitFreed(0)); // nothing to free yet
    g_release = false;
    lua_State* L = HeldState(mem, 8u << 20);
    ASSERT_NE(L, nullptr);
    mem.Close(L, false); // returns at once: the freeing thread waits in the finalizer
    EXPECT_FALSE(mem.WaitFreed(kMomentUs));
    g_release = true;
    const auto bound = std::chrono::duration_cast<std::chrono::microseconds>(kvtest::Scaled(kvtest::kWait));
    EXPECT_TRUE(mem.WaitFreed(bound.count()));
}

TEST(ScriptMemory, SmallStateIsFreedBeforeCloseReturns) {
    kvrt::CScriptMemory mem;
    g_release = true; // the finalizer runs on this thread: it must not wait
    lua_State* L = HeldState(mem, 1000);
    ASSERT_NE(L, nullptr);
    mem.Close(L, false);
    EXPECT_TRUE(mem.WaitFreed(0));
}

} // namespace
