// Fuzzes the project file reader (XML) with any file, then builds the paths a loaded project hands out.
#include "fuzz_util.h"

#include "scptproject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvfuzz::ScratchFile f(data, size, ".prj");
    CScptProject project;
    if (project.PrjLoad(QString::fromStdString(f.Path())) == 0) {
        project.PrjFilePath();
        project.BinFilePath();
    }
    return 0;
}
