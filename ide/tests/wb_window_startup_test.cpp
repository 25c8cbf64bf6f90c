// Start-up enters the registered views: the workbench and the operator run view, each with the program's
// toolkit, as app.cfg chooses.
#include "wb_window_fixture.h"

#include "scptviewrun.h"
#include "scriptmainform.h"

#include <QSettings>

using namespace wbtest;

void KorvaneRegisterWorkbenchViews();

namespace {

class WbStartUpTest : public WbFixture {
protected:
    // Runs start-up with app.cfg choosing view `which` and simulation mode; the form's own toolkit is ours.
    std::unique_ptr<CScriptMainForm> StartUp(int which) {
        KorvaneRegisterWorkbenchViews();
        QSettings ini(appDir.path() + "/config/app.cfg", QSettings::IniFormat);
        ini.setValue("AppConfig/AutoEnterView", which);
        ini.setValue("AppConfig/RuntimeMode", 1);
        ini.sync();
        TStartUpHooks hooks;
        hooks.pause = [](int) {};
        hooks.makeToolkit = [this] { return &tk; };
        hooks.scptInit = [this](CScptRunTime* r, int mode, int, int) {
            initMode = mode;
            return r->Scpt_Init(mode, kEmuLinkTimeoutMs, kEmuLinkRetries);
        };
        hooks.shiftHeld = [] { return false; };
        return std::unique_ptr<CScriptMainForm>(new CScriptMainForm(nullptr, hooks));
    }
    int initMode = -1;
};

} // namespace

TEST_F(WbStartUpTest, EntersTheWorkbenchWithTheToolkit) {
    auto form = StartUp(2);
    EXPECT_EQ(initMode, 1);
    auto* debug = qobject_cast<CScptViewDebug*>(form->DebugView());
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->toolkit, &tk);
    EXPECT_TRUE(debug->isVisible());
    EXPECT_EQ(debug->windowTitle(), QStringLiteral("Korvane Ver2.3    Tarvex"));
    EXPECT_EQ(form->RunView(), nullptr);
    delete form->DebugView();
}

TEST_F(WbStartUpTest, EntersTheRunViewWithTheToolkit) {
    auto form = StartUp(1);
    auto* run = qobject_cast<CScptViewRun*>(form->RunView());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->toolkit, &tk);
    EXPECT_TRUE(run->isVisible());
    EXPECT_EQ(form->DebugView(), nullptr);
    delete form->RunView();
}
