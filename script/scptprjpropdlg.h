// The project property dialog: name, author and description (editable or read-only), with the project's times
// and path shown.
#pragma once
#include "kvscptcomm_global.h"

#include <QWidget>

class CScptProject;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class KV_SCPT_COMM_EXPORT CScptPrjPropDlg : public QWidget {
    Q_OBJECT
public:
    explicit CScptPrjPropDlg(QWidget* parent = nullptr);
    ~CScptPrjPropDlg() override;

    // Fills the form from the project; readOnly hides the commit button and locks the three texts.
    void InitProp(CScptProject* project, bool readOnly);
    // Name, description and author from the form into the project.
    void CommitProp(CScptProject* project);

    short IsAccepted() const { return m_accepted; }

public slots:
    void PrjPropCommit();
    void PrjPropCancel();

private:
    void BuildForm();

    short m_accepted = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_crtTime = nullptr;
    QLineEdit* m_modTime = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_pathBrowse = nullptr;
    QPlainTextEdit* m_desc = nullptr;
    QPushButton* m_commit = nullptr;
};
