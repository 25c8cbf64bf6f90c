// Texts come from where the tools take them: the script tools' table (CLog::GetErrDesc, which hands codes
// 251..9999 to the controller library) and, for the codes it does not know, the controller library.
#include "errcodeheader.h"

#include "log.h"
#include "vyl_ziv20.h"

#include <QTextCodec>

namespace {

struct TArea {
    int first, last;
    const char* symbol;
    const char* category; // UTF-8
};

// Code ranges and the category the view shows for them.
const TArea kAreas[] = {
    {1, 20, "RT", "脚本运行"},     {21, 45, "AXIS", "轴运动"},       {46, 250, "RT", "脚本运行"},
    {251, 9999, "LIB", "控制器库"}, {10000, 20060, "CTRL", "控制器"}, {20061, 32767, "PC", "上位机"},
};

QString CodeText(int code) {
    const QString text = CLog::GetErrDesc(code);
    if (!text.isEmpty())
        return text;
    char bytes[256] = {};
    VYL_GetErrDesc(int16_t(code), bytes);
    bytes[sizeof bytes - 1] = 0;
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(bytes) : QString::fromLatin1(bytes);
}

} // namespace

QString ErrCodeHeader() {
    QString out = QStringLiteral(
        "// Status codes of scripts, the script run-time, the controller and the PC tools, with their\n"
        "// category and text (\"category:text\"), as the tools report them.\n"
        "#pragma once\n\n");
    for (const TArea& area : kAreas) {
        for (int code = area.first; code <= area.last; ++code) {
            const QString text = CodeText(code).simplified();
            if (text.isEmpty())
                continue;
            out += QStringLiteral("#define ERR_%1_%2 %2 //%3:%4\n")
                       .arg(QLatin1String(area.symbol))
                       .arg(code)
                       .arg(QString::fromUtf8(area.category), text);
        }
    }
    return out;
}
