// Asks for a global script variable's name and new value; accepted only with both filled in.
#pragma once
#include <QDialog>

class CScptToolkit;
class QLineEdit;

class CChangeVarValue : public QDialog {
    Q_OBJECT
public:
    explicit CChangeVarValue(QWidget* parent = nullptr);

    void SetToolkit(CScptToolkit* toolkit) { this->toolkit = toolkit; }
    void SetVarValue(QString name, QString value);
    void GetVarValue(QString& name, QString& value) const;

public slots:
    void SaveVarValue();

private:
    QLineEdit* nameEdit;
    QLineEdit* valueEdit;
    CScptToolkit* toolkit = nullptr;
};
