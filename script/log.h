// The log hub: every message of the script tools leaves through these two signals, in the caller's thread.
#pragma once
#include "kvscptcomm_global.h"

#include <QObject>
#include <QString>

class KV_SCPT_COMM_EXPORT CLog : public QObject {
    Q_OBJECT
public:
    enum { kLevelInfo = 0, kLevelError = 2 };

    explicit CLog(QObject* parent = nullptr);

    void AddLog(int level, QString text);
    void AddLog(QString text);
    void AddLog(bool isErr, QString text);
    void AddLog(const char* text) { AddLog(QString::fromLocal8Bit(text)); }
    // Level 2: the text, then "<code>" and, for a code other than 0, the code's text.
    void AddLog(QString text, int code);
    void AddOutput(QString text);
    void AddOutput(QString text, int code);

    // Text of a status code: the controller library's for 251..9999, this library's table otherwise
    // (empty for a code it does not know).
    static QString GetErrDesc(int code);
    // A millisecond count since the epoch as local date and time.
    static QString TimeText(qint64 msecs);

signals:
    void LogOutput(int level, QString text);
    void MsgOutput(QString text);
};
