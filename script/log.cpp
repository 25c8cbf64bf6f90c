// The log hub and the texts of the script tools' status codes. Codes 251..9999 belong to the controller
// library, which keeps their texts; the rest come from the table below.
#include "log.h"

#include "localcodec.h"

#include "vyl_ziv20.h"

#include <QDateTime>

namespace {

// One row of the table that GetErrDesc searches from top to bottom.
struct TErrText {
    int code;
    const char* text; // UTF-8
};

// A row numbered 251..9999 would not be found here, because GetErrDesc sends that range to the
// controller library before it looks at the table.
const TErrText kErrTexts[] = {
    {-1, "控制器通讯错误"},
    {2, "打开配置错误"},
    {3, "读配置信息错误"},
    {4, "写配置信息错误"},
    {5, "命令不支持"},
    {6, "控制器未连接"},
    {10, "内存申请错误"},
    {11, "内存申请错误1"},
    {12, "无效的脚本，长度无效或格式无效"},
    {13, "脚本存在语法错误"},
    {14, "脚本运行内存错误"},
    {15, "调用内存错误"},
    {16, "单步时不是暂停状态"},
    {17, "单步跳过时不是暂停状态"},
    {18, "未找到任务"},
    {19, "未初始化"},
    {20, "单位初始化错误"},
    {21, "轴序号错误"},
    {22, "DO组别超出范围"},
    {23, "DO序号超出范围"},
    {24, "pwm output channel error"},
    {25, "pwm output error"},
    {26, "获取控制器状态错误"},
    {27, "启用软限位错误"},
    {28, "配置软限位错误"},
    {29, "轴忙"},
    {30, "回零:轴报警"},
    {31, "回零:使能错误"},
    {32, "回零:启动轴运动"},
    {33, "回零:未找到回零轴"},
    {34, "回零:轴回零初始化"},
    {35, "回零:读取回零状态"},
    {36, "回零:启动回零"},
    {37, "回零:配置Z向捕获"},
    {38, "回零结束错误"},
    {39, "回零配置错误4"},
    {40, "回零配置错误5"},
    {41, "回零:启动回零2"},
    {42, "回零:回零失败"},
    {43, "回零:回零失败，移动错误"},
    {44, "回零:回零失败，开关错误"},
    {45, "回零:未配置"},
    {46, "文件格式错误"},
    {47, "文件读写错误"},
    {48, "用户Mem读写错误"},
    {49, "密码校验不通过"},
    {50, "运行错误:启动运行"},
    {51, "运行错误:runtime状态测试错误"},
    {52, "运行错误:系统存在错误，请先清除"},
    {53, "运行错误:设置全局变量值，变量不存在"},
    {54, "运行错误:创建脚本runtime"},
    {55, "运行错误:正在运行"},
    {56, "运行错误:bin文件路径错误(太长)"},
    {57, "运行错误:bin文件打开"},
    {58, "运行错误：任务配置错误"},
    {59, "上传脚本错误"},
    {60, "变量名长度不能超过30个字符"},
    {61, "条件断点无效的全局变量名"},
    {62, "运行错误：内存申请异常"},
    {63, "运行错误：下载过程，控制器配置出错"},
    {64, "运行错误：下载过程，任务配置出错"},
    {65, "运行错误：下载过程，HMI配置出错"},
    {66, "运行错误：下载过程，周期任务执行出错"},
    {20061, "无源文件"},
    {20062, "创建下载文件"},
    {20063, "无法找到mc配置文件，请在 工程→控制器配置 中生成"},
    {20064, "打开mc配置文件"},
    {20065, "打开源文件"},
    {20066, "创建符号文件"},
    {20067, "无下载文件"},
    {20068, "工程加载错误"},
    {20069, "工程加载，文件名错误"},
    {20070, "取消工程新建"},
    {20071, "创建源文件错误"},
    {20072, "删除源文件错误"},
    {20073, "搜索控制器"},
    {20074, "连接到控制器"},
    {20075, "预编译错误"},
    {20076, "密码长度不正确"},
    {20077, "project:加载HMI配置失败"},
    {20078, "user:instance not init"},
    {20079, "user: user variable rw error"},
};

// The caller passes 251..9999, so the cast to int16_t loses nothing. The last byte is forced to
// zero so that the text ends inside the buffer even if the library fills all 128 bytes. The bytes
// are then decoded with the local code page, unlike the UTF-8 table.
QString ControllerLibraryText(int code) {
    char text[128] = {};
    VYL_GetErrDesc(int16_t(code), text);
    text[sizeof text - 1] = 0;
    return FromLocal8Bit(text);
}

// Joins text, code and description: "Open" with code 2 gives "Open<2>" followed by the table's
// text for 2.
QString WithCode(const QString& text, int code, bool describe) {
    QString line = text + "<" + QString::number(code) + ">";
    if (describe)
        line += CLog::GetErrDesc(code);
    return line;
}

} // namespace

CLog::CLog(QObject* parent) : QObject(parent) {}

void CLog::AddLog(int level, QString text) {
    emit LogOutput(level, text);
}

void CLog::AddLog(QString text) {
    emit LogOutput(kLevelInfo, text);
}

// A bool as first argument lands here, while an int picks the overload that takes it as the level.
void CLog::AddLog(bool isErr, QString text) {
    emit LogOutput(isErr ? kLevelError : kLevelInfo, text);
}

void CLog::AddLog(QString text, int code) {
    emit LogOutput(kLevelError, WithCode(text, code, code != 0));
}

void CLog::AddOutput(QString text) {
    emit MsgOutput(text);
}

// Asks for the description even for code 0; the table has no row for 0, so such a line still ends
// after "<0>".
void CLog::AddOutput(QString text, int code) {
    emit MsgOutput(WithCode(text, code, true));
}

// The range test comes first: 300 is answered by the library, 20061 by the table, and 0 by an
// empty string.
QString CLog::GetErrDesc(int code) {
    if (code >= 251 && code <= 9999)
        return ControllerLibraryText(code);
    for (const TErrText& e : kErrTexts)
        if (e.code == code)
            return QString::fromUtf8(e.text);
    return QString();
}

// The result depends on the time zone of this host, since the count is converted to local time.
QString CLog::TimeText(qint64 msecs) {
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(Qt::TextDate);
}
