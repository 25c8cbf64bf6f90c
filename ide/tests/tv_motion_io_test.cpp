// Axis status and jog view and digital IO view: what a status record shows, and the extended commands the
// buttons and lamps send to the controller.
#include "ctrlaxisunitsts.h"
#include "ctrliostsunit.h"
#include "scptoutput.h"
#include "toolsviewio.h"
#include "toolsviewmcsts.h"
#include "tv_testutil.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

QStringList LabelTexts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        out.append(l->text());
    return out;
}

TEST(AxisStatusView, RowsShowTheirSelectedAxisAndLampsFollowTheSystemWord) {
    CToolsViewMcSts view;
    EXPECT_EQ(view.GetCaption(), "状态及点动");
    view.axisUnits[3]->SetAxisIndex(9);
    TScptSts sts = ZeroSts();
    sts.axisPos[0] = 12.345f;
    sts.axisSts[0] = 0x0001;
    sts.axisPos[9] = -7.5f;
    sts.axisSts[9] = 0x3C04;
    sts.sysSts = 0x3;
    sts.errCode = -3;
    view.UpdateScptSts(sts);
    EXPECT_TRUE(LabelTexts(view.axisUnits[0]).contains("12.345"));
    EXPECT_TRUE(LabelTexts(view.axisUnits[0]).contains("0x1"));
    EXPECT_TRUE(LabelTexts(view.axisUnits[3]).contains("-7.500"));
    EXPECT_TRUE(LabelTexts(view.axisUnits[3]).contains("0x3C04"));
    EXPECT_EQ(view.btnSysErr->text(), "-3");
    EXPECT_EQ(view.btnSysErr->styleSheet(),
              "background-color: rgb(202, 50, 50);border: 1px solid rgb(0, 0, 0);");
    EXPECT_EQ(view.btnHome->styleSheet(),
              "background-color: rgb(50, 120, 50);border: 1px solid rgb(0, 0, 0);");

    sts.sysSts = 0;
    view.UpdateScptSts(sts);
    EXPECT_EQ(view.btnSysErr->text(), "OK");
    EXPECT_EQ(view.btnSysErr->styleSheet(),
              "background-color: rgb(50, 120, 50);border: 1px solid rgb(0, 0, 0);");
    EXPECT_EQ(view.btnHome->styleSheet(),
              "background-color: rgb(202, 202, 202);border: 1px solid rgb(0, 0, 0);");
}

// The poll hands the view a record every 200 ms; an unchanged one must not restyle or repaint the lamps or the rows.
TEST(AxisStatusView, ASteadyStatusPaintsNothing) {
    CToolsViewMcSts view;
    TScptSts sts = ZeroSts();
    sts.axisPos[0] = 12.345f;
    sts.axisSts[0] = 0x0001;
    sts.sysSts = 0x3;
    sts.errCode = -3;
    view.resize(400, 700);
    EXPECT_EQ(SteadyRedraws(view, sts, 5), std::make_pair(0, 0)); // paints, style changes
    RedrawCount count(&view);
    sts.sysSts = 0x1; // the error lamp goes green: that repaints
    view.UpdateScptSts(sts);
    EXPECT_TRUE(WaitFor([&] { return count.paints > 0; }));
    EXPECT_GT(count.styles, 0);
    EXPECT_EQ(view.btnSysErr->text(), "OK");
}

// The speed box shows the speed a jog sends, as the slider sets it, and takes no typing.
TEST(AxisStatusView, SpeedBoxShowsTheSpeedSentAndIsReadOnly) {
    CToolsViewMcSts view;
    EXPECT_EQ(view.numVelPercent->value(), 200);
    EXPECT_EQ(view.spinBoxVel->value(), 20000);
    EXPECT_TRUE(view.spinBoxVel->isReadOnly());
    EXPECT_EQ(view.spinBoxVel->buttonSymbols(), QAbstractSpinBox::NoButtons);
    const int cases[][2] = {{10, 1000}, {999, 99900}, {200, 20000}, {55, 5500}};
    for (const auto& c : cases) {
        view.numVelPercent->setValue(c[0]);
        EXPECT_EQ(view.spinBoxVel->value(), c[1]) << c[0];
    }
    view.spinBoxVel->setFocus();
    QTest::keyClicks(view.spinBoxVel, "7");
    EXPECT_EQ(view.spinBoxVel->value(), 5500) << "typing changes nothing";
}

// The views leave the record's message to the workbench, which forwards it once; the message is read
// within the record's bounds.
TEST(StatusMessages, ViewsForwardNothingAndTheMessageStaysInTheRecord) {
    TempToolkit t;
    LogLines log(t.get()->log);
    CToolsViewMcSts mc;
    CToolsViewIO io;
    mc.Init(t.get());
    io.Init(t.get());
    TScptSts sts = StsWithText("1,2", "温度过高");
    mc.UpdateScptSts(sts);
    io.UpdateScptSts(sts);
    EXPECT_TRUE(log.outputs.isEmpty());

    QString text;
    ASSERT_TRUE(CScptOutputReader().Read(sts, &text));
    EXPECT_EQ(text, QStringLiteral("温度过高"));
    sts = StsWithText("", "hello"); // watch text empty: the message begins at index 1
    ASSERT_TRUE(CScptOutputReader().Read(sts, &text));
    EXPECT_EQ(text, QString("hello"));
    for (int16_t watchLen : {int16_t(512), int16_t(-1)}) {
        sts.watchLen = watchLen;
        EXPECT_FALSE(CScptOutputReader().Read(sts, &text)) << watchLen;
    }
    sts = StsWithText("", "x");
    sts.msgLen = 0;
    EXPECT_FALSE(CScptOutputReader().Read(sts, &text));

    // A watch text of 511 leaves no room for a message: it is empty, and nothing past the record is read.
    sts = ZeroSts();
    sts.watchLen = 511;
    sts.msgLen = 1;
    memset(sts.text, 'w', sizeof sts.text);
    ASSERT_TRUE(CScptOutputReader().Read(sts, &text));
    EXPECT_EQ(text, QString());
    sts.watchLen = 100; // no NUL after the message: it ends with the record
    ASSERT_TRUE(CScptOutputReader().Read(sts, &text));
    EXPECT_EQ(text, QString(411, QChar('w')));
}

class AxisNet : public TvEmuTest {};

TEST_F(AxisNet, JogSendsSpeedTimesHundredAndReleaseStops) {
    CToolsViewMcSts view;
    view.Init(tk());
    emit view.btnJogPos->pressed();
    emit view.btnJogPos->released();
    view.numVelPercent->setValue(55);
    emit view.btnJogNeg->pressed();
    emit view.btnJogNeg->released();
    view.checkBoxRel->setChecked(true); // plays no part without 位移
    emit view.btnJogPos->pressed();
    EXPECT_EQ(ExtCmds(), (std::vector<ExtCmd>{{12, 1, 20000, 0, 0},
                                              {14, 1, 0, 0, 0},
                                              {13, 1, 5500, 0, 0},
                                              {14, 1, 0, 0, 0},
                                              {12, 1, 5500, 0, 0}}));
    EXPECT_EQ(ExtCmds().back().b, view.spinBoxVel->value()) << "the box shows what was sent";
}

TEST_F(AxisNet, PointToPointMovesScalePositionAndChooseAbsoluteOrRelative) {
    CToolsViewMcSts view;
    view.Init(tk());
    view.listViewAxis->clicked(view.listViewAxis->model()->index(2, 0));
    EXPECT_EQ(view.curAxisNo, 3);
    view.checkBoxPtp->setChecked(true);
    view.CmdJogPos();
    view.CmdJogNeg();
    view.checkBoxRel->setChecked(true);
    view.CmdJogPos();
    view.numPos->setValue(0.29);
    view.checkBoxRel->setChecked(false);
    view.CmdJogPos();
    EXPECT_EQ(ExtCmds(), (std::vector<ExtCmd>{{16, 3, 1000, 20000, 0},
                                              {16, 3, -1000, 20000, 0},
                                              {17, 3, 1000, 20000, 0},
                                              {16, 3, 28, 20000, 0}}));
}

TEST_F(AxisNet, StopEnableClearAndResetAfterYes) {
    CToolsViewMcSts view;
    view.Init(tk());
    view.listViewAxis->clicked(view.listViewAxis->model()->index(9, 0));
    Click(&view, "btnStop");
    Click(&view, "btnAxisOn");
    Click(&view, "btnClrSts");
    {
        MsgBoxAnswer no(QMessageBox::No);
        Click(&view, "btnReset");
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, "复位警告");
        EXPECT_EQ(no.boxes[0].text, "您确定要复位控制器吗?");
    }
    {
        MsgBoxAnswer yes(QMessageBox::Yes);
        Click(&view, "btnReset");
    }
    EXPECT_EQ(
        ExtCmds(),
        (std::vector<ExtCmd>{
            {14, 10, 0, 0, 0}, {21, 10, 0, 0, 0}, {15, 10, 0, 0, 0}, {15, 10, 1, 0, 0}, {11, 0, 0, 0, 0}}));
}

// The code comes with its text when it has one (31: the axis is not enabled; 7 has none).
class RefusedJog : public AxisNet, public ::testing::WithParamInterface<std::pair<int16_t, const char*>> {};

TEST_P(RefusedJog, IsLoggedAsAnErrorWithTheCodesText) {
    LogLines log(tk()->log);
    CToolsViewMcSts view;
    view.Init(tk());
    emulator->InjectFault(emu::Fault(emu::FaultKind::Status, 1, GetParam().first));
    view.CmdJogPos();
    emulator->InjectFault(emu::Fault(emu::FaultKind::Status, 1, GetParam().first));
    view.CmdJogStop(); // not looked at
    EXPECT_EQ(LogTexts(log, 2), QStringList{QString::fromUtf8(GetParam().second)});
}

INSTANTIATE_TEST_SUITE_P(Codes, RefusedJog,
                         ::testing::Values(std::make_pair(int16_t(7), "执行错误：7"),
                                           std::make_pair(int16_t(31), "执行错误：31（回零:使能错误）")));

TEST(IoView, LampsStartGreyAndFollowTheWords) {
    CToolsViewIO view;
    EXPECT_EQ(view.GetCaption(), "数字量输入输出");
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(view.outLamps[i]->GetSts());
        EXPECT_EQ(view.outLamps[i]->GetText(), "o" + QString::number(i + 1));
        EXPECT_EQ(view.inLamps[i]->GetText(), "i" + QString::number(i + 1));
    }
    EXPECT_EQ(view.lampA[7]->GetText(), "a8");
    EXPECT_EQ(view.lampN[0]->GetText(), "n1");
    TScptSts sts = ZeroSts();
    sts.gpo = 0x00000001;
    sts.gpi = 0x00800002;
    sts.axisIo[0] = 0x0001;
    view.UpdateScptSts(sts);
    EXPECT_FALSE(view.outLamps[0]->GetSts()); // set bit: green
    for (int i = 1; i < 24; ++i)
        EXPECT_TRUE(view.outLamps[i]->GetSts()) << i;
    EXPECT_FALSE(view.inLamps[1]->GetSts());
    EXPECT_FALSE(view.inLamps[23]->GetSts());
    EXPECT_TRUE(view.inLamps[0]->GetSts());
    // Dedicated inputs read the other way round: a set bit is grey.
    EXPECT_TRUE(view.lampN[0]->GetSts());
    EXPECT_FALSE(view.lampP[0]->GetSts());
    EXPECT_FALSE(view.lampH[0]->GetSts());
    EXPECT_FALSE(view.lampA[0]->GetSts());
}

TEST(IoView, UnchangedWordsTouchNoGeneralLamp) {
    CToolsViewIO view;
    TScptSts sts = ZeroSts();
    sts.gpo = 0xF2938764u; // equal to the start value: the first record sets nothing
    view.UpdateScptSts(sts);
    EXPECT_TRUE(view.outLamps[2]->GetSts());
    sts.gpo = 0x5;
    view.UpdateScptSts(sts);
    int repaints = 0;
    for (auto* lamp : view.outLamps)
        repaints += lamp->RepaintCount();
    sts.gpo = 0xFF000005u; // bits 24-31 alone: a pass with no visible change
    view.UpdateScptSts(sts);
    view.UpdateScptSts(sts);
    int after = 0;
    for (auto* lamp : view.outLamps)
        after += lamp->RepaintCount();
    EXPECT_EQ(after, repaints);
    EXPECT_EQ(view.lastGpo, 0xFF000005u);
}

TEST(IoView, ASteadyStatusPaintsNothing) {
    CToolsViewIO view;
    TScptSts sts = ZeroSts();
    sts.gpo = 0x5;
    sts.gpi = 0x00800002;
    sts.axisIo[0] = 0x000F;
    EXPECT_EQ(SteadyRedraws(view, sts, 5), std::make_pair(0, 0)); // paints, style changes
}

class IoNet : public TvEmuTest {};

TEST_F(IoNet, ClickingAnOutputSwitchesItOnTheControllerAndTheNextRecordAgrees) {
    CToolsViewIO view;
    view.Init(tk());
    TScptSts sts = Status();
    view.UpdateScptSts(sts);
    ASSERT_TRUE(view.outLamps[4]->GetSts());
    view.outLamps[4]->click();
    EXPECT_FALSE(view.outLamps[4]->GetSts()); // at once, before the controller answers
    sts = Status();
    EXPECT_EQ(sts.gpo & 0x10u, 0x10u);
    view.UpdateScptSts(sts);
    EXPECT_FALSE(view.outLamps[4]->GetSts());
    view.outLamps[4]->click();
    sts = Status();
    EXPECT_EQ(sts.gpo & 0x10u, 0u);
    view.inLamps[2]->click();
    view.lampA[0]->click();
    EXPECT_EQ(ExtCmds(), (std::vector<ExtCmd>{{18, 1, 5, 1, 0}, {18, 1, 5, 0, 0}}));
}

} // namespace
