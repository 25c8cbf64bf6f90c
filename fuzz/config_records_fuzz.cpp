// Fuzzes the readers of the project's configuration records (mc.cfg, hmi.cfg, task.cfg) and, for a record
// that reads back, the configuration calls the build generates from it. Input: a selector byte (bits 0-1:
// which file; bit 2: put the right sum behind the record, so that hostile record contents get past the
// check), then the file's bytes.
#include "fuzz_util.h"

#include "prjcfgrecords.h"

#include <cstring>
#include <vector>

namespace {

// The file with the sum of `size` record bytes at `at` written behind them, when the file is long enough.
std::vector<uint8_t> WithSum(std::vector<uint8_t> file, size_t at, size_t size) {
    if (file.size() >= at + size + 4) {
        const uint32_t sum = PrjCfgSum(file.data() + at, size);
        memcpy(file.data() + at + size, &sum, 4);
    }
    return file;
}

QString PathOf(const kvfuzz::ScratchFile& f) {
    return QString::fromStdString(f.Path());
}

void McCfg(std::vector<uint8_t> file, bool fixSum) {
    if (fixSum)
        file = WithSum(std::move(file), 0, sizeof(TPrjMcCfg));
    const kvfuzz::ScratchFile f(file.data(), file.size(), ".cfg");
    TPrjMcCfg rec;
    if (ReadMcCfg(PathOf(f), &rec) == kPrjCfgOk)
        PrjMcConfigLines(rec);
}

void HmiCfg(std::vector<uint8_t> file, bool fixSum) {
    if (fixSum)
        file = WithSum(std::move(file), 4, sizeof(TPrjHmiCfg));
    const kvfuzz::ScratchFile f(file.data(), file.size(), ".cfg");
    TPrjHmiCfg rec;
    if (ReadHmiCfg(PathOf(f), &rec) == kPrjCfgOk && PrjHmiSectionWanted(rec))
        PrjHmiConfigLines(rec);
}

void TaskCfg(const std::vector<uint8_t>& file) {
    const kvfuzz::ScratchFile f(file.data(), file.size(), ".cfg");
    TPrjTaskRec task[kPrjTaskCount], exTask[kPrjTaskCount];
    PrjTaskDefaults(task, exTask);
    if (ReadTaskCfg(PathOf(f), task) == kPrjCfgOk)
        PrjTaskConfigLines(task, exTask);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    const bool fixSum = (data[0] & 4) != 0;
    switch (data[0] & 3) {
    case 0: McCfg(std::move(file), fixSum); break;
    case 1: HmiCfg(std::move(file), fixSum); break;
    default: TaskCfg(file); break;
    }
    return 0;
}
