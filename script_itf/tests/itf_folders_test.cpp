// A plain program that drives a controller through the flat interface has no Qt application object; its
// slots must still work in the program's own folder, never in the file system's root.
#include "itf_fixture.h"
#include "scptenv.h"

#include <QCoreApplication>

#include <QFileInfo>

namespace {

TEST(ItfFolders, WithoutAnApplicationObjectTheProgramsFolderIsTheApplicationFolder) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "this test binary has no application object";
    const QString exeDir = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
    CScptEnv env;
    ASSERT_EQ(env.Init(), 0);
    EXPECT_EQ(env.appDir.toStdString(), (exeDir + "/").toStdString());
    EXPECT_EQ(env.tempDir.toStdString(), (exeDir + "/temp/").toStdString());
    EXPECT_TRUE(QFileInfo(env.smDiskDir).isDir());
}

} // namespace
