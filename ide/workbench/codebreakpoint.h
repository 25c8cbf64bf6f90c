// A place in the project's script sources: a breakpoint, a find result or a label. Files are addressed by
// their index in the project's source list, lines from 0.
#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

struct TCodeBreakPoint {
    int fileIdx = 0;  // index of the source file in the project's source list
    int lineIdx = 0;  // 0-based line in that file
    QString fileName; // empty in breakpoint entries and find results
    QString text;     // the matching line (trimmed) in find results, else empty

    bool operator==(const TCodeBreakPoint& o) const {
        return fileIdx == o.fileIdx && lineIdx == o.lineIdx && fileName == o.fileName && text == o.text;
    }
};
Q_DECLARE_METATYPE(TCodeBreakPoint)
