// Loading, using and unloading the library many times leaves the heap as it was: each unload gives back
// what its load and its calls made (the link, the error texts, the command log, the search table and the
// host state of coordinated motion).
#include "kvtest/crd.h"
#include "vyl_ziv20.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KV_ASAN 1
#endif
#ifdef KV_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the program holds on the heap, mapped chunks included.
size_t HeapInUse() {
#ifdef KV_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

template <typename F> F Sym(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}
// An export of the loaded library, typed as the header declares it.
#define VYL(name) Sym<decltype(&name)>(lib, #name)

class UnloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/vylunloadXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_log = m_dir + "/log.txt";
    }
    void TearDown() override {
        remove(m_log.c_str());
        rmdir(m_dir.c_str());
    }

    // One load: an error text, the command log to a file, the virtual device with a planned crd, unload.
    void Cycle() {
        void* lib = dlopen(VYL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        char text[84];
        ASSERT_EQ(VYL(VYL_GetErrDesc)(1, text), 0);
        ASSERT_EQ(VYL(VYL_SetCmdDebug)(2, m_log.c_str()), 0);
        uint16_t dev = 0;
        ASSERT_EQ(VYL(VYL_DevOpen)(32767, &dev), 0);
        const uint16_t crd = uint16_t(dev << 8 | 1);
        kvtest::XyCrd c = kvtest::XyLookAhead(1000, 100, 64);
        ASSERT_EQ(VYL(VYL_CrdConfig)(crd, &c.config), 0);
        ASSERT_EQ(VYL(VYL_CrdSetPara)(crd, &c.para), 0);
        ASSERT_EQ(VYL(VYL_CrdSetExtPara)(crd, &c.ext), 0);
        auto line = VYL(VYL_CrdLineXYZ);
        for (uint32_t i = 1; i <= 20; ++i) {
            int32_t target[2] = {int32_t(i) * 100, int32_t(i % 2) * 100};
            ASSERT_EQ(line(crd, i, 3, target, 0, 10, 1), 0);
        }
        ASSERT_EQ(VYL(VYL_DevClose)(&dev), 0);
        ASSERT_EQ(dlclose(lib), 0);
        ASSERT_EQ(dlopen(VYL_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    }

    std::string m_dir, m_log;
};

// Before, each cycle kept about 600 kB; the bound is a small fraction of one cycle's old loss, for all of
// them together, and leaves room for the loader's own bookkeeping.
TEST_F(UnloadTest, ManyLoadsAndUnloadsKeepNothing) {
    for (int i = 0; i < 3; ++i) // the loader's and the C library's first-use allocations
        ASSERT_NO_FATAL_FAILURE(Cycle());
    const size_t before = HeapInUse();
    constexpr int kCycles = 60;
    for (int i = 0; i < kCycles; ++i)
        ASSERT_NO_FATAL_FAILURE(Cycle());
    const size_t after = HeapInUse();
    printf("heap in use: %zu bytes before, %zu after %d more cycles\n", before, after, kCycles);
    EXPECT_LT(after, before + 64 * 1024) << "grew " << (after - before) / kCycles << " bytes a cycle";
}

} // namespace
