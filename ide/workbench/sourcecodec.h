// Text encoding of script source files. Sources are local 8-bit (GBK) text; a file whose bytes are valid
// UTF-8 with non-ASCII characters in them is kept in UTF-8, so that either kind is written back byte for
// byte.
#pragma once
#include <QByteArray>
#include <QString>

class QTextCodec;

// The codec a source file's bytes are read and written with.
QTextCodec* KvSourceCodec(const QByteArray& bytes);
// The lines of a source file in text mode, decoded with its codec; false when the file does not exist or
// cannot be opened (the latter noted on the debug output as "Can't open the file!").
bool KvReadSourceLines(const QString& path, QStringList* lines);
