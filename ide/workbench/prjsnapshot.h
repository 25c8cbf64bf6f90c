// What a project holds in memory and keeps in its project file: taken when the project is opened or saved,
// compared when the window closes, so that a committed change not yet saved is never dropped unasked.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class CScptProject;

class CPrjSnapshot {
public:
    // Forgets any project: nothing counts as changed.
    void Clear();
    // Takes the project's saved content as it stands now.
    void Take(const CScptProject* project);
    // True when project differs from what was taken (a project never taken counts as unchanged).
    bool Differs(const CScptProject* project) const;

private:
    static QByteArray Content(const CScptProject* project);

    bool taken = false;
    QByteArray content;
};
