// Every test case starts with the library as a freshly loaded one, so that the program passes run whole
// and in any order, not only with one case per process; its searches end once the emulators answered.
#include "controller_emulator.h"
#include "kvtest/wait.h"
#include "lib/lifetime.h"
#include "link/search.h"

#include <gtest/gtest.h>

namespace {

class FreshLibrary : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        vyl::LibStateReset();
        // The in-process emulators are every controller these tests search for.
        const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(kvtest::Scaled(kvtest::Ms(2000)));
        vyl::SearchSetAnswerHint(&emu::CControllerEmulator::AnsweringSearch, uint32_t(limit.count()));
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLibrary);
    return true;
}();

} // namespace
