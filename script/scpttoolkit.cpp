// The toolkit creates its three services once; they stay for the life of the process.
#include "scpttoolkit.h"

#include "log.h"
#include "scptenv.h"
#include "scptruntime.h"

CScptToolkit::CScptToolkit() : runTime(nullptr), env(nullptr), log(nullptr) {}

int CScptToolkit::Init() {
    runTime = new CScptRunTime;
    env = new CScptEnv;
    env->Init();
    log = new CLog;
    return 0;
}
