// Indentation rule of the script language: block depth from its keywords (function, then, do, repeat open;
// end, until close; else and elseif stand one level out) and from unclosed brackets, with strings and
// comments ("//", "--", "/* */") left out of the count.
#pragma once
#include <QStringList>
#include <QVector>

// The block depth of every line (0 = outermost). A line that lies inside a multi-line comment or long
// string has no depth of its own: -1, and its text must be kept as it is.
QVector<int> KvScptIndentLevels(const QStringList& lines);
