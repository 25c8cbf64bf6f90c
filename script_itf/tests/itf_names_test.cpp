// Host file names reach the C interface in the file system's encoding: a script in a folder or with a name
// in Chinese, with ø or with spaces downloads and runs as an ASCII one does.
#include "itf_fixture.h"

#include <QFile>

namespace {

struct NameCase {
    const char* folder;
    const char* script;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.folder << "/" << c.script;
}

const NameCase kNames[] = {
    {"ascii", "plain.bin"},
    {"脚本工程", "脚本.bin"},
    {"bjørn", "bjørn.bin"},
    {"my scripts", "first run.bin"},
    {"用户 bjørn", "脚本 ø.bin"},
};

class ItfNames : public ItfEmuConnected, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ItfNames, ScriptDownloadsAndRunsWhateverItsName) {
    const QString folder = dir.filePath(QString::fromUtf8(GetParam().folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + '/' + QString::fromUtf8(GetParam().script);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray text("level = 7\nwhile true do level = level end\n");
        ASSERT_EQ(f.write(text), text.size());
    }
    const QByteArray hostName = QFile::encodeName(path);
    ASSERT_EQ(ScptItf_Download(0, hostName.constData(), 0), 0) << hostName.constData();
    ASSERT_EQ(ScptItf_RunControl(0, SCPTITF_RUN), 0);
    double level = 0;
    char name[] = "level";
    EXPECT_TRUE(WaitUntil([&] { return ScptItf_GetGlobalNumVarValue(0, name, &level) == 0 && level == 7; }));
    EXPECT_EQ(ScptItf_RunControl(0, SCPTITF_STOP), 0);
}

INSTANTIATE_TEST_SUITE_P(HostNames, ItfNames, ::testing::ValuesIn(kNames));

} // namespace
