// Fuzzes the IDE's appearance store with any settings file, then reads the units the views read, a colour
// parsed from its text as the workbench's tool bar does.
#include "fuzz_util.h"

#include "uiassistscpt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvfuzz::ScratchFile f(data, size, ".cfg");
    CUiAssistScpt store;
    if (store.LoadConfig(QString::fromStdString(f.Path())) != 0)
        return 0;
    for (const char* unit : {"工具栏按钮背景颜色", "代码编辑器字体", "生成加密的运行文件"}) {
        short group = 0, type = 0;
        QString value;
        if (store.GetUnit(QString::fromUtf8(unit), &group, &type, &value) == 0)
            CUiAssistScpt::StrToColor(value);
    }
    return 0;
}
