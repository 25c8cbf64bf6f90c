// The status record of the run-time: machine state as the record carries it.
#include "core/packethost.h"
#include "machine/machine.h"
#include "rt_test_util.h"

#include <gtest/gtest.h>

namespace {

using kvrt::test::RtFixture;

TEST_F(RtFixture, StatusCarriesAxisPositionsAndOutputs) {
    machine->SetOutputs(0x5, 0x5);
    machine->SetPosition(2, 1234.0);
    const TScptSts sts = Status();
    EXPECT_FLOAT_EQ(sts.axisPos[2], 1234.0f);
    EXPECT_EQ(sts.gpo, 0x5u);
    EXPECT_EQ(sts.runSts, 1);
    EXPECT_EQ(sts.errCode, 0);
}

} // namespace
