// The emulator's own frame codec against frames written by hand.
#include "../wire.h"

#include <gtest/gtest.h>

using emu::DecodeRequest;
using emu::EncodeReply;

TEST(EmulatorWire, DecodesShortAndLongRequests) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        uint8_t type;
        // Little-endian on the wire: the bytes 01 01 34 12 of the long row read as 0x12340101.
        uint32_t tag;
        std::vector<uint8_t> payload;
    } cases[] = {
        {{0x09, 0x05, 0x03, 0x00, 0x01, 0x00, 0x00, 0x12}, true, 9, 5, {0x01, 0x00, 0x00}},
        {{0x06, 0x00, 0x00, 0x00, 0x00, 0x06}, true, 6, 0, {}},
        {{0x06, 0x00, 0x01, 0x00, 0xAA, 0xB1}, true, 6, 0, {0xAA}},
        {{0x0B, 0x01, 0x01, 0x34, 0x12, 0x01, 0x00, 0x07, 0x00, 0x5B}, true, 11, 0x12340101, {0x07}},
        {{0x09, 0x05, 0x03, 0x00, 0x01, 0x00, 0x00, 0x13}, false, 0, 0, {}}, // sum off by one
        {{0x09, 0x05, 0x04, 0x00, 0x01, 0x00, 0x00, 0x13}, false, 0, 0, {}}, // length field too long
    };
    for (const Case& c : cases) {
        // A fresh request for each row, so no field left from an earlier row can satisfy the
        // checks.
        emu::Request r;
        ASSERT_EQ(DecodeRequest(c.bytes.data(), int(c.bytes.size()), &r), c.ok);
        // The decoder writes type and tag before it checks length and sum, so a refused frame's
        // fields mean nothing and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.tag, c.tag);
        EXPECT_EQ(r.payload, c.payload);
    }
}

TEST(EmulatorWire, EncodesRepliesWithPadAndSum) {
    emu::Request shortReq;
    shortReq.tag = 5;
    // Header 4, payload 2 and sum 1 make 7 bytes, so a zero pad brings the frame to 8.
    EXPECT_EQ(EncodeReply(shortReq, {0x00, 0x00}),
              (std::vector<uint8_t>{0x06, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0D}));
    emu::Request longReq;
    longReq.longForm = true;
    longReq.tag = 0x12340101;
    // The longer header gives 7 + 2 + 1 = 10 bytes, already even, so no pad comes before the sum.
    EXPECT_EQ(EncodeReply(longReq, {0x00, 0x00}),
              (std::vector<uint8_t>{0x06, 0x01, 0x01, 0x34, 0x12, 0x02, 0x00, 0x00, 0x00, 0x50}));
}
