// The toolkit creates its three services and owns them together with its copies.
#include "scpttoolkit.h"

#include "log.h"
#include "scptenv.h"
#include "scptruntime.h"

// Declared in reverse order of release: the run-time goes first.
struct CScptToolkit::TServices {
    std::unique_ptr<CLog> log;
    std::unique_ptr<CScptEnv> env;
    std::unique_ptr<CScptRunTime> runTime;
};

CScptToolkit::CScptToolkit() : runTime(nullptr), env(nullptr), log(nullptr) {}

int CScptToolkit::Init() {
    // The run-time of an earlier Init goes first: it closes the controller link it opened and stops its
    // simulation thread before a new one is made.
    runTime = nullptr;
    env = nullptr;
    log = nullptr;
    owned.reset();
    auto made = std::make_shared<TServices>();
    made->runTime = std::make_unique<CScptRunTime>();
    made->env = std::make_unique<CScptEnv>();
    made->env->Init();
    made->log = std::make_unique<CLog>();
    runTime = made->runTime.get();
    env = made->env.get();
    log = made->log.get();
    owned = std::move(made);
    return 0;
}
