// The interface the workbench wires by name: every view is built, given the store and the toolkit, docked
// under its caption and fed the status signal; the name-form connections of the workbench must hold. With
// TV_SHOT_DIR set, each view's picture is saved there as a PNG.
#include "codebreakpoint.h"
#include "toolsviewbreakpoint.h"
#include "toolsviewdebug.h"
#include "toolsviewerrcode.h"
#include "toolsviewfileexplorer.h"
#include "toolsviewfindresults.h"
#include "toolsviewfuninsert.h"
#include "toolsviewio.h"
#include "toolsviewlabel.h"
#include "toolsviewmcsts.h"
#include "toolsviewmodbus.h"
#include "toolsviewshell.h"
#include "toolsviewstats.h"
#include "toolviewtable.h"
#include "tv_testutil.h"
#include "uiassistscpt.h"

#include "ctrliostsunit.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Stands in for the workbench and the project editor: the signals and slots the views are wired to.
class WorkbenchProbe : public QObject {
    Q_OBJECT
public:
    // The three lists record what the slots received, in order of arrival, so tests can compare
    // whole sequences.
    QList<QPair<int, int>> gotos;
    QStringList watchLists;
    QStringList inserted;

signals:
    // Passed by non-const reference, so the connected views all work on the sender's one record.
    // The parameter text matters, because the views are connected by signature string.
    void ScptStsChanged(TScptSts& sts);
    void signalBpListChanged(QList<TCodeBreakPoint>* listBps);
    void signalAddLabel(int fileIdx, int lineIdx, QString fileName, QString text);
    void signalOpLabel(int opType, int opData);

public slots:
    void GotoFileLine(int fileIdx, int lineIdx) { gotos.append({fileIdx, lineIdx}); }
    void WatchVarChanged(QString varList) { watchLists.append(varList); }
    void InsertText(QString text) { inserted.append(text); }
};

// Every view of the tool-view table, made as the workbench makes them, in docking order.
struct Views {
    // Must stay the first member: members are initialised in declaration order, and the references
    // below search this list.
    QList<CToolsViewParent*> all = MakeToolViews();
    CToolsViewMcSts& mcSts = *FindToolView<CToolsViewMcSts>(all);
    CToolsViewLabel& label = *FindToolView<CToolsViewLabel>(all);
    CToolsViewIO& io = *FindToolView<CToolsViewIO>(all);
    CToolsViewStats& stats = *FindToolView<CToolsViewStats>(all);
    CToolsViewBreakPoint& bps = *FindToolView<CToolsViewBreakPoint>(all);
    CToolsViewFindResults& finds = *FindToolView<CToolsViewFindResults>(all);
    CToolsViewDebug& watch = *FindToolView<CToolsViewDebug>(all);
    CToolsViewFunInsert& funs = *FindToolView<CToolsViewFunInsert>(all);
    CToolsViewErrCode& errCodes = *FindToolView<CToolsViewErrCode>(all);
    CToolsViewModbus& modbus = *FindToolView<CToolsViewModbus>(all);

    // Views owns the widgets, so the references and any pointers taken from All() end with it.
    ~Views() { qDeleteAll(all); }
    QList<CToolsViewParent*> All() const { return all; }
};

// Hands each view the store before the toolkit and expects 0 from both calls. The caption list is
// compared in order, so it also fixes the order in which MakeToolViews returns the views.
TEST(ToolViewWiring, EveryViewTakesStoreAndToolkitAndAnswersItsCaption) {
    TempToolkit t;
    CUiAssistScpt ui;
    ui.LoadConfig(t.ConfigFile("ui.cfg"));
    Views v;
    QStringList captions;
    for (CToolsViewParent* view : v.All()) {
        EXPECT_EQ(view->SetUiAssist(&ui), 0);
        EXPECT_EQ(view->Init(t.get()), 0);
        EXPECT_EQ(view->toolkit, t.get());
        EXPECT_EQ(view->sizeHint(), QSize(10, 10));
        captions.append(view->GetCaption());
    }
    EXPECT_EQ(v.All().size(), ToolViewCount());
    EXPECT_EQ(captions, QStringList({"调试", "状态及点动", "控制台", "调试断点", "查找结果", "状态统计工具",
                                     "函数及代码段", "错误代码查询", "文件浏览器", "Modbus寄存器监控",
                                     "数字量输入输出", "源码标签"}));
    // A set drops repeated keys, so its size equals the row count only if no two rows share a
    // mnemonic.
    QSet<QChar> keys;
    int rows = 0;
    const TToolViewRow* table = ToolViewTable(&rows);
    for (int i = 0; i < rows; ++i)
        keys.insert(QLatin1Char(table[i].mnemonic));
    EXPECT_EQ(keys.size(), rows) << "every view's menu entry has a key of its own";
}

// A connection by name is checked when it is made, not by the compiler: a renamed slot or changed
// parameter merely makes connect return false. Each result is therefore tested, and signals are
// then sent through to prove delivery.
TEST(ToolViewWiring, NameFormConnectionsOfTheWorkbenchHold) {
    TempToolkit t;
    Views v;
    WorkbenchProbe wb;
    for (CToolsViewParent* view : v.All()) {
        view->Init(t.get());
        EXPECT_TRUE(
            QObject::connect(&wb, SIGNAL(ScptStsChanged(TScptSts&)), view, SLOT(UpdateScptSts(TScptSts&))))
            << view->GetCaption().toStdString();
    }
    // The casts give the braced list one element type, which the loop needs because the three
    // views are of different classes.
    for (QObject* view :
         {static_cast<QObject*>(&v.bps), static_cast<QObject*>(&v.finds), static_cast<QObject*>(&v.label)})
        EXPECT_TRUE(
            QObject::connect(view, SIGNAL(signalGotoLine(int, int)), &wb, SLOT(GotoFileLine(int, int))));
    EXPECT_TRUE(
        QObject::connect(&v.watch, SIGNAL(WatchVarChanged(QString)), &wb, SLOT(WatchVarChanged(QString))));
    EXPECT_TRUE(QObject::connect(&v.funs, SIGNAL(InsertFunction(QString)), &wb, SLOT(InsertText(QString))));
    // One breakpoint signal feeds two views, the breakpoint list and the find results, each
    // through its own slot of the same name.
    EXPECT_TRUE(QObject::connect(&wb, SIGNAL(signalBpListChanged(QList<TCodeBreakPoint>*)), &v.bps,
                                 SLOT(BpListChanged(QList<TCodeBreakPoint>*))));
    EXPECT_TRUE(QObject::connect(&wb, SIGNAL(signalBpListChanged(QList<TCodeBreakPoint>*)), &v.finds,
                                 SLOT(BpListChanged(QList<TCodeBreakPoint>*))));
    EXPECT_TRUE(QObject::connect(&wb, SIGNAL(signalAddLabel(int, int, QString, QString)), &v.label,
                                 SLOT(AddNewLabel(int, int, QString, QString))));
    EXPECT_TRUE(QObject::connect(&wb, SIGNAL(signalOpLabel(int, int)), &v.label, SLOT(OPLabel(int, int))));
    // The probe has no project signal to connect, so the slots are looked up by signature;
    // indexOfSlot returns -1 when there is none.
    EXPECT_NE(v.bps.metaObject()->indexOfSlot("PrjChanged(CScptProject*)"), -1);
    EXPECT_NE(v.finds.metaObject()->indexOfSlot("PrjChanged(CScptProject*)"), -1);

    // The status record reaches every view through the one signal.
    v.watch.AddWatchVar("speed");
    // Makes the status signal trigger a statistics fetch. With no controller connected the fetch
    // fails, and the single error line in the log proves that the view was reached.
    v.stats.autoUpdateBox->setChecked(true);
    LogLines log(t.get()->log);
    // One value for the one watched name, since a different number of parts would be ignored; the
    // message part must not reach the log output from a view.
    TScptSts sts = StsWithText("2.5", "就绪");
    sts.gpo = 1;
    sts.sysSts = 2;
    sts.errCode = 12;
    // Sender and views live in one thread, so the slots run before emit returns and the results
    // can be checked at once.
    emit wb.ScptStsChanged(sts);
    EXPECT_EQ(v.watch.watchTable->item(0, 1)->text(), "2.5");
    // Output bit 0 is set in the record while lamp 0 is expected to report false, so the lamp
    // state must not be taken for the plain bit value.
    EXPECT_FALSE(v.io.outLamps[0]->GetSts());
    EXPECT_EQ(v.mcSts.btnSysErr->text(), "12");
    EXPECT_TRUE(log.outputs.isEmpty()); // the workbench forwards the record's message, not the views
    EXPECT_EQ(LogTexts(log, 2).filter("获取数据错误").size(), 1); // statistics fetched (not connected here)
    EXPECT_EQ(wb.watchLists, QStringList{"speed"});               // emitted when the name was added

    emit wb.signalAddLabel(3, 4, "m.lua", "x = 1");
    emit wb.signalOpLabel(0, 1);
    EXPECT_EQ(wb.gotos, (QList<QPair<int, int>>{{3, 4}}));
    // Emits the unchanged list again, so the probe must see "speed" twice.
    v.watch.EmitWatchVarList();
    EXPECT_EQ(wb.watchLists, QStringList({"speed", "speed"}));
}

TEST(ToolViewWiring, ViewsRenderWithContent) {
    TempToolkit t;
    QDir().mkpath(t.App("template"));
    // Written before the views get their toolkit, so the file is in place for whatever Init loads;
    // code 100 is the one selected in the error code view further down.
    WriteAll(t.App("template/app_errcode.h"), "#define ERR_AXIS 100 //运动:轴报警\n");
    Views v;
    for (CToolsViewParent* view : v.All()) {
        view->Init(t.get());
        view->setStyleSheet(view->styleSheet() + "font: 75 11pt \"微软雅黑\";");
        view->setAutoFillBackground(true);
        // Takes the larger of the two sizes in each direction, so a view gets at least 420 by 560
        // and is not squeezed below its own minimum.
        view->resize(view->minimumSizeHint().expandedTo(QSize(420, 560)));
    }
    v.funs.InitFunList(t.App("config/extlib"));
    v.watch.AddWatchVar("speed");
    v.watch.AddWatchVar("pos[3]");
    v.label.AddNewLabel(0, 11, "main.lua", "mc.move(1, 100)");
    v.errCodes.codeSpin->setValue(100);
    // Two parts for the two watched names, in the order they were added: speed gets 12.5 and
    // pos[3] gets 3.
    TScptSts sts = StsWithText("12.5,3", "");
    sts.axisPos[0] = 10.25f;
    sts.axisSts[0] = 0x1;
    // 0x140 sets bits 6 and 8, so the second axis differs from the first, which has only bit 0.
    sts.axisSts[1] = 0x140;
    sts.gpo = 0x5;
    sts.gpi = 0x30;
    sts.sysSts = 1;
    for (CToolsViewParent* view : v.All())
        view->UpdateScptSts(sts);

    EXPECT_EQ(v.modbus.valueBoxes[0]->text(), "0");
    EXPECT_EQ(v.modbus.writeBoxes[5]->text(), "0");
    // Empty when the variable is not set; the pictures are then still drawn and checked, but none
    // is saved.
    const QString dir = qEnvironmentVariable("TV_SHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    int i = 0;
    for (CToolsViewParent* view : v.All()) {
        // grab renders a widget that was never shown, so no window has to open.
        const QImage image = view->grab().toImage();
        ASSERT_FALSE(image.isNull()) << view->GetCaption().toStdString();
        // Some pixel differs from the first one: the view drew something.
        bool varied = false;
        // Looks at every third pixel in both directions and leaves both loops at the first
        // difference, which keeps the check short for large views.
        for (int y = 0; y < image.height() && !varied; y += 3)
            for (int x = 0; x < image.width() && !varied; x += 3)
                varied = image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_TRUE(varied) << view->GetCaption().toStdString();
        // The counter advances only when a picture is saved, and is padded to two digits so the
        // files sort in docking order: tv_01.png, tv_02.png and on.
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QString("tv_%1.png").arg(++i, 2, 10, QChar('0'))));
    }
}

} // namespace

#include "tv_wiring_test.moc"
