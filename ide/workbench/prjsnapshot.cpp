// Project content snapshot: the fields the project file stores and a dialog can change without saving.
#include "prjsnapshot.h"

#include "scptproject.h"

#include <QDataStream>
#include <QIODevice>

void CPrjSnapshot::Clear() {
    taken = false;
    content.clear();
}

void CPrjSnapshot::Take(const CScptProject* project) {
    taken = project != nullptr;
    content = Content(project);
}

bool CPrjSnapshot::Differs(const CScptProject* project) const {
    return taken && project && Content(project) != content;
}

// The times are left out: saving refreshes them, and they are no edit of the user's.
QByteArray CPrjSnapshot::Content(const CScptProject* project) {
    QByteArray bytes;
    if (!project)
        return bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << project->prjName << project->prjDesc << project->prjAuthor << project->prjPath
        << *project->sorList;
    out.writeRawData(reinterpret_cast<const char*>(project->task), int(sizeof project->task));
    out.writeRawData(reinterpret_cast<const char*>(project->exTask), int(sizeof project->exTask));
    return bytes;
}
