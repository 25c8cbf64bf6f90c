// Controller configuration dialog: commit to the project, close, and the application default mc.cfg.
#include "scptprjcfgedit.h"

#include "cfgformutil.h"
#include "msgboxseam.h"
#include "ncviewconfig.h"
#include "prjcfgrecords.h"
#include "scptproject.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CScptPrjCfgEdit::CScptPrjCfgEdit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CScptPrjCfgEdit"));
    m_page = new CNcViewConfig(this);

    struct Button {
        const char* name;
        const char* text;
        const char* slot;
    };
    const Button buttons[] = {
        {"btnCommit", "提交", SLOT(PrjPropCommit())},
        {"btnClose", "关闭", SLOT(PrjPropCancel())},
        {"btnDefaultLoad", "加载默认", SLOT(PrjMcCfgLoadDefault())},
        {"btnDefault", "保存为默认", SLOT(PrjMcCfgSaveAsDefault())},
    };
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (const Button& b : buttons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.text), this);
        btn->setObjectName(QLatin1String(b.name));
        btn->setFixedSize(120, 40);
        btn->setStyleSheet(QStringLiteral("color: rgb(41, 28, 188);"));
        connect(btn, SIGNAL(clicked()), this, b.slot);
        column->addWidget(btn);
    }
    column->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_page);
    row->addLayout(column);
    setFixedSize(m_page->width(), m_page->height() + 52);
}

CScptPrjCfgEdit::~CScptPrjCfgEdit() = default;

void CScptPrjCfgEdit::InitCfg(CScptProject* project) {
    m_project = project;
    InitCfgFiles(PrjConfigFilePath(project->prjStorePath, QStringLiteral("mc.cfg")),
                 PrjConfigFilePath(PrjAppFolder(), QStringLiteral("mc.cfg")));
}

void CScptPrjCfgEdit::InitCfgFiles(const QString& projectFile, const QString& defaultFile) {
    m_projectFile = projectFile;
    m_defaultFile = defaultFile;
    m_page->LoadConfig(projectFile, defaultFile); // a failed load leaves the form as it was
}

void CScptPrjCfgEdit::PrjPropCommit() {
    // A configuration that did not reach the disk is not accepted: the next download would not carry it.
    if (m_page->SaveConfig(m_projectFile) != kPrjCfgOk) {
        m_accepted = 0;
        WarnNotWritten(m_projectFile);
        return;
    }
    m_accepted = 1;
    cfgform::CloseHost(this);
}

void CScptPrjCfgEdit::PrjPropCancel() {
    m_accepted = 0;
    cfgform::CloseHost(this);
}

void CScptPrjCfgEdit::PrjMcCfgSaveAsDefault() {
    if (m_page->SaveConfig(m_defaultFile) != kPrjCfgOk)
        WarnNotWritten(m_defaultFile);
}

void CScptPrjCfgEdit::WarnNotWritten(const QString& file) {
    CMsgBoxSeam::Warning(this, QString::fromUtf8("错误"), QString::fromUtf8("控制器配置文件写入失败：") + file);
}

void CScptPrjCfgEdit::PrjMcCfgLoadDefault() {
    if (m_page->LoadConfig(m_defaultFile, m_defaultFile) == 0)
        return;
    // No readable default: make the factory one, so that the next press loads it. The form stays as it is.
    TPrjMcCfg factory;
    PrjMcCfgFactoryDefault(&factory);
    if (CNcViewConfig::WriteRecord(m_defaultFile, factory) != kPrjCfgOk)
        WarnNotWritten(m_defaultFile);
}
