// Korvane's look under a dark desktop: the light style sheet comes with a light palette, so that every
// text the palette colours stays dark on the sheet's light backgrounds.
#include "korvaneapp.h"
#include "kvicon.h"

#include <QApplication>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Gives the dark roles a lightness of about 36 or less and the text roles 235, so a palette left
// unchanged fails both limits in the test below.
QPalette DarkDesktop() {
    QPalette p;
    const QColor dark(35, 35, 38), darker(22, 22, 24), light(235, 235, 235);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
        p.setColor(role, dark);
    p.setColor(QPalette::Base, darker);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::ToolTipText})
        p.setColor(role, light);
    return p;
}

TEST(ShellLook, ADarkDesktopPaletteGivesWayToTheLightOne) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // The palette belongs to the whole application, so it is kept here and put back at the end;
    // otherwise later tests in this process would start dark.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkDesktop());
    // The dark palette has to be in place first, since the test is about the look replacing it.
    ApplyKorvaneLook(*app);

    // The widgets are made after the look is applied, so the palettes read below are the ones a
    // new widget gets.
    QTableWidget table(2, 2);
    QPushButton button(QStringLiteral("运行"));
    struct Pair {
        const char* what;
        QPalette palette;
        QPalette::ColorRole background, text;
    };
    const Pair pairs[] = {
        {"header", table.horizontalHeader()->palette(), QPalette::Button, QPalette::ButtonText},
        {"button", button.palette(), QPalette::Button, QPalette::ButtonText},
        {"table", table.palette(), QPalette::Base, QPalette::Text},
        {"window", QApplication::palette(), QPalette::Window, QPalette::WindowText},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        // Lightness runs from 0 to 255. The dark desktop's button colour (35, 35, 38) gives 36,
        // far below the 180 a background must exceed.
        const int back = p.palette.color(p.background).lightness();
        const int text = p.palette.color(p.text).lightness();
        EXPECT_GT(back, 180) << "a light background, as the style sheet paints it";
        EXPECT_LT(text, 90) << "dark text on it";
    }
    app->setStyleSheet(QString());
    QApplication::setPalette(before);
}

// The user's icon theme comes first; an icon it lacks, or no theme at all, gives the bundled one.
TEST(ShellLook, IconsComeFromTheUsersThemeWithTheBundledOnesBehind) {
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QString dir = themes.path() + "/kvtest";
    ASSERT_TRUE(QDir().mkpath(dir + "/22/actions"));
    QFile index(dir + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // An icon directory is searched only if the index lists it under Directories and describes it
    // in a section of its own.
    index.write("[Icon Theme]\nName=kvtest\nDirectories=22/actions\n\n[22/actions]\nSize=22\nType=Fixed\n");
    // Closing flushes the index to disk before the icon loader reads it.
    index.close();
    // The theme's icon is a copy of the bundled image, so the pictures cannot tell the two apart;
    // the tests on name() do that.
    ASSERT_TRUE(QFile::copy(":/images/logClr", dir + "/22/actions/edit-clear.svg"));
    // Search paths and theme name are process-wide. The assertions that can end the test early all
    // come before they are changed.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();

    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("kvtest");
    EXPECT_EQ(KvIcon(":/images/logClr").name(), "edit-clear") << "the theme's icon";
    EXPECT_FALSE(KvIcon(":/images/logCopy").isNull()) << "the theme lacks it: the bundled one";
    QIcon::setThemeName(QString());
    EXPECT_FALSE(KvIcon(":/images/logClr").isNull()) << "no theme: the bundled one";
    // An icon loaded from a file has no theme name, so an empty name shows that the bundled image
    // was used.
    EXPECT_TRUE(KvIcon(":/images/logClr").name().isEmpty());

    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

} // namespace
