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

// Bytes are joined before they are decoded: a piece may end inside a character. A piece that ends no line
// is only appended, so a long line costs its length once.
bool CScptOutputReader::Read(const TScptSts& sts, QString* text) {
    QByteArray msg;
    if (!MessageBytes(sts, &msg) && m_open.isEmpty())
        return false;
    QByteArray done; // the whole lines
    const int last = msg.lastIndexOf('\n');
    if (!(kvpkt::StsMarks(sts) & kvpkt::kStsMsgContinues)) {
        done = m_open + msg;
        m_open.clear();
    } else if (last >= 0) {
        done = m_open + msg.left(last);
        m_open = msg.mid(last + 1);
    } else {
        m_open += msg;
        if (m_open.size() <= kMaxOpenBytes)
            return false;
        done.swap(m_open);
    }
    *text = QString::fromUtf8(done);
    return true;
}
