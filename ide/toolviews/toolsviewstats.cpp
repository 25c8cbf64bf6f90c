// Fetch, show and reset of the statistics words (run time in ms at word 0; groups at words 8 to 23).
#include "toolsviewstats.h"

#include "log.h"
#include "scptruntime.h"
#include "scpttoolkit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Fetches the controller's statistics words into a run time field and a table of four timing
// groups. BtnUpdate does the fetching, from its button or from a status tick while the automatic
// box is ticked. Reset uses the same runtime call and differs only in the value placed in word 0
// beforehand. The table's cells are all created here, so that a fetch only has to replace their
// texts.
CToolsViewStats::CToolsViewStats(QWidget* parent) : CToolsViewParent(parent) {
    autoUpdateBox = new QCheckBox("自动更新", this);
    autoUpdateBox->setObjectName("autoUpdateBox");
    auto* updateBtn = new QPushButton("刷新", this);
    updateBtn->setObjectName("btnUpdate");
    auto* resetBtn = new QPushButton("复位", this);
    resetBtn->setObjectName("btnReset");
    runTimeEdit = new QLineEdit(this);
    runTimeEdit->setObjectName("runTimeEdit");
    connect(updateBtn, &QPushButton::clicked, this, &CToolsViewStats::BtnUpdate);
    connect(resetBtn, &QPushButton::clicked, this, &CToolsViewStats::BtnReset);

    statsTable = new QTableWidget(4, 5, this);
    statsTable->setObjectName("statsTable");
    statsTable->setHorizontalHeaderLabels({"变量", "组1", "组2", "组3", "组4"});
    QFont headerFont = statsTable->horizontalHeader()->font();
    headerFont.setBold(true);
    statsTable->horizontalHeader()->setFont(headerFont);
    statsTable->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as their names and numbers; a dock narrower than the table scrolls it.
    statsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const char* rowNames[] = {"计时计数值", "计时最大值(us)", "计时最小值(us)", "计时平均值(us)"};
    for (int r = 0; r < 4; ++r) {
        statsTable->setItem(r, 0, new QTableWidgetItem(rowNames[r]));
        // BtnUpdate writes through item() without a null check, so each cell it touches needs an
        // item from the start.
        for (int c = 1; c < 5; ++c)
            statsTable->setItem(r, c, new QTableWidgetItem("0"));
    }
    statsTable->setStyleSheet("font: 75 11pt \"微软雅黑\";border: 1px solid rgb(100,100,100);"
                              "background-color: rgb(240, 240, 240);");
    statsTable->horizontalHeader()->setStyleSheet(
        "font: 75 11pt \"微软雅黑\";background:skyblue; border: 1px solid rgb(100,100,100);"
        "background-color: rgb(240, 240, 240);");

    auto* grid = new QGridLayout;
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    grid->addWidget(autoUpdateBox, 0, 0);
    grid->addWidget(updateBtn, 0, 1);
    grid->addWidget(resetBtn, 0, 2);
    grid->addWidget(new QLabel("运行时间(s)：", this), 1, 0);
    grid->addWidget(runTimeEdit, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(grid);
    layout->addWidget(statsTable);
}

short CToolsViewStats::Init(CScptToolkit* tk) {
    toolkit = tk;
    return 0;
}

QString CToolsViewStats::GetCaption() {
    return "状态统计工具";
}

void CToolsViewStats::BtnUpdate() {
    if (!toolkit || !toolkit->runTime)
        return;
    // Zeroed before the call because word 0 also carries a request: left at 0 this is a plain
    // fetch, while BtnReset puts its code there.
    unsigned long words[kWords] = {};
    const short r = toolkit->runTime->Scpt_GetStatsData(words);
    // A failed fetch is logged with its result code, and the figures on screen stay as they were.
    if (r != 0) {
        toolkit->log->AddLog(QString("获取数据错误"), int(r));
        return;
    }
    // The words are 32-bit on the wire whatever the width of the buffer's elements.
    auto word = [&](int i) { return quint32(words[i]); };
    // Word 0 comes back in milliseconds and is shown in seconds: 12500 appears as 12.5. Dividing
    // by 1000.0 keeps the fraction.
    runTimeEdit->setText(QString("%1").arg(word(0) / 1000.0));
    for (int g = 1; g <= 4; ++g) {
        // The words are grouped by quantity, not by timing group, and the count shown first comes
        // last in the buffer. Maxima are in words 8 to 11, minima in 12 to 15, averages in 16 to
        // 19 and counts in 20 to 23. Group 2 thus reads its count from word 21, then words 9, 13
        // and 17.
        statsTable->item(0, g)->setText(QString("%1").arg(word(19 + g)));
        statsTable->item(1, g)->setText(QString("%1").arg(word(7 + g)));
        statsTable->item(2, g)->setText(QString("%1").arg(word(11 + g)));
        statsTable->item(3, g)->setText(QString("%1").arg(word(15 + g)));
    }
}

void CToolsViewStats::BtnReset() {
    if (!toolkit || !toolkit->runTime)
        return;
    unsigned long words[kWords] = {};
    // The request code travels in the word that otherwise returns the run time, so it must be set
    // before the call. The returned words aren't displayed; the table changes with the next fetch.
    words[0] = kResetRequest;
    toolkit->runTime->Scpt_GetStatsData(words);
}

void CToolsViewStats::UpdateScptSts(TScptSts&) {
    // The tick's own status record isn't used. Each tick with the box ticked makes a separate
    // runtime call.
    if (autoUpdateBox->isChecked())
        BtnUpdate();
}
