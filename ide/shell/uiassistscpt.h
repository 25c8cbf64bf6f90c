// The IDE's appearance and remembered-choice settings: a table of named units kept in the XML file ui.cfg
// of the configuration folder, plus the optional user style sheet app.qss. The store holds no defaults: a
// reader whose unit is absent keeps its own.
#pragma once
#include "kvsavefile.h"
#include "uiassistparent.h"

#include <QColor>
#include <QHash>
#include <QString>

class CScptToolkit;
class QWidget;

struct UiUnit {
    short group = 0; // 1 for every unit in use
    short type = 0;  // 1 colour, 2 font, 4 plain text or flag, 5 style sheet; 0 or less: absent
    QString name;
    QString value;
};

class CUiAssistScpt : public CUiAssistParent {
    Q_OBJECT
public:
    CUiAssistScpt();

    // Keeps the toolkit, empties the table and applies the configuration folder's app.qss to target. A
    // style sheet that is no small regular file is not read and leaves the target as it was; StyleSheetPath
    // and StyleSheetRead say which file it was and why (Missing when there is none).
    short Init(CScptToolkit* toolkit, QWidget* target);
    QString StyleSheetPath() const { return qssPath; }
    KvRead StyleSheetRead() const { return qssRead; }
    // 0, -1 (no such file), -2 (empty path) or -3 (cannot be read: not a small regular file, or malformed
    // XML); on any failure the table is left as it was.
    short LoadConfig(QString path);
    // Writes the table to path (replacing the file whole). 0, -2 (empty path), kSaveCannotCreate or
    // kSaveWriteFailed; on a failure the file keeps its old bytes. Without argument: the kept path, 0 when
    // there is none.
    enum { kSaveCannotCreate = -1, kSaveWriteFailed = -3 };
    short SaveConfig(QString path);
    short SaveConfig();
    short GetUnit(QString name, short* group, short* type, QString* value);
    short SetUnit(QString name, short group, short type, QString value);

    static QColor StrToColor(QString text);
    static QString ColorToStr(QColor color);

    const QString& Path() const { return path; }
    int UnitCount() const { return units.size(); }

private:
    CScptToolkit* toolkit = nullptr;
    QString qssPath;
    KvRead qssRead = KvRead::Missing;
    QHash<QString, UiUnit> units;
    QString path;
};
