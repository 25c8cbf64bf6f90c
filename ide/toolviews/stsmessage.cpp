// Reads the message of a status record within the record's bounds.
#include "stsmessage.h"

#include <QByteArray>

bool StsMessage(const TScptSts& sts, QString* text) {
    if (sts.msgLen <= 0 || sts.watchLen < 0 || sts.watchLen > 511)
        return false;
    const int start = sts.watchLen + 1;
    const char* begin = sts.text + start;
    const int room = int(sizeof sts.text) - start;
    *text = QString::fromUtf8(begin, int(qstrnlen(begin, uint(room))));
    return true;
}
