// Status reads of the hostile-input tests: each must answer, and within a bound loose enough for a
// sanitizer build on a busy machine but far below a freeze. `read(&sts)` is true when a read answered.
#pragma once
#include "kvtest/wait.h"
#include "packet/scptpacket.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kvrt::test {

constexpr auto kAnswerBound = std::chrono::seconds(2); // a status read that takes longer is a freeze
constexpr kvtest::Ms kEndBound{5000};    // a stop, or the next script's run

template <class R> TScptSts TimedStatus(R&& read) {
    TScptSts s{};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(read(&s));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kAnswerBound);
    return s;
}

// Timed status reads until pred holds; false after kEndBound (stretched in sanitizer builds).
template <class R, class P> bool StatusBefore(R&& read, P&& pred) {
    return kvtest::WaitUntil([&] { return pred(TimedStatus(read)); }, kEndBound);
}

} // namespace kvrt::test
