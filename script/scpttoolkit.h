// The bundle every client of the library is handed: the run-time operations, the environment and the log.
// Copies share the three services; the last copy (or a new Init) frees them.
#pragma once
#include "kvscptcomm_global.h"

#include <memory>

class CScptRunTime;
class CScptEnv;
class CLog;

class KV_SCPT_COMM_EXPORT CScptToolkit {
public:
    CScptToolkit();
    // Creates a run-time (not yet initialised: its owner calls Scpt_Init), an initialised environment and
    // a log. Services of an earlier Init are released first. Returns 0.
    int Init();

    CScptRunTime* runTime;
    CScptEnv* env;
    CLog* log;

private:
    struct TServices;
    std::shared_ptr<TServices> owned;
};
