// Error-code lookup: category and description of an error number from the application's error-code
// header "template/app_errcode.h", read once when the view is given the toolkit.
#pragma once
#include "toolsviewparent.h"

#include <QMap>

class QLineEdit;
class QSpinBox;

class CToolsViewErrCode : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewErrCode(QWidget* parent = nullptr);

    short Init(CScptToolkit* toolkit) override;
    QString GetCaption() override;
    // Reads one header line; false when the line yields no entry.
    static bool ParseLine(const QString& line, int* code, QString* text);

    QSpinBox* codeSpin = nullptr;
    QLineEdit* categoryEdit = nullptr;
    QLineEdit* descEdit = nullptr;
    QMap<int, QString> errTexts;

public slots:
    void ErrorCodeUpdate(int code);
};
