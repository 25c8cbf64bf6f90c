// Every writer of the suite against a full disk, a read-only folder and, where it reads a controller, a
// controller that stops answering half-way: the file it replaces keeps its old bytes and the caller gets
// the failure code, or the user a message. With room on the disk the same writer must change the file, so a
// writer that never writes cannot pass.
#include "kvtest/connect.h"
#include "appconfig.h"
#include "brovikdlg.h"
#include "controller_emulator.h"
#include "ideprojectview.h"
#include "log.h"
#include "msgboxseam.h"
#include "oltrane.h"
#include "prjcfgrecords.h"
#include "scptedit.h"
#include "scptenv.h"
#include "scptextlibutil.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "scpttoolkit.h"
#include "scptviewdebug.h"
#include "shell_testutil.h"
#include "smalldisk.h"
#include "textediter.h"
#include "toolsviewfuninsert.h"
#include "uiassistscpt.h"
#include "vyl_ziv20.h"

#include "kvtest/emulator.h"
#include "kvtest/qt.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

enum class Fault { Roomy, Full, ReadOnly, Silent };

constexpr int kMessage = 1000;      // the user was told (a message box or an error line)
constexpr int kLinkFailure = -1000; // any failure the link reports (a time-out, a lost connection)
constexpr int kNotRead = 0;         // the writer reads no controller: no silent case
// Time-outs of the controller links: exchanges the controller answers get one a loaded machine does not
// reach (a late reply would fail the try); once the controller falls silent the short one keeps the lost
// tries fast.
constexpr int kAnsweredTimeoutMs = 2000;
constexpr int kSilentTimeoutMs = 50;

// One case's world: the small disk with the application folder on it, a toolkit rooted there and, for
// writers that read a controller, an emulated one with the library's device handle.
struct World {
    Fault fault = Fault::Roomy;
    CSmallDisk disk;
    CScptToolkit tk{};
    std::unique_ptr<emu::CControllerEmulator> emu;
    uint16_t dev = 0;
    QTemporaryDir scratch; // beside the small disk, always roomy

    QString Path(const QString& rel) const { return disk.Path(rel); }
    QString App() const { return Path("app"); }
    ~World() {
        delete tk.log;
        delete tk.env;
        delete tk.runTime;
        if (emu)
            emu->Stop();
    }
};

using Action = std::function<int()>;

struct Writer {
    const char* name;
    const char* file; // the file it replaces, on the small disk
    int full, readOnly, silent;
    int answered; // frames the controller answers before it falls silent; -1: the writer's set-up decides
    std::function<Action(World&)> make; // builds what the writer needs before the fault; returns the writer
};

void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray Get(const QString& path) {
    bool missing = false;
    const QByteArray bytes = kvtest::FileBytes(path, &missing);
    return missing ? QByteArray("<missing>") : bytes;
}

int Code(bool ok, int failure) {
    return ok ? 0 : failure;
}

int Told(size_t messages) {
    return messages > 0 ? kMessage : 0;
}

// Error lines of the toolkit's log while the action runs, plus message boxes.
int ToldDuring(World& w, const std::function<void()>& act) {
    LogLines log(w.tk.log);
    MsgBoxAnswer boxes(QMessageBox::No);
    act();
    size_t errors = boxes.boxes.size();
    for (const auto& line : log.logs)
        errors += line.first == 2 ? 1 : 0;
    return Told(errors);
}

// What the library writes to the debugger output (standard error) while the action runs.
std::string StandardErrorOf(const std::function<void()>& act) {
    char name[] = "/tmp/kv-stderr-XXXXXX";
    const int fd = mkstemp(name);
    const int saved = dup(2);
    if (fd < 0 || saved < 0 || dup2(fd, 2) < 0)
        return "<standard error cannot be captured>";
    act();
    dup2(saved, 2);
    close(saved);
    std::string text(size_t(lseek(fd, 0, SEEK_END)), '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? size_t(n) : 0);
    close(fd);
    unlink(name);
    return text;
}

TPrjMcCfg Factory() {
    TPrjMcCfg r;
    PrjMcCfgFactoryDefault(&r);
    return r;
}

// A project "demo" with one source in <app>/prj, as the project and build writers see it.
std::shared_ptr<CScptProject> Project(World& w) {
    auto p = std::make_shared<CScptProject>();
    p->prjName = "demo";
    p->prjPath = w.Path("app/prj");
    p->prjStorePath = p->prjPath + "/demo/";
    Put(p->prjStorePath + "main.sc", "x = 1\n");
    p->sorList->append("main.sc");
    const TPrjMcCfg mc = Factory();
    QDir().mkpath(p->prjStorePath + "config");
    EXPECT_EQ(WriteMcCfg(p->prjStorePath + "config/mc.cfg", &mc), 0);
    return p;
}

// The controller-mode run-time link on the emulator, with a 3000-byte file on the controller's disk.
std::shared_ptr<CScptRunTime> LinkWithFile(World& w) {
    auto rt = std::make_shared<CScptRunTime>();
    rt->Scpt_DisableSim(1);
    rt->Scpt_Init(0, kAnsweredTimeoutMs, 1);
    EXPECT_TRUE(kvtest::ConnectedWithin(*rt));
    const QString local = w.scratch.filePath("up.bin");
    Put(local, QByteArray(3000, 'u'));
    EXPECT_EQ(rt->Scpt_DownloadFile(local, "up.bin"), 0);
    return rt;
}

// The command log appends; its "old file" is the lines it held when the disk filled up. The earlier lines
// fill the file's first 4 KiB page exactly, so a full disk has no room left inside the file either.
Action CommandLog(World& w) {
    const QByteArray path = w.Path("log/cmd.log").toLocal8Bit();
    if (w.fault == Fault::ReadOnly)
        return [path] { return int(VYL_SetCmdDebug(2, path.constData())); };
    EXPECT_EQ(VYL_SetCmdDebug(2, path.constData()), 0);
    const std::string line = "earlier line %02d " + std::string(46, '.') + "\r\n"; // 64 bytes
    for (int i = 0; i < 64; ++i)
        VYL_UserPrint(line.c_str(), i);
    return [] {
        const std::string said = StandardErrorOf([] {
            for (int i = 0; i < 40; ++i)
                VYL_UserPrint("a later line that needs room on the disk, number %d\r\n", i);
        });
        VYL_SetCmdDebug(0, nullptr);
        return Told(said.find("cannot take more lines") != std::string::npos);
    };
}

// The source editor with one modified file; the action is its auto-save.
Action EditorAutoSave(World& w) {
    auto project = Project(w);
    auto view = std::make_shared<CIdeProjectView>();
    view->Init(&w.tk);
    view->BuildPrjTree(project.get());
    view->CurrentEditor()->setText("x = 2 -- edited\n");
    view->CurrentEditor()->setModified(true);
    return [&w, project, view] {
        const int told = ToldDuring(w, [&] { view->TimerAutoSave(); });
        return told != 0 && !view->CurrentEditor()->isModified() ? -1 : told; // a failed save stays modified
    };
}

// A new snippet saved over one of the same name through the function-insert view.
Action Snippet(World& w) {
    auto view = std::make_shared<CToolsViewFunInsert>();
    view->Init(&w.tk);
    view->InitFunList(w.Path("app/config/extlib"));
    return [&w, view] {
        ExecAnswer answer([](QDialog* d) {
            d->findChild<QLineEdit*>()->setText("s");
            d->findChild<QTextEdit*>()->setPlainText("x = 2");
            return int(QDialog::Accepted);
        });
        return ToldDuring(w, [&] { view->ScInsert(); });
    };
}

// The change-log editor closed after an edit; told: the box that asks whether to close anyway.
Action ChangeLog(World& w) {
    auto dlg = std::make_shared<CTextEditer>();
    dlg->InitUi(w.Path("app/prj/readme.txt"));
    dlg->Editor()->setPlainText("step 2 done");
    return [&w, dlg] { return ToldDuring(w, [&] { dlg->close(); }); };
}

// The workbench's update package for the download tool: the built script copied to Selvado/test.bin.
Action SelvadoPackage(World& w) {
    auto project = Project(w);
    EXPECT_EQ(project->PrjSave(project->prjPath), 0);
    EXPECT_EQ(project->BuildMe(nullptr, &w.tk, 0), 0);
    w.tk.runTime->Scpt_Init(0, 50, 1);
    auto bench = std::make_shared<CScptViewDebug>(nullptr);
    bench->InitToolkit(&w.tk);
    bench->LoadPrj(project->PrjFilePath());
    return [&w, bench] {
        LogLines log(w.tk.log);
        bench->PrjConfig(10);
        size_t failed = 0;
        for (const auto& line : log.logs)
            failed += line.second.contains(QStringLiteral("更新文件失败")) ? 1 : 0;
        return Told(failed);
    };
}

// The diagnosis of the download tool dumps the controller's stored run file; the controller answers the
// first piece of it and then falls silent.
Action SelvadoDump(World& w) {
    auto memory = std::make_shared<std::map<uint32_t, uint8_t>>();
    auto poke = [memory](uint32_t at, const QByteArray& b) {
        for (int i = 0; i < b.size(); ++i)
            (*memory)[at + uint32_t(i)] = uint8_t(b[i]);
    };
    QByteArray record(64, 0);
    record.replace(8, 8, "test.bin");
    int32_t check = 123;
    for (int i = 0; i < 60; ++i)
        check += int8_t(record[i]);
    record.replace(60, 4, QByteArray(reinterpret_cast<const char*>(&check), 4));
    poke(0x1C0000, record);
    const uint32_t n = 2500;
    poke(0x1D0000, QByteArray(reinterpret_cast<const char*>(&n), 4));
    poke(0x1D0024, QByteArray(int(n), 'r'));
    poke(0x1D0024 + n, QByteArray("\x79\x35", 2));
    emu::CControllerEmulator* e = w.emu.get();
    const bool silent = w.fault == Fault::Silent;
    e->SetHandler(166, [memory, e, silent](const emu::Command& c, std::vector<uint8_t>& reply) {
        uint32_t len = 0, at = 0;
        memcpy(&len, c.args, 4);
        memcpy(&at, c.args + 4, 4);
        reply.assign(len, 0);
        for (uint32_t i = 0; i < len; ++i)
            reply[i] = memory->count(at + i) ? (*memory)[at + i] : 0;
        if (silent && at == 0x1D0024 && len == 1000)
            e->InjectFault(emu::Fault(emu::FaultKind::Drop, 100000));
        return int16_t(0);
    });
    auto dlg = std::make_shared<CBrovikDlg>(w.App());
    return [dlg] {
        dlg->Diagnose()->click();
        return Told(size_t(dlg->Lines().filter(QStringLiteral("错误:")).size()));
    };
}

const Writer kWriters[] = {
    // ---- the controller library
    {"MotionConfiguration", "cfg/motion.ini", 24, 24, kLinkFailure, 30,
     [](World& w) -> Action {
         const QByteArray path = w.Path("cfg/motion.ini").toLocal8Bit();
         return [&w, path] { return int(VYL_SaveConfigToFile(w.dev, path.constData())); };
     }},
    {"CommandLog", "log/cmd.log", kMessage, 12, kNotRead, 0, CommandLog},
    // ---- the project library
    {"McCfg", "app/prj/demo/config/mc.cfg", 4, 2, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             const TPrjMcCfg r = Factory();
             return int(WriteMcCfg(w.Path("app/prj/demo/config/mc.cfg"), &r));
         };
     }},
    {"HmiCfg", "app/prj/demo/config/hmi.cfg", 4, 2, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             TPrjHmiCfg r{};
             return int(WriteHmiCfg(w.Path("app/prj/demo/config/hmi.cfg"), &r));
         };
     }},
    {"TaskCfg", "app/config/task.cfg", 4, 2, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             TPrjTaskRec table[kPrjTaskCount] = {};
             return int(WriteTaskCfg(w.Path("app/config/task.cfg"), table));
         };
     }},
    {"ProjectFile", "app/prj/demo.prj", 4, 2, kNotRead, 0,
     [](World& w) -> Action {
         auto p = Project(w);
         return [p] { return int(p->PrjSave(p->prjPath)); };
     }},
    {"CombinedScript", "app/prj/demo/demo.bin", 20062, 20062, kNotRead, 0,
     [](World& w) -> Action {
         auto p = Project(w);
         return [&w, p] { return int(p->BuildMe(nullptr, &w.tk, 0)); };
     }},
    {"ExternalLibrary", "app/config/extlib/motion.lib", 1, 1, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             const QList<TExtLibFunUnit> lib = {{"2", "运动库"}, {"move", "mc.move(1,100)>轴号,位置>结果"}};
             return Code(
                 CScptExtLibUtil().SaveAsLibFunList(w.Path("app/config/extlib/motion.lib"), lib, true), 1);
         };
     }},
    {"AppPrm", "app/config/app.prm", 4, 4, kNotRead, 0,
     [](World& w) -> Action { return [&w] { return w.tk.env->SetAppData("LastProject", "/p/demo.prj"); }; }},
    {"UploadTarget", "app/up.bin", 1, 2, kLinkFailure, 2,
     [](World& w) -> Action {
         auto rt = LinkWithFile(w);
         return [&w, rt] { return int(rt->Scpt_UploadFile("up.bin", w.Path("app/up.bin"))); };
     }},
    {"DirectoryList", "app/temp/dir.txt", 2, 2, kLinkFailure, 1,
     [](World& w) -> Action {
         auto rt = LinkWithFile(w);
         return [&w, rt] { return int(rt->Scpt_GetDirFileList(QString(), w.Path("app/temp/dir.txt"))); };
     }},
    // ---- the development environment
    {"AppCfg", "app/config/app.cfg", 1, 1, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             return Code(appcfg::WriteInt(w.Path("app/config/app.cfg"), appcfg::kRuntimeMode, 1), 1);
         };
     }},
    {"UiCfg", "app/config/ui.cfg", CUiAssistScpt::kSaveWriteFailed, CUiAssistScpt::kSaveCannotCreate,
     kNotRead, 0,
     [](World& w) -> Action {
         auto store = std::make_shared<CUiAssistScpt>();
         store->SetUnit("生成加密的运行文件", 1, 4, "1");
         return [&w, store] { return int(store->SaveConfig(w.Path("app/config/ui.cfg"))); };
     }},
    {"ChangeLog", "app/prj/readme.txt", kMessage, kMessage, kNotRead, 0, ChangeLog},
    {"Snippet", "app/Data/s.cs", kMessage, kMessage, kNotRead, 0, Snippet},
    {"EditorSource", "app/prj/demo/main.sc", kMessage, kMessage, kNotRead, 0, EditorAutoSave},
    {"Layout", "app/config/mui.dat", 1, 1, kNotRead, 0,
     [](World& w) -> Action {
         return [&w] {
             return Code(CScptViewDebug::WriteLayoutFile(w.Path("app/config/mui.dat"), "layout"), 1);
         };
     }},
    {"ProjectCopy", "app/copy/main.sc", 1, 1, kNotRead, 0,
     [](World& w) -> Action {
         Put(w.scratch.filePath("src/main.sc"), "x = 3\n");
         return [&w] {
             return Code(CScptViewDebug::CopyFolder(w.scratch.filePath("src"), w.Path("app/copy"), true), 1);
         };
     }},
    // ---- the tools
    {"OltraneHistory", "app/verlog.log", kMessage, kMessage, kNotRead, 0,
     [](World& w) -> Action {
         auto o = std::make_shared<Oltrane>(w.App());
         o->Ui().editFw1->setText("/fw/a.bin");
         return [o] {
             o->SaveFileInfo();
             const QListWidget* list = o->Ui().logList;
             return Told(size_t(list->count() > 0 && list->item(0)->text().startsWith("错误")));
         };
     }},
    {"SelvadoPackage", "app/Selvado/test.bin", kMessage, kMessage, kNotRead, 0, SelvadoPackage},
    {"SelvadoDump", "app/test.txt", kMessage, kMessage, kMessage, -1, SelvadoDump},
};

struct Case {
    const Writer* writer;
    Fault fault;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Writer& w : kWriters) {
        for (Fault f : {Fault::Roomy, Fault::Full, Fault::ReadOnly})
            cases.push_back({&w, f});
        if (w.silent != kNotRead)
            cases.push_back({&w, Fault::Silent});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kFaults[] = {"Roomy", "FullDisk", "ReadOnlyFolder", "SilentController"};
    return std::string(info.param.writer->name) + "_" + kFaults[int(info.param.fault)];
}

bool ReadsController(const Writer& w) {
    return w.silent != kNotRead;
}

class Writers : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const QString why = world.disk.Mount();
        if (!why.isEmpty())
            GTEST_SKIP() << "full disks and read-only folders need a private mount namespace: "
                         << why.toStdString();
        world.fault = GetParam().fault;
        world.tk.runTime = new CScptRunTime;
        world.tk.env = new CScptEnv;
        world.tk.env->InitAt(world.App());
        world.tk.log = new CLog;
        QDir().mkpath(world.Path("app/config/extlib"));
        if (ReadsController(*GetParam().writer))
            StartController();
    }

    void StartController() {
        ASSERT_TRUE(kvtest::StartEmulator(world.emu));
        VYL_SetCommPara(0, kAnsweredTimeoutMs * 1000, 2);
        ASSERT_EQ(kvtest::DevOpenedWithin(0, &world.dev), 0);
    }

    void ApplyFault(const Writer& w) {
        switch (world.fault) {
        case Fault::Full:
            ASSERT_TRUE(world.disk.Fill()) << "the small disk never filled up";
            break;
        case Fault::ReadOnly:
            ASSERT_TRUE(world.disk.MakeReadOnly()) << strerror(errno);
            break;
        case Fault::Silent:
            // The library hands out one handle per controller: the writer's link uses this one too.
            VYL_SetCommPara(world.dev, kSilentTimeoutMs * 1000, 1);
            if (w.answered > 0)
                world.emu->InjectFault(emu::Fault(emu::FaultKind::Delay, w.answered, 0, 0));
            if (w.answered >= 0)
                world.emu->InjectFault(emu::Fault(emu::FaultKind::Drop, 100000));
            break;
        case Fault::Roomy:
            break;
        }
    }

    static int Expected(const Writer& w, Fault f) {
        switch (f) {
        case Fault::Full:
            return w.full;
        case Fault::ReadOnly:
            return w.readOnly;
        case Fault::Silent:
            return w.silent;
        default:
            return 0;
        }
    }

    World world;
};

TEST_P(Writers, KeepTheOldFileAndReportTheFailure) {
    const Writer& w = *GetParam().writer;
    const QString file = world.Path(w.file);
    Put(file, QByteArray("[old]\nbytes=the old bytes of ") + w.name + "\n"); // settings files read it too
    const Action write = w.make(world);
    const QByteArray before = Get(file);
    ApplyFault(w);
    const int got = write();
    const int want = Expected(w, GetParam().fault);
    if (want == kLinkFailure)
        EXPECT_NE(got, 0) << "a controller that stops answering must fail the save";
    else
        EXPECT_EQ(got, want);
    if (GetParam().fault == Fault::Roomy)
        EXPECT_NE(Get(file), before) << "with room on the disk the writer must replace the file";
    else
        EXPECT_EQ(Get(file), before) << "the old file must stay byte for byte";
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, Writers, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
