// Reader and writer of external function-library files: small INI files that name a library, its version
// and description, and list its functions with a description text of description, parameters and returns.
#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

#include "kvscptcomm_global.h"

// One function of a library: its name and its description text. In element 0 of a library list the two
// strings are the library's version and description instead.
struct KV_SCPT_COMM_EXPORT TExtLibFunUnit {
    QString name;
    QString desc;
};

class KV_SCPT_COMM_EXPORT CScptExtLibUtil : public QObject {
    Q_OBJECT
public:
    explicit CScptExtLibUtil(QObject* parent = nullptr);
    virtual ~CScptExtLibUtil();

    bool IsExtLibFile(QString file);
    // Element 0 is the library record {version, description}, then the functions in file order.
    void GetLibFunList(QString file, QList<TExtLibFunUnit>& list);
    // The functions of every library file directly in dir, without library records.
    void GetPathFunList(QString dir, QList<TExtLibFunUnit>& list);
    void GetPathLibList(QString dir, QStringList& files);
    // The library files directly in dir that cannot be read (not a small regular file, or no INI text):
    // the lists leave them out, the caller names them.
    static QStringList UnreadableLibFiles(const QString& dir);
    // Writes the library record and the functions; functions of the file that the list no longer holds
    // are removed. A list without any function writes nothing. replace: the file is written anew instead of
    // keeping its other keys. False when nothing was written; the file then keeps its old bytes.
    bool SaveAsLibFunList(QString file, QList<TExtLibFunUnit> list, bool replace = false);
    void GetFunInfo(TExtLibFunUnit unit, QString& name, QString& info);

private:
    static void FillLibrary(QSettings& ini, const QList<TExtLibFunUnit>& list);
};
