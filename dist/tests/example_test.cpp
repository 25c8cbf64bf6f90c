// Every example that Data/example.list names loads, builds, downloads and runs to its end (the script sets
// Done to 1) without a run error, on the PC-side simulation and on an emulated controller.
#include "kvtest/connect.h"
#include "link_fixture.h"
#include "ship_testutil.h"
#include "toolkit_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Turns the shipped example list into test cases and takes each example through load, connect,
// build, download and run. The list is read while gtest registers the tests, before any fixture
// exists, and the part of a line before the first colon names both the folder and the .prj file. A
// list that can't be opened gives no names and so no run cases; the size test at the end then
// fails in their place.
QStringList ExampleNames() {
    QStringList names;
    QFile list(KV_APP_STAGE "/Data/example.list");
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            names << line.section(':', 0, 0);
    }
    return names;
}

struct ExampleCase {
    QString name;
    int mode; // 0 emulated controller, 1 PC-side simulation
};

class ExampleRun : public ToolkitEmuTest, public ::testing::WithParamInterface<ExampleCase> {};

} // namespace

TEST_P(ExampleRun, BuildsDownloadsAndRunsToItsEnd) {
    const ExampleCase c = GetParam();
    ASSERT_TRUE(CopyTree(QStringLiteral(KV_APP_STAGE "/example/") + c.name, root.path()));
    ASSERT_EQ(p.PrjLoad(root.path() + "/" + c.name + ".prj"), 0);
    // A generous link time-out: the examples are checked here, not the link under load.
    ASSERT_EQ(rt.Scpt_Init(c.mode, 200, 3), 0);
    ASSERT_TRUE(kvtest::ConnectedWithin(rt));
    // One good status poll is needed before the build, so that a link that is not up yet is not
    // mistaken for a broken example.
    ASSERT_TRUE(WaitFor([this] { return Poll(); }, 5000));
    ASSERT_EQ(p.BuildMe(nullptr, &tk, 0), 0) << Said();
    ASSERT_EQ(p.Download(nullptr, &tk), 0) << Said();
    char watch[] = "done";
    // The watch is set before the run starts, so polls during the run can already report done.
    ASSERT_EQ(p.DbgSetWatchVarList(watch, &tk), 0);
    ASSERT_EQ(p.RunMe(nullptr, &tk), 0) << Said();
    // A run error also ends the wait, which saves the rest of the 20 seconds. done can therefore
    // be true for a failed script, and the two checks below tell the cases apart.
    const bool done = WaitFor([this] { return Poll() && (Watch() == "1" || sts.errCode != 0); }, 20000);
    EXPECT_TRUE(done) << "run state " << sts.runSts << ", watch " << Watch().toStdString()
                      << ", failed polls " << failedPolls << "\n"
                      << Said();
    EXPECT_EQ(Watch(), "1") << Said();
    // The message follows the watch text and one separator byte in the same buffer: with watchLen
    // 1 it starts at text + 2.
    EXPECT_EQ(sts.errCode, 0)
        << QString::fromLocal8Bit(sts.text + sts.watchLen + 1, sts.msgLen).toStdString();
    // The checks after RunMe are EXPECTs, so the run is stopped here even when one of them fails.
    p.BreakRun(nullptr, &tk);
}

namespace {

std::vector<ExampleCase> Cases() {
    std::vector<ExampleCase> cases;
    // Six names give twelve cases, the simulation before the emulator for each name.
    for (const QString& name : ExampleNames())
        for (int mode : {1, 0})
            cases.push_back({name, mode});
    return cases;
}

// gtest accepts only letters, digits and underscores in these names and wants them unique, which
// limits what an example may be called.
std::string CaseName(const ::testing::TestParamInfo<ExampleCase>& info) {
    return info.param.name.toStdString() + (info.param.mode == 1 ? "_OnTheSimulator" : "_OnTheEmulator");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleRun, ::testing::ValuesIn(Cases()), CaseName);

TEST(ExampleList, NamesAtLeastSixExamples) {
    EXPECT_GE(ExampleNames().size(), 6);
}
