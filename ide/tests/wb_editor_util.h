// Helpers of the project-view tests: a sample project on disk under a temporary application folder, and
// answers for message boxes and input dialogs.
#pragma once
#include "ideprojectview.h"
#include "msgboxseam.h"
#include "scptedit.h"
#include "scptproject.h"
#include "shell_testutil.h"

#include <QInputDialog>
#include <QTextStream>
#include <initializer_list>
#include <memory>

inline void WriteText(const QString& path, const QString& text) {
    WriteAll(path, text.toUtf8());
}

inline QString ReadText(const QString& path) {
    return QString::fromUtf8(FileBytes(path));
}

// A project "demo" in <app>/prj with the given sources (name, text).
struct SampleProject {
    explicit SampleProject(const QList<QPair<QString, QString>>& sources) {
        prj.prjName = "demo";
        prj.prjPath = tk.App("prj");
        prj.prjStorePath = prj.prjPath + "/demo/";
        QDir().mkpath(prj.prjStorePath);
        for (const auto& s : sources) {
            WriteText(prj.prjStorePath + s.first, s.second);
            prj.sorList->append(s.first);
        }
    }
    QString Source(int i) const { return prj.prjStorePath + prj.sorList->at(i); }

    TempToolkit tk;
    CScptProject prj;
};

// Answers input dialogs with `text` (accepted) or cancels them (reply 0); records title, label and initial.
struct InputAnswer {
    InputAnswer(QString text, int reply = 1)
        : exec([this, text, reply](QDialog* d) {
              auto* in = qobject_cast<QInputDialog*>(d);
              if (!in)
                  return 0;
              titles << in->windowTitle();
              labels << in->labelText();
              initials << in->textValue();
              in->setTextValue(text);
              return reply;
          }) {}
    QStringList titles, labels, initials;
    ExecAnswer exec;
};

// A view holding the sample project, set up as the workbench does.
struct ViewWithProject {
    ViewWithProject(std::initializer_list<QPair<QString, QString>> sources)
        : ViewWithProject(QList<QPair<QString, QString>>(sources)) {}
    explicit ViewWithProject(const QList<QPair<QString, QString>>& sources) : sample(sources) {
        view.resize(900, 600);
        view.Init(sample.tk.get());
        view.BuildPrjTree(&sample.prj);
    }
    CScptEdit* Ed() const { return view.CurrentEditor(); }
    SampleProject sample;
    CIdeProjectView view;
};

inline QList<QPair<QString, QString>> ThreeSources() {
    return {{"main.sc", "x = 1\n\nfunction NumSum(a,b)\n    return a+b\nend\nlocal count = 0\n"},
            {"lib.sc", "function helper(v)\n  return v\nend\n"},
            {"io.sc", "local Speed = 10\nprint(Speed)\n"}};
}
