// Project property dialog: form, filling from a project and handing the edits back.
#include "scptprjpropdlg.h"

#include "cfgformutil.h"
#include "scptproject.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using cfgform::U;

// The parent owns the edit, so nothing here deletes it by hand.
QLineEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Formats in local time and for display only: CommitProp never parses the text back. A time of 0,
// as InitPrjSection sets it, shows as the start of 1970, not as a blank.
QString TimeText(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toString(Qt::TextDate);
}

} // namespace

CScptPrjPropDlg::CScptPrjPropDlg(QWidget* parent) : QWidget(parent) {
    BuildForm();
}

CScptPrjPropDlg::~CScptPrjPropDlg() = default;

void CScptPrjPropDlg::BuildForm() {
    setObjectName(QStringLiteral("CScptPrjPropDlg"));
    m_name = MakeEdit(this, "editPrjName");
    m_author = MakeEdit(this, "editPrjAuthor");
    m_crtTime = MakeEdit(this, "editPrjCrtTime");
    m_crtTime->setEnabled(false);
    m_path = MakeEdit(this, "editPrjPath");
    m_path->setReadOnly(true);
    m_pathBrowse = new QPushButton(U("存储路径"), this);
    m_pathBrowse->setObjectName(QStringLiteral("btnPathBsw"));
    m_pathBrowse->setEnabled(false);
    m_desc = new QPlainTextEdit(this);
    m_desc->setObjectName(QStringLiteral("editPrjDesc"));
    m_modTime = MakeEdit(this, "editPrjModTime");
    m_modTime->setEnabled(false);

    // Constructed on this, the grid becomes the form's layout and reparents the labels, which are
    // made without a parent, so the form deletes them too.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(U("工程名：")), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(U("创建人：")), 1, 0);
    grid->addWidget(m_author, 1, 1);
    grid->addWidget(new QLabel(U("创建时间：")), 2, 0);
    grid->addWidget(m_crtTime, 2, 1);
    grid->addWidget(m_pathBrowse, 3, 0);
    grid->addWidget(m_path, 3, 1);
    grid->addWidget(new QLabel(U("工程描述：")), 4, 0);
    grid->addWidget(m_desc, 4, 1);
    grid->addWidget(new QLabel(U("修改时间：")), 5, 0);
    grid->addWidget(m_modTime, 5, 1);

    m_commit = new QPushButton(U("提交"), this);
    m_commit->setObjectName(QStringLiteral("btnCommit"));
    auto* close = new QPushButton(U("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // These connections are matched by text at run time: a renamed slot still compiles, but its
    // button then does nothing.
    connect(m_commit, SIGNAL(clicked()), this, SLOT(PrjPropCommit()));
    connect(close, SIGNAL(clicked()), this, SLOT(PrjPropCancel()));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_commit);
    buttons->addWidget(close);
    grid->addLayout(buttons, 6, 0, 1, 2);
}

// project must not be null. Its pointer is not kept, so the caller passes a project again to
// CommitProp.
void CScptPrjPropDlg::InitProp(CScptProject* project, bool readOnly) {
    m_name->setText(project->prjName);
    m_desc->setPlainText(project->prjDesc);
    m_crtTime->setText(TimeText(project->crtTime));
    m_modTime->setText(TimeText(project->modTime));
    m_author->setText(project->prjAuthor);
    m_path->setText(project->prjPath);
    if (readOnly) {
        m_commit->hide();
        m_name->setEnabled(false);
        m_author->setEnabled(false);
        m_desc->setEnabled(false);
    }
    // A widget without a parent yet is shown by the frame that takes it, not as a window of its own.
    if (parentWidget())
        show();
}

// Copies without looking at m_accepted or checking the name; both are up to the caller.
// PrjFilePath and BinFilePath are built from prjName, so they change at once, while nothing on
// disk moves here.
void CScptPrjPropDlg::CommitProp(CScptProject* project) {
    project->prjName = m_name->text();
    project->prjDesc = m_desc->toPlainText();
    project->prjAuthor = m_author->text();
}

// The flag is set before CloseHost, so code run by the closing already reads the result. The
// project is not written here.
void CScptPrjPropDlg::PrjPropCommit() {
    m_accepted = 1;
    cfgform::CloseHost(this);
}

// m_accepted also starts at 0, so a form closed with neither button used counts as cancelled.
void CScptPrjPropDlg::PrjPropCancel() {
    m_accepted = 0;
    cfgform::CloseHost(this);
}
