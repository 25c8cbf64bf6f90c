// Where the suite's files live on a Linux desktop. An installed program reads the shipped files from
// <prefix>/share/korvane and keeps what the user makes in the XDG folders; nothing is written below the
// prefix. A program run from its build folder keeps the old single-folder layout there.
#pragma once
#include <QString>

// <prefix>/share/korvane/ when the program in `programFolder` (<prefix>/bin, or a folder below
// <prefix>/libexec) belongs to an installation; empty otherwise. Ends with '/'.
QString KvInstalledShareDir(const QString& programFolder);

// The user's folders of the suite, each ending with '/': $XDG_DATA_HOME/korvane, $XDG_CONFIG_HOME/korvane
// and $XDG_CACHE_HOME/korvane, with the XDG defaults below the home folder when a variable is unset or not
// an absolute path. They are not created here.
QString KvUserDataDir();
QString KvUserConfigDir();
QString KvUserCacheDir();

// The simulated controller's disk: the folder "SmDisk" of the user's data folder. The script run-time
// library finds the same folder by the same rule.
QString KvUserDiskDir();
