// Joins the pieces of long output lines that status records carry (see scptoutput.h).
#include "scptoutput.h"

bool CScptOutputReader::MessageBytes(const TScptSts& sts, QByteArray* bytes) {
    if (sts.msgLen <= 0 || sts.watchLen < 0 || sts.watchLen > 511)
        return false;
    const int start = sts.watchLen + 1;
    const char* begin = sts.text + start;
    const int room = int(sizeof sts.text) - start;
    *bytes = QByteArray(begin, int(qstrnlen(begin, uint(room))));
    return true;
}

// Bytes are joined before they are decoded: a piece may end inside a character.
bool CScptOutputReader::Read(const TScptSts& sts, QString* text) {
    const bool continues = kvpkt::StsMarks(sts) & kvpkt::kStsMsgContinues;
    QByteArray msg;
    const bool has = MessageBytes(sts, &msg);
    if (!has && m_open.isEmpty())
        return false;
    msg.prepend(m_open);
    m_open.clear();
    if (continues) {
        const int cut = msg.lastIndexOf('\n');
        m_open = msg.mid(cut + 1);
        msg.truncate(qMax(cut, 0));
        if (m_open.size() > kMaxOpenBytes) {
            msg += (cut >= 0 ? "\n" : "") + m_open;
            m_open.clear();
        } else if (cut < 0) {
            return false;
        }
    }
    *text = QString::fromUtf8(msg);
    return true;
}
