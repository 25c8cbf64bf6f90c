// The EtherCAT master description: the exact slave record sent through sub-word 1008, the end of the
// slave list, the entries refused, and the stop at the first failed write.
#include "mt_wire.h"

#include <fstream>
#include <unistd.h>

namespace {

class EcatTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        path = ::testing::TempDir() + "vyl_ecat_" + std::to_string(getpid()) + ".ini";
        ASSERT_EQ(OpenFirst(), kDev);
    }
    void TearDown() override { unlink(path.c_str()); }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::vector<emu::RecordedFrame> Writes() {
        std::vector<emu::RecordedFrame> out;
        for (const auto& f : emu->Frames())
            if (f.Word() == 1253)
                out.push_back(f);
        return out;
    }
    std::string path;
};

const char kOneSlave[] = "[Master_10_0]\r\n"
                         "slv0=Drive_A1\r\n"
                         "slv1=abc\r\n"
                         "[Drive_A1_1000_10]\r\n"
                         "p1=vendor,0x00000539\r\n"
                         "p2=product,0x00020001\r\n"
                         "p3=ignored\r\n"
                         "p4=revision,0x1A00\r\n"
                         "p5=T0,x,6064_0_32\r\n"
                         "p6=R0,x,24640_0_16\r\n"
                         "p7=Dc,x,800\r\n"
                         "p8=Sm0,x,2_4096_128_38_1_0_\r\n"
                         "p9=Ma,x,1_2_3_4_5_6_\r\n"
                         "p100=Init,x,32768_1_305419896\r\n";

TEST_F(EcatTest, SlaveRecordHasTheDocumentedBytes) {
    Write(kOneSlave);
    static std::string log;
    vyl::platform::SetDebugSink([](const char* line) { log += line; });
    VYL_SetCmdDebug(4, nullptr);
    EXPECT_EQ(VYL_EcatLoadConfigFromFile(kDev, path.c_str(), 0), 0);
    VYL_SetCmdDebug(0, nullptr);
    vyl::platform::SetDebugSink(nullptr);
    EXPECT_EQ(log, "EcatWriteConfig(slv=0) = 0\r\nVYL_EcatLoadConfigFromFile(0x1) = 0\r\n");

    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].HandleByte(), 0);
    const std::string record = "39 05 00 00 " // p1
                               "01 00 02 00 " // p2
                               "00 1A "       // p4
                               "20 03 "       // distributed clock 800
                               "01 00 01 00 " // one T and one R entry
                               "01 00 " +     // one start-up entry
                               Z(32) +
                               " "              // bytes 18..49
                               "B0 17 00 20 "   // 6064, 0, 32
                               "40 60 00 10 " + // 24640, 0, 16
                               Z(90) +
                               " "                          // bytes 58..147
                               "00 80 01 00 78 56 34 12 " + // 32768, 1, 0x12345678
                               Z(248) +
                               " "                          // bytes 156..403
                               "00 10 01 00 00 00 02 00 " + // fields 1, 4, 5, 0 of the sync manager
                               Z(40) +
                               " "                        // bytes 412..451
                               "01 03 04 05 02 06 00 00"; // fields 0, 2, 3, 4, 1, 5 of the mailbox
    EXPECT_EQ(writes[0].Args(), Hex("F0 03 00 00 00 00 " + record));
    EXPECT_EQ(writes[0].Args().size(), 2u + 464u);
}

TEST_F(EcatTest, SlavesAreNumberedAndTheFirstFailureStops) {
    std::string text = kOneSlave;
    text.replace(text.find("slv1=abc"), 8, "slv1=Drive_B2\r\nslv2=Drive_C3");
    text += "[Drive_B2_1000_10]\r\np1=v,0x00000002\r\n[Drive_C3_1000_10]\r\np1=v,0x00000003\r\n";
    Write(text);
    int calls = 0;
    emu->SetHandler(1253, [&calls](const emu::Command&, std::vector<uint8_t>&) {
        return int16_t(++calls == 2 ? 17 : 0);
    });
    EXPECT_EQ(VYL_EcatLoadConfigFromFile(kDev, path.c_str(), 0), 17);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    const std::vector<uint8_t> second = writes[1].Args();
    ASSERT_GE(second.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + 10),
              Hex("F0 03 00 00 01 00 02 00 00 00"));
}

struct EcatCase {
    const char* name;
    std::string text; // empty: no file
    int16_t master;
    int16_t result;
};

std::ostream& operator<<(std::ostream& os, const EcatCase& c) {
    return os << c.name;
}

std::string ManyKeys(int first, int count, const char* value) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += Fmt("p%d=%s\r\n", first + i, value);
    return s;
}

const EcatCase kEcatCases[] = {
    {"MissingFile", "", 0, 24},
    {"ShortSlaveNameEndsTheList", "[Master_10_0]\r\nslv0=abcd\r\n", 0, 0},
    {"NoMasterSection", "[Master_11_0]\r\nslv0=Drive_A1\r\n", 0, 0},
    {"OtherMasterNumber", "[Master_11_0]\r\nslv0=abcde\r\n[abcde_1000_11]\r\np1=v,0x1\r\n", 1, 0},
    {"ProcessDataWithOneUnderscore", "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\np5=T0,x,6064_0\r\n",
     0, 1},
    {"ProcessDataWithoutComma", "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\np5=T0_6064_0_32\r\n", 0,
     1},
    {"TwentyFourProcessDataEntries",
     "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\n" + ManyKeys(5, 24, "T0,x,1_2_3"), 0, 0},
    {"TwentyFiveProcessDataEntries",
     "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\n" + ManyKeys(5, 25, "T0,x,1_2_3"), 0, 1},
    {"ThirtyTwoStartUpEntries",
     "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\n" + ManyKeys(100, 32, "I,x,1_2_3"), 0, 0},
    {"ThirtyThreeStartUpEntries",
     "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\n" + ManyKeys(100, 33, "I,x,1_2_3"), 0, 1},
    {"MalformedIdentity", "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\np1=0x12\r\n", 0, 1},
    {"MalformedSyncManagerLeavesSlotZero",
     "[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\np5=Dc,xxxx,10\r\np6=Sm0_no_comma\r\n", 0, 0},
};

class EcatFileTest : public EcatTest, public ::testing::WithParamInterface<EcatCase> {};

TEST_P(EcatFileTest, ReturnsItsCode) {
    if (!GetParam().text.empty())
        Write(GetParam().text);
    EXPECT_EQ(VYL_EcatLoadConfigFromFile(kDev, path.c_str(), GetParam().master), GetParam().result);
    // A refused file sends nothing; an accepted one sends one record per slave.
    const bool sends = GetParam().result == 0 && GetParam().text.find("slv0=abcde") != std::string::npos;
    EXPECT_EQ(Writes().size(), sends ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, EcatFileTest, ::testing::ValuesIn(kEcatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EcatTest, MalformedSyncManagerKeepsItsSlotZero) {
    Write("[Master_10_0]\r\nslv0=abcde\r\n[abcde_1000_10]\r\np5=Dc,xxxx,10\r\np6=Sm0_no_comma\r\np7=Sm1,x,1_"
          "2_3_4_5_6_\r\n");
    ASSERT_EQ(VYL_EcatLoadConfigFromFile(kDev, path.c_str(), 0), 0);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<uint8_t> args = writes[0].Args();
    const size_t rec = 6; // sub-word and the four leading bytes
    EXPECT_EQ(std::vector<uint8_t>(args.begin() + rec + 404, args.begin() + rec + 420),
              Hex("00 00 00 00 00 00 00 00 02 00 05 00 06 00 01 00"));
    EXPECT_EQ(args[rec + 10], 10); // the distributed clock
}

} // namespace
