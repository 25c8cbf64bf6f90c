// Choice of the codec of a source file and reading sources for the searches over the project.
#include "sourcecodec.h"

#include "kvsavefile.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextCodec>

QTextCodec* KvSourceCodec(const QByteArray& bytes) {
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        QTextCodec::ConverterState state;
        utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars == 0 && state.remainingChars == 0)
            return utf8;
    }
    return gbk ? gbk : QTextCodec::codecForLocale();
}

bool KvReadSourceLines(const QString& path, QStringList* lines) {
    QByteArray bytes;
    if (KvReadFile(path, kKvSourceLimit, &bytes) != KvRead::Ok)
        return false; // missing, a FIFO, oversized or unreadable: never opened or read whole
    QString text = KvSourceCodec(bytes)->toUnicode(bytes);
    if (text.endsWith('\n'))
        text.chop(1);
    if (!text.isEmpty() || !bytes.isEmpty())
        *lines = text.split('\n');
    return true;
}
