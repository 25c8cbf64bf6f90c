// Where the script's own comments lie: "//" to the end of the line and "/* ... */", which the Lua lexer
// takes for code. Strings and Lua's "--" comments are passed over.
#pragma once
#include <QByteArray>
#include <QPair>
#include <QVector>

// Byte ranges [start, end) of the comments in text (UTF-8 or any code that keeps ASCII as is). A "/*"
// without its "*/" runs to the end of the text.
QVector<QPair<int, int>> KvScptCommentRanges(const QByteArray& text);
