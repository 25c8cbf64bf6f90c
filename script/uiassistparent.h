// Base of the IDE's appearance store: the style and configuration calls answer 0 and do nothing here.
#pragma once
#include "kvscptcomm_global.h"

#include <QObject>
#include <QString>

class KV_SCPT_COMM_EXPORT CUiAssistParent : public QObject {
    Q_OBJECT
public:
    explicit CUiAssistParent(QObject* parent = nullptr);

    int GetStyle(QString group, QString name, QString& value);
    int SetStyle(QString group, QString name, QString value);
    int LoadConfig(QString file);
    int SaveConfig(QString file);
};
