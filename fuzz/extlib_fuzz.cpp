// Fuzzes the reader of external function-library files with any file: the library's list, then the
// description of every function as the library dialog shows it.
#include "fuzz_util.h"

#include "scptextlibutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvfuzz::ScratchFile f(data, size, ".lib");
    CScptExtLibUtil util;
    QList<TExtLibFunUnit> list;
    util.GetLibFunList(QString::fromStdString(f.Path()), list);
    for (int i = 1; i < list.size(); ++i) {
        QString name, info;
        util.GetFunInfo(list.at(i), name, info);
    }
    return 0;
}
