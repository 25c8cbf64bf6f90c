// Fuzzes the project file reader (XML) with any file, then builds the paths a loaded project hands out. The
// file is the project "linked" whose folder holds a source, a link to it and a link out of the folder, so
// entries naming them reach the link check; every source a load accepts must be a file of the folder.
#include "fuzz_util.h"

#include "prjpaths.h"
#include "scptproject.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string& LinkedProjectFile() {
    static const std::string file = [] {
        const std::string scratch = kvfuzz::ScratchDir(), folder = scratch + "/linked";
        mkdir(folder.c_str(), 0700);
        std::ofstream(folder + "/main.sc") << "x = 1\n";
        std::ofstream(scratch + "/outside.txt") << "outside\n";
        if (symlink("main.sc", (folder + "/alias.sc").c_str()) != 0 ||
            symlink((scratch + "/outside.txt").c_str(), (folder + "/link.sc").c_str()) != 0)
            abort(); // without the links the check is not reached
        return scratch + "/linked.prj";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = LinkedProjectFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    CScptProject project;
    QString why;
    if (project.PrjLoad(QString::fromStdString(path), &why) == 0) {
        project.PrjFilePath();
        project.BinFilePath();
        for (const QString& name : *project.sorList)
            if (PrjFileInFolder(project.prjStorePath, name).isEmpty())
                abort(); // a source that leads out of the folder was accepted
    }
    return 0;
}
