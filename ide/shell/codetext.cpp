// Codes with their texts, from the log hub's table (controller codes through the controller library).
#include "codetext.h"

#include "log.h"

QString CodeText(int code) {
    const QString text = CLog::GetErrDesc(code);
    return text.isEmpty() ? QString::number(code) : QString::number(code) + QStringLiteral("（") + text +
                                                        QStringLiteral("）");
}
