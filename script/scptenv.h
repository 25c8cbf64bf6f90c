// The application folders and the small settings file app.prm of the configuration folder.
#pragma once
#include "kvscptcomm_global.h"

#include <QString>

class KV_SCPT_COMM_EXPORT CScptEnv {
public:
    // Fills the folders from the program's folder and creates the SmDisk folder when missing. Returns 0.
    int Init();
    // As Init, rooted at `appFolder` instead of the program's folder.
    int InitAt(const QString& appFolder);

    // Reads a key of app.prm; a missing key gives an empty text, a missing file leaves *value alone. 0.
    int GetAppData(QString group, QString key, QString* value);
    int GetAppData(QString key, QString* value); // group "AppConfig"
    // Writes a key into app.prm, creating the file when missing. Returns 0.
    int SetAppData(QString group, QString key, QString value);
    int SetAppData(QString key, QString value); // group "AppConfig"

    // Each ends with the folder separator; the literal file name is appended unchanged.
    QString appDir;
    QString configDir;
    QString tempDir;
    QString smDiskDir;
};
