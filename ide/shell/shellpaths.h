// Paths written as a folder and a literal ("\config\app.cfg"): the literal is appended to the folder with
// its separators made native, so one helper serves every file the shell reads or writes.
#pragma once
#include <QString>

QString ShellPath(const QString& folder, const QString& literal);
