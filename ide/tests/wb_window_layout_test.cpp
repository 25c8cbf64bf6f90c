// Every docked view as a new user meets it, at the window sizes of a maximised 1920 x 1080 screen, a
// 1366 x 768 screen and the window's own unmaximised size: one click on its tools entry brings it to the
// front, its title is readable on its tab or in the tabs menu, and no column or control is cut (what does
// not fit scrolls).
#include "wb_window_fixture.h"

#include "scptdocklayout.h"
#include "toolsviewparent.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>

using namespace wbtest;

namespace {

// Contrast ratio between the darkest and the lightest pixel that the widget draws in area (WCAG luminance).
double Contrast(QWidget* w, const QRect& area) {
    const QImage image = w->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    double lo = 1.0, hi = 0.0;
    auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double l = 0.2126 * lin(qRed(p)) + 0.7152 * lin(qGreen(p)) + 0.0722 * lin(qBlue(p));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return (hi + 0.05) / (lo + 0.05);
}

QString Name(QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    return QString("%1 '%2' %3x%4").arg(w->metaObject()->className(), text).arg(w->width()).arg(w->height());
}

// What a control needs so that nothing of it is cut: a label its size hint, a button its text and icon, a
// combo box its longest item beside the arrow, a spin box its widest value.
QSize Need(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (qobject_cast<QLabel*>(w))
        return w->sizeHint();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return QSize(b->text().isEmpty() ? 0 : fm.horizontalAdvance(b->text()) + 6 + icon, fm.height());
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
        return QSize(widest + 20, fm.height());
    }
    if (qobject_cast<QAbstractSpinBox*>(w))
        return w->minimumSizeHint();
    return QSize(0, 0);
}

// Controls drawn smaller than they need, and table columns narrower than their heading or cells.
QStringList CutParts(QWidget* view) {
    QStringList cut;
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view))
            continue;
        if (!qobject_cast<QHeaderView*>(w->parentWidget())) {
            const QSize need = Need(w);
            if (w->width() < need.width() || w->height() < need.height())
                cut << Name(w) + QString(" needs %1x%2").arg(need.width()).arg(need.height());
        }
        auto* items = qobject_cast<QAbstractItemView*>(w);
        auto* table = qobject_cast<QTableView*>(w);
        QHeaderView* header = table ? table->horizontalHeader() : items ? items->findChild<QHeaderView*>() : nullptr;
        if (!items || !header || header->isHidden() || header->orientation() != Qt::Horizontal)
            continue;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const int need = std::max(header->sectionSizeHint(c), items->sizeHintForColumn(c));
            if (header->sectionSize(c) < need)
                cut << QString("%1 column %2 is %3 of %4").arg(w->objectName()).arg(c).arg(header->sectionSize(c)).arg(need);
        }
        if (header->length() > items->viewport()->width() && items->horizontalScrollBar()->maximum() <= 0)
            cut << w->objectName() + " is wider than its view and does not scroll";
    }
    // Plain labels (not the status lamps, whose colour tells a state) read dark on their ground.
    for (QLabel* l : view->findChildren<QLabel*>())
        if (l->isVisibleTo(view) && !l->text().trimmed().isEmpty() && !l->styleSheet().contains("color: rgb(") &&
            Contrast(view, QRect(l->mapTo(view, QPoint(0, 0)), l->size())) < 4.5)
            cut << Name(l) + " is hard to read";
    // The view itself: never squeezed below what its content needs; a dock too small for it scrolls.
    auto* scroll = qobject_cast<QScrollArea*>(view->parentWidget() ? view->parentWidget()->parentWidget() : nullptr);
    if (view->width() < view->minimumSizeHint().width())
        cut << QString("view %1 wide of %2").arg(view->width()).arg(view->minimumSizeHint().width());
    if (scroll && view->width() > scroll->viewport()->width() && scroll->horizontalScrollBar()->maximum() <= 0)
        cut << "view wider than its dock without a scroll bar";
    if (!scroll && view->parentWidget() && view->width() > view->parentWidget()->width())
        cut << "view wider than its dock";
    return cut;
}

const QString kLongName = QStringLiteral("machine_cell_3_unload_sequence_v12.sc");

struct TWindowSize {
    const char* name;
    QSize size;
};
const TWindowSize kSizes[] = {
    {"maximised1920", QSize(1920, 1050)}, {"maximised1366", QSize(1366, 738)}, {"unmaximised", QSize(1103, 775)}};

class WbLayoutTest : public WbFixture, public ::testing::WithParamInterface<TWindowSize> {
protected:
    // On an emulated controller whose disk holds a file with a long name, for the file list.
    void Open() {
        StartEmulator();
        MakeWindow(0);
        ConnectThroughMenu();
        const QString local = appDir.path() + "/long.sc";
        prjtest::WriteBytes(local, "x = 1\n");
        ASSERT_EQ(rt->Scpt_DownloadFile(local, kLongName), 0);
        w->showNormal();
        w->resize(GetParam().size);
        QCoreApplication::processEvents();
    }
};

TEST_P(WbLayoutTest, EveryViewComesToTheFrontReadableAndUncut) {
    Open();
    ASSERT_EQ(w->size(), GetParam().size);
    CScptDockLayout* dock = w->DockLayout();
    // From the second view on, so that each view clicked stands behind another tab (the first is in
    // front at start; a click on the view in front closes it).
    const int n = w->ToolViews().size();
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        CToolsViewParent* view = w->ToolViews()[i];
        ASSERT_FALSE(dock->IsSectionCurrent(view->section));
        const QString caption = view->GetCaption();
        SCOPED_TRACE(caption.toStdString());
        w->ToolActions()[i]->trigger();
        if (auto* files = view->findChild<QTableWidget*>("fileTable")) {
            view->findChild<QAbstractButton*>("btnRefresh")->click();
            ASSERT_FALSE(files->findItems(kLongName, Qt::MatchExactly).isEmpty());
        }
        // The tab row scrolls the current tab into sight on the next turn of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->IsSectionCurrent(view->section));
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(w->ToolActions()[i]->isChecked());

        QWidget* tab = dock->SectionTab(view->section);
        ASSERT_NE(tab, nullptr);
        QLabel* title = nullptr;
        for (QLabel* l : tab->findChildren<QLabel*>())
            if (l->text() == caption)
                title = l;
        ASSERT_NE(title, nullptr) << "the tab shows the whole title";
        EXPECT_GE(title->width(), title->sizeHint().width());
        const QRect inRow(tab->mapTo(tab->parentWidget()->parentWidget(), QPoint(0, 0)), tab->size());
        const bool tabInSight = tab->parentWidget()->parentWidget()->rect().contains(inRow);
        EXPECT_TRUE(tabInSight || dock->TabsMenuTitles(view->section).contains(caption));
        EXPECT_TRUE(tabInSight) << "the current tab is scrolled into sight";
        EXPECT_GE(Contrast(tab, title->geometry()), 4.5) << "current tab title";

        const QStringList cut = CutParts(view);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WbLayoutTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<TWindowSize>& p) { return std::string(p.param.name); });

class WbTabsTest : public WbFixture {};

// Tabs not in front keep a legible title, the tabs menu lists every view, and its button is drawn (the
// docking library draws its buttons from SVG files, which need Qt's SVG image plug-in).
TEST_F(WbTabsTest, OtherTabsAndTheTabsMenuAreLegible) {
    MakeWindow(1);
    w->showNormal();
    w->resize(1103, 775);
    QCoreApplication::processEvents();
    CScptDockLayout* dock = w->DockLayout();
    QStringList captions;
    for (CToolsViewParent* v : w->ToolViews())
        captions << v->GetCaption();
    EXPECT_EQ(dock->TabsMenuTitles(w->ToolViews()[0]->section), captions);
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
    EXPECT_FALSE(dock->TabsMenuIcon(w->ToolViews()[0]->section).pixmap(16, 16).isNull());
    w->ToolActions()[0]->trigger(); // the watch view is in front already: it closes ...
    EXPECT_FALSE(dock->IsSectionVisible(w->ToolViews()[0]->section));
    w->ToolActions()[0]->trigger(); // ... and the next click brings it back in front
    EXPECT_TRUE(dock->IsSectionCurrent(w->ToolViews()[0]->section));
    QWidget* other = dock->SectionTab(w->ToolViews()[1]->section);
    QLabel* title = nullptr;
    for (QLabel* l : other->findChildren<QLabel*>())
        if (l->text() == captions[1])
            title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->width(), title->sizeHint().width());
    EXPECT_GE(Contrast(other, title->geometry()), 4.5) << "a tab not in front";
}

} // namespace
