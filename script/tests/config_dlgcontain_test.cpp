// Dialog frame: placement arithmetic and the hosted widget.
#include "dlgcontain.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Each coordinate is half the difference between screen and widget, cut toward zero: (1920 - 939)
// / 2 = 490.5 gives 490, and (1080 - 789) / 2 = 145.5 gives 145. The last row is one pixel shorter
// than its screen, so it still centres at top 0; equal height already pins to 35.
TEST(DlgContainPlacement, CentresOrPinsToTop35) {
    struct Case {
        QSize screen, widget;
        QRect expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {939, 789}, {490, 145, 939, 789}},
        {{1920, 1080}, {939, 1200}, {490, 35, 939, 1200}},   // taller than the screen
        {{1920, 1080}, {2001, 1080}, {-40, 35, 2001, 1080}}, // as tall: top 35; wider: negative, toward zero
        {{801, 601}, {100, 100}, {350, 250, 100, 100}},      // halves truncated
        {{800, 600}, {800, 599}, {0, 0, 800, 599}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDlgContain::Placement(c.screen, c.widget), c.expected)
            << c.widget.width() << "x" << c.widget.height();
}

TEST(DlgContain, StartsWithItsOwnSizeAndTitle) {
    CDlgContain frame(nullptr);
    EXPECT_EQ(frame.size(), QSize(826, 523));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("CDlgContain"));
}

TEST(DlgContain, SetWidgetPlacesFrameAndHostsWidgetWithoutMargins) {
    CDlgContain frame(nullptr);
    // Never deleted here: SetWidget makes the frame its parent, and the frame's destructor frees
    // it.
    auto* w = new QWidget;
    w->resize(300, 200);
    frame.SetWidget(w);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(frame.geometry(), CDlgContain::Placement(screen, QSize(300, 200)));
    ASSERT_NE(frame.layout(), nullptr);
    EXPECT_EQ(frame.layout()->count(), 1);
    EXPECT_EQ(frame.layout()->itemAt(0)->widget(), w);
    EXPECT_EQ(frame.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(frame.layout()->spacing(), 1);
    EXPECT_EQ(w->parentWidget(), &frame);
}

TEST(DlgContain, WidgetClosingItsWindowEndsTheModalRun) {
    CDlgContain frame(nullptr);
    auto* w = new QWidget;
    frame.SetWidget(w);
    // The close is queued because exec() has not started its event loop yet; the loop delivers it
    // once running. By then w->window() is the frame, which hosts the widget.
    QMetaObject::invokeMethod(w->window(), "close", Qt::QueuedConnection);
    EXPECT_EQ(frame.exec(), 0);
    EXPECT_FALSE(frame.isVisible());
}

} // namespace
