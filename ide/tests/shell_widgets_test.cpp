// The custom widgets: axis status row, IO lamp, colour and font buttons, title bars.
#include "ctrlaxisunitsts.h"
#include "ctrlcolorbtn.h"
#include "ctrlfontbtn.h"
#include "ctrliostsunit.h"
#include "mydocktitlebar.h"
#include "mytitlebar.h"
#include "shell_testutil.h"
#include "tooldockwidget.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// ---- axis status row -------------------------------------------------------------------------------------

struct AxisRow {
    // row is declared before the pointers and members are initialised in declaration order, so
    // Child searches a finished row. Child records "no child ..." and gives null for a renamed
    // label.
    AxisRow()
        : combo(Child<QComboBox>(&row, "comboAxis")), pos(Child<QLabel>(&row, "labelPos")),
          neg(Child<QLabel>(&row, "labelNeg")), posLamp(Child<QLabel>(&row, "labelPosLamp")),
          sts(Child<QLabel>(&row, "labelSts")) {}
    CCtrlAxisUnitSts row;
    QComboBox* combo;
    QLabel *pos, *neg, *posLamp, *sts;
};

// Style sheets are compared as whole strings, so a changed space or semicolon fails the tests even
// when the colour stays the same.
const char kRed[] = "color: rgb(128, 0, 0);";
const char kGreen[] = "color: rgb(0, 128, 0);";

// On a new row a status of 0 is no change: the text stays at the starting "0x0000" and no style
// sheet is set. Once another status has been applied, 0 is written as "0x0". The position is
// rounded to three decimals, 12.3456 to 12.346.
TEST(AxisRow, FirstSampleWithStatusZeroChangesOnlyThePosition) {
    AxisRow r;
    EXPECT_EQ(r.combo->count(), 10);
    EXPECT_EQ(r.combo->itemText(9), "T(10)");
    r.row.UpdateAxisSts(12.3456, 0, 0, 0);
    EXPECT_EQ(r.pos->text(), "12.346");
    EXPECT_EQ(r.sts->text(), "0x0000");
    EXPECT_TRUE(r.combo->styleSheet().isEmpty());
    EXPECT_TRUE(r.neg->styleSheet().isEmpty());
}

TEST(AxisRow, StatusBitsColourTheirParts) {
    // 0x0081 and 0x8001 share 0x0001 and both give a green position, but only the one with 0x0080
    // has a red posLamp. 0x0100 alone reddens neg, 0x0004 alone the combo, and 0x2040 reddens
    // both. The text is hex without leading zeros, so 0x0004 reads "0x4".
    const struct {
        unsigned short sts;
        const char *pos, *combo, *neg, *posLamp, *text;
    } cases[] = {
        {0x0100, "color: rgb(0, 0, 0);", kGreen, kRed, kGreen, "0x100"},
        {0x0004, "color: rgb(0, 0, 0);", kRed, kGreen, kGreen, "0x4"},
        {0x0081, kGreen, kGreen, kGreen, kRed, "0x81"},
        {0x8001, kGreen, kGreen, kGreen, kGreen, "0x8001"},
        {0x2040, "color: rgb(0, 0, 0);", kRed, kRed, kGreen, "0x2040"},
    };
    for (const auto& c : cases) {
        AxisRow r;
        r.row.UpdateAxisSts(0.0, 0, 0, c.sts);
        EXPECT_EQ(r.pos->styleSheet(), c.pos) << c.text;
        EXPECT_EQ(r.combo->styleSheet(), c.combo) << c.text;
        EXPECT_EQ(r.neg->styleSheet(), c.neg) << c.text;
        EXPECT_EQ(r.posLamp->styleSheet(), c.posLamp) << c.text;
        EXPECT_EQ(r.sts->text(), c.text);
    }
}

TEST(AxisRow, ReturnToZeroTurnsEverythingGreenAndBlack) {
    AxisRow r;
    // 5 is 0x0004 plus 0x0001, a red combo and a green position, so the following 0 has colours to
    // undo. It sets green and black sheets; the row does not go back to the empty ones it started
    // with.
    r.row.UpdateAxisSts(0.0, 0, 0, 5);
    r.row.UpdateAxisSts(0.0, 0, 0, 0);
    EXPECT_EQ(r.sts->text(), "0x0");
    EXPECT_EQ(r.combo->styleSheet(), kGreen);
    EXPECT_EQ(r.neg->styleSheet(), kGreen);
    EXPECT_EQ(r.posLamp->styleSheet(), kGreen);
    EXPECT_EQ(r.pos->styleSheet(), "color: rgb(0, 0, 0);");
}

TEST(AxisRow, SmallMovesKeepTheShownPosition) {
    AxisRow r;
    r.row.UpdateAxisSts(1.0, 0, 0, 0);
    r.row.UpdateAxisSts(1.0005, 0, 0, 0);
    EXPECT_EQ(r.pos->text(), "1.000");
    r.row.UpdateAxisSts(1.25, 0, 0, 0);
    EXPECT_EQ(r.pos->text(), "1.250");
    // The status is left out, so this call rests on a default argument or an overload; the
    // position is updated all the same.
    r.row.UpdateAxisSts(-3.0, 0.0, 0);
    EXPECT_EQ(r.pos->text(), "-3.000");
}

TEST(AxisRow, AxisIndexOutsideTheListIsIgnored) {
    AxisRow r;
    r.row.SetAxisIndex(3);
    EXPECT_EQ(r.row.GetAxisIndex(), 3);
    // Valid indexes are 0 to 9. Either of these values handed to QComboBox::setCurrentIndex would
    // leave no entry current, so SetAxisIndex has to drop them first.
    r.row.SetAxisIndex(10);
    r.row.SetAxisIndex(-1);
    EXPECT_EQ(r.row.GetAxisIndex(), 3);
    r.row.SetAxisIndex(9);
    EXPECT_EQ(r.combo->currentText(), "T(10)");
}

// ---- IO lamp, colour and font buttons ---------------------------------------------------------------------

TEST(IoLamp, RepaintsOnlyOnChangeAndAClickReportsWithoutChanging) {
    CCtrlIOStsUnit lamp;
    lamp.index = 5;
    // Compared as a difference, so repaints counted before this point do not matter. Of the two
    // equal SetSts calls only the first may add one.
    const int before = lamp.RepaintCount();
    lamp.SetSts(true);
    lamp.SetSts(true);
    EXPECT_EQ(lamp.RepaintCount(), before + 1);
    std::vector<std::pair<bool, int>> clicks;
    QObject::connect(&lamp, &CCtrlIOStsUnit::IoClick, [&](bool sts, int index) {
        clicks.push_back({sts, index});
    });
    // The signal carries the present state and the index set above. The lamp does not toggle
    // itself; showing another state takes a SetSts call.
    lamp.click();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(clicks[0].first);
    EXPECT_EQ(clicks[0].second, 5);
    EXPECT_TRUE(lamp.GetSts());
}

TEST(IoLamp, PaintsTheFillOfItsState) {
    CCtrlIOStsUnit lamp;
    lamp.resize(40, 40);
    lamp.SetRectShape(1);
    // grab() renders the lamp without showing a window, and (20, 20) is the middle of the 40 by 40
    // area. State false fills with green, true with light grey.
    EXPECT_EQ(lamp.grab().toImage().pixelColor(20, 20), QColor(0, 160, 0));
    lamp.SetSts(true);
    EXPECT_EQ(lamp.grab().toImage().pixelColor(20, 20), QColor(210, 210, 210));
}

TEST(ColorBtn, CancelKeepsTheColourAndConfirmStoresIt) {
    CCtrlColorBtn btn;
    EXPECT_EQ(btn.GetColor(), QColor(99, 188, 101, 255));
    QColor offered;
    // The replaced handler is put back by hand further down. The checks in between are EXPECT, not
    // ASSERT: an early return would leave a handler installed that refers to the local offered.
    auto prev = CShellModal::SetColorHandler([&](const QColor& initial, QWidget*) {
        offered = initial;
        // An invalid QColor stands for cancel, as with QColorDialog::getColor.
        return QColor(); // cancelled
    });
    btn.click();
    EXPECT_EQ(offered, QColor(99, 188, 101));
    EXPECT_EQ(btn.GetColor(), QColor(99, 188, 101));
    CShellModal::SetColorHandler([](const QColor&, QWidget*) { return QColor(1, 2, 3); });
    btn.click();
    CShellModal::SetColorHandler(prev);
    EXPECT_EQ(btn.GetColor(), QColor(1, 2, 3));
    btn.resize(30, 20);
    EXPECT_EQ(btn.grab().toImage().pixelColor(3, 3), QColor(1, 2, 3));
}

TEST(FontBtn, StartsAtEighteenPointCourierAndCancelKeepsIt) {
    CCtrlFontBtn btn;
    EXPECT_EQ(btn.GetFont().family(), "Courier New");
    EXPECT_EQ(btn.GetFont().pointSize(), 18);
    EXPECT_FALSE(btn.GetFont().italic());
    // Cancel is told by the ok flag alone. The handler still returns a usable font, so a button
    // that ignored ok would end at size 5 instead of 18.
    auto prev = CShellModal::SetFontHandler([](bool* ok, const QFont&, QWidget*) {
        *ok = false;
        return QFont("Other", 5);
    });
    btn.click();
    EXPECT_EQ(btn.GetFont().pointSize(), 18);
    CShellModal::SetFontHandler([](bool* ok, const QFont&, QWidget*) {
        *ok = true;
        return QFont("Other", 9);
    });
    btn.click();
    CShellModal::SetFontHandler(prev);
    QFont out;
    btn.GetFont(out);
    EXPECT_EQ(out.pointSize(), 9);
}

// ---- title bars
// -----------------------------------------------------------------------------------------------

TEST(TitleBar, ButtonTypesAndSignals) {
    QWidget window;
    window.resize(300, 200);
    MyTitleBar bar(&window);
    EXPECT_EQ(bar.height(), 30);
    auto* close = Child<QPushButton>(&bar, "ButtonClose");
    EXPECT_EQ(close->toolTip(), "关闭");
    int maxed = 0, restored = 0, closed = 0;
    QObject::connect(&bar, &MyTitleBar::signalButtonMaxClicked, [&] { ++maxed; });
    QObject::connect(&bar, &MyTitleBar::signalButtonRestoreClicked, [&] { ++restored; });
    QObject::connect(&bar, &MyTitleBar::signalButtonCloseClicked, [&] { ++closed; });
    // isVisible() is true only when the ancestors are shown too, so the window must be up before
    // the button checks.
    window.show();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(50, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &dbl);
    EXPECT_EQ(maxed, 1);
    EXPECT_TRUE(Child<QPushButton>(&bar, "ButtonRestore")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&bar, "ButtonMax")->isVisible());
    QCoreApplication::sendEvent(&bar, &dbl);
    EXPECT_EQ(restored, 1);

    bar.setButtonType(MyTitleBar::OnlyCloseButton);
    EXPECT_FALSE(Child<QPushButton>(&bar, "ButtonMin")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&bar, "ButtonMax")->isVisible());
    EXPECT_TRUE(close->isVisible());
    QCoreApplication::sendEvent(&bar, &dbl);
    EXPECT_EQ(maxed, 1); // a double click does nothing with close only
    close->click();
    EXPECT_EQ(closed, 1);
}

TEST(TitleBar, ButtonTypeKeepsTheMaximisedStateOfABarNotYetShown) {
    QWidget window;
    MyTitleBar bar(&window);
    // Under a hidden window isVisible() is false for each button, so setButtonType cannot learn
    // from it which of ButtonMax and ButtonRestore is in use; the bar has to keep that state in
    // another way.
    bar.onButtonMaxClicked(); // maximised before the window is first shown
    bar.setButtonType(MyTitleBar::MinMaxCloseButton);
    window.show();
    EXPECT_TRUE(Child<QPushButton>(&bar, "ButtonRestore")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&bar, "ButtonMax")->isVisible());
}

TEST(TitleBar, LeftDragMovesTheWindowUnlessMaximised) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    MyTitleBar bar(&window);
    window.show();
    const QPoint start = window.pos();
    // The local point stays at (10, 10) and only the global one moves, so the drag has to be
    // computed from global positions. As in Qt's own move events, a move has NoButton and reports
    // the held ones in buttons.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, 10), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(500, 500), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(530, 520), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(530, 520), Qt::NoButton);
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
    send(QEvent::MouseMove, QPoint(600, 600), Qt::NoButton); // released: no drag
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
    Child<QPushButton>(&bar, "ButtonMax")->click(); // maximised: a press starts no drag
    send(QEvent::MouseButtonPress, QPoint(500, 500), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(510, 510), Qt::LeftButton);
    // Had the press started a drag, the 10 by 10 move would have put the window at start + (40,
    // 30).
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

TEST(TitleBar, RolledTitleShowsShorterTailsThenStartsAgain) {
    MyTitleBar bar;
    bar.setTitleContent("abc");
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        // The first call shows the whole title and each later one a character less, down to an
        // empty step, so three characters repeat every four calls.
        bar.onRollTitle();
        shown << bar.shownTitle();
    }
    EXPECT_EQ(shown, QStringList({"abc", "bc", "c", "", "abc"}));
}

TEST(DockTitleBar, PressNearTheRightEdgeClosesTheDock) {
    QMainWindow main;
    auto* dock = new CToolDockWidget(&main);
    EXPECT_NE(dock->findChild<QWidget*>("widget"), nullptr);
    auto* bar = new MyDockTitleBar(dock);
    dock->setTitleBarWidget(bar);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.resize(400, 300);
    main.show();
    EXPECT_EQ(bar->sizeHint(), QSize(156, 24));
    const int right = bar->rect().right();
    // Presses are judged by their distance from the right edge: 15 closes the dock, 25 does not.
    // The next test folds at 55 and floats at 35.
    QMouseEvent miss(QEvent::MouseButtonPress, QPointF(right - 25, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &miss);
    EXPECT_TRUE(dock->isVisible());
    QMouseEvent hit(QEvent::MouseButtonPress, QPointF(right - 15, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &hit);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(main.size(), QSize(400, 300)); // the window keeps its size
}

TEST(DockTitleBar, PressesFurtherLeftFloatOrFoldTheDock) {
    QMainWindow main;
    auto* dock = new CToolDockWidget(&main);
    auto* bar = new MyDockTitleBar(dock);
    dock->setTitleBarWidget(bar);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.resize(400, 300);
    main.show();
    const int right = bar->rect().right();
    // Folding hides only the inner widget; the dock and its bar stay, which the second press
    // needs. right is measured once, so that press also relies on the bar keeping its width.
    QMouseEvent fold(QEvent::MouseButtonPress, QPointF(right - 55, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &fold);
    EXPECT_FALSE(dock->widget()->isVisible());
    EXPECT_TRUE(dock->isVisible());
    QMouseEvent floatIt(QEvent::MouseButtonPress, QPointF(right - 35, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &floatIt);
    EXPECT_TRUE(dock->isFloating());
}

} // namespace
