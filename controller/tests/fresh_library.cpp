// Every test case starts with the library as a freshly loaded one, so that the program passes run whole
// and in any order, not only with one case per process.
#include "link/libstate.h"

#include <gtest/gtest.h>

namespace {

class FreshLibrary : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { vyl::LibStateReset(); }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLibrary);
    return true;
}();

} // namespace
