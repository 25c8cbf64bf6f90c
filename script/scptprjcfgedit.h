// The controller configuration dialog: the configuration page beside commit, close, load-default and
// save-as-default buttons, shown inside the dialog frame.
#pragma once
#include "kvscptcomm_global.h"

#include <QString>
#include <QWidget>

class CNcViewConfig;
class CScptProject;
class QPushButton;

class KV_SCPT_COMM_EXPORT CScptPrjCfgEdit : public QWidget {
    Q_OBJECT
public:
    explicit CScptPrjCfgEdit(QWidget* parent = nullptr);
    ~CScptPrjCfgEdit() override;

    // Loads the project's config/mc.cfg, or the application default (then copied into the project).
    void InitCfg(CScptProject* project);
    // The same on explicit files: the project's mc.cfg and the application default mc.cfg.
    void InitCfgFiles(const QString& projectFile, const QString& defaultFile);

    // 1 after a commit whose file was written, else 0.
    short IsAccepted() const { return m_accepted; }
    CNcViewConfig* Page() const { return m_page; }

public slots:
    void PrjPropCommit();
    void PrjPropCancel();
    void PrjMcCfgSaveAsDefault();
    void PrjMcCfgLoadDefault();

private:
    void WarnNotWritten(const QString& file);

    CNcViewConfig* m_page = nullptr;
    CScptProject* m_project = nullptr;
    QString m_projectFile;
    QString m_defaultFile;
    short m_accepted = 0;
};
