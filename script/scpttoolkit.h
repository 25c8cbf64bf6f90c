// The bundle every client of the library is handed: the run-time operations, the environment and the log.
// The objects live as long as the process; nothing deletes them.
#pragma once
#include "kvscptcomm_global.h"

class CScptRunTime;
class CScptEnv;
class CLog;

class KV_SCPT_COMM_EXPORT CScptToolkit {
public:
    CScptToolkit();
    // Creates a run-time (not yet initialised: its owner calls Scpt_Init), an initialised environment and
    // a log. Returns 0.
    int Init();

    CScptRunTime* runTime;
    CScptEnv* env;
    CLog* log;
};
