// The application settings file config/app.cfg, group "AppConfig": the view opened at start, the run-time
// mode and the communication time-out and retries. Start-up, the communication dialog and the workbench
// read and write keys of this one group.
#pragma once
#include <QString>

struct TAppConfig {
    int autoEnterView = 0; // 1 run view, 2 debug workbench, any other value the start window
    int runtimeMode = 0;   // 0 or less: controller link; 1 or more: simulation
    int devCommTimeOut = 100;
    int devCommRetries = 2;
};

namespace appcfg {

extern const char kGroup[];
extern const char kAutoEnterView[];
extern const char kRuntimeMode[];
extern const char kDevCommTimeOut[];
extern const char kDevCommRetries[];

// The file's path under the application folder.
QString Path(const QString& configDir);
// A key of the group as an integer: 0 when it is missing or not a number.
int ReadInt(const QString& file, const char* key);
// Writes one key of the group (creating the file), leaving the others as they are; a file that cannot be
// parsed is started anew. False when the file could not be written.
bool WriteInt(const QString& file, const char* key, int value);
// The settings as start-up reads them: the defaults when the file is missing or cannot be read (then
// *unreadable is set: not a regular file, oversized or not parsable); otherwise the keys (missing ones 0)
// with the time-out raised to at least 20 and the retries to at least 2.
TAppConfig ReadForStartUp(const QString& file, bool* unreadable = nullptr);

} // namespace appcfg
