// The application folders and the small settings file app.prm of the configuration folder.
#pragma once
#include "kvscptcomm_global.h"

#include <QString>

class KV_SCPT_COMM_EXPORT CScptEnv {
public:
    // Fills the folders and creates the simulated controller's disk folder when missing. Returns 0.
    // Installed (share/korvane beside the program's prefix): the shipped files are read from there, the
    // user's data, settings and scratch files go to the XDG folders. Run from a build folder: as InitAt
    // with the program's folder.
    int Init();
    // Everything in `appFolder` (shipped files, data, config/, temp/), but the disk, which is the user's.
    int InitAt(const QString& appFolder);

    // A file the suite ships (`relative` to the shipped folder, '/' separated): the user's own copy in the
    // data folder when there is one, else the shipped one.
    QString DataFile(const QString& relative) const;

    // Reads a key of app.prm; a missing key gives an empty text, a missing file leaves *value alone. 0.
    int GetAppData(QString group, QString key, QString* value);
    int GetAppData(QString key, QString* value); // group "AppConfig"
    // Writes a key into app.prm, creating the file when missing. Returns 0.
    int SetAppData(QString group, QString key, QString value);
    int SetAppData(QString key, QString value); // group "AppConfig"

    // Each ends with the folder separator; the literal file name is appended unchanged.
    QString appDir;   // the user's data: projects, snippets, uploads
    QString shareDir; // the shipped files, read only
    QString configDir;
    QString tempDir;
    QString smDiskDir;

private:
    void MakeDisk();
    void SeedConfig();
};
