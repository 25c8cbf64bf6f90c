// Folder + literal, with the literal's back slashes turned into the native separator.
#include "shellpaths.h"

QString ShellPath(const QString& folder, const QString& literal) {
    QString tail = literal;
    tail.replace('\\', '/');
    if (folder.endsWith('/') && tail.startsWith('/'))
        tail.remove(0, 1);
    return folder + tail;
}
