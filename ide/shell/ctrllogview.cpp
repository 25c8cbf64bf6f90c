// Banner: a flat button filling the widget. A message blanks and reappears three times over six ticks of
// 190 ms and ends shown; a new message restarts the six ticks.
#include "ctrllogview.h"

#include "ctrlloglistdlg.h"
#include "historylines.h"
#include "shellseam.h"

#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

const char* LevelStyle(int level) {
    switch (level) {
    case 0:
        return "color:green";
    case 1:
        return "color:yellow";
    case 2:
        return "color:red";
    default:
        return "color:blue";
    }
}

} // namespace

CCtrlLogView::CCtrlLogView(QWidget* parent)
    : QWidget(parent), banner(new QPushButton), maxLines(kHistoryLinesDefault) {
    setObjectName("CCtrlLogView");
    resize(489, 28);
    setStyleSheet("background-color: rgb(165, 184, 165);\nborder-color: rgb(40, 40, 40);");
    setWindowTitle("Form");
    banner->setObjectName("btnBanner");
    banner->setFlat(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    connect(banner, SIGNAL(clicked()), this, SLOT(ShowLogList()));
    blinkTimer.setInterval(190);
    connect(&blinkTimer, SIGNAL(timeout()), this, SLOT(TimerShine()));
}

void CCtrlLogView::SetMaxLines(int lines) {
    maxLines = qMax(1, lines);
    while (history.size() > maxLines)
        history.removeFirst();
}

// The whole text while the banner is not laid out yet; once it is, as much of the start as fits. The
// tooltip keeps the whole message, also while the banner blinks.
void CCtrlLogView::ShowText(const QString& text) {
    if (!banner->isVisible() || text.isEmpty()) {
        banner->setText(text);
        return;
    }
    const int room = banner->width() - 2 * banner->fontMetrics().averageCharWidth();
    banner->setText(banner->fontMetrics().elidedText(text, Qt::ElideRight, qMax(room, 0)));
}

void CCtrlLogView::AddLog(int level, QString text) {
    banner->setToolTip(text);
    ShowText(text);
    if (level != lastLevel) {
        lastLevel = level;
        banner->setStyleSheet(LevelStyle(level));
        ++styleChanges;
    }
    history.append(QTime::currentTime().toString("hh:mm:ss") + "-->" + QString::number(level) + ":" + text);
    if (history.size() > maxLines)
        history.removeFirst();
    blinkCount = 0;
    currentText = text;
    blinkTimer.start();
}

void CCtrlLogView::ClearLog() {
    banner->setToolTip(QString());
    currentText.clear();
    ShowText(QString());
}

void CCtrlLogView::ClearLogs() {
    history.clear();
}

void CCtrlLogView::ShowLogList() {
    CCtrlLogListDlg dlg(nullptr);
    dlg.Fill(history);
    connect(&dlg, SIGNAL(ClearLogs()), this, SLOT(ClearLogs()));
    CShellModal::Exec(&dlg);
}

void CCtrlLogView::TimerShine() {
    ShowText(blinkCount % 2 == 0 ? QString() : currentText);
    if (++blinkCount > 5)
        blinkTimer.stop();
}

void CCtrlLogView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    banner->setFixedHeight(height());
    if (!banner->text().isEmpty())
        ShowText(currentText);
}

void CCtrlLogView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!banner->text().isEmpty())
        ShowText(currentText);
}
