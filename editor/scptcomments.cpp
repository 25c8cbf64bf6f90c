// A single pass over the text: code, a quoted string (ends at its quote or the line's end, a backslash
// escapes one character), a "[[ ]]" string, and a comment (ends at the line's end or at "*/").
#include "scptcomments.h"

namespace {

int LineEnd(const QByteArray& t, int from) {
    const int nl = t.indexOf('\n', from);
    return nl < 0 ? t.size() : nl;
}

// The index after the string that opens at `at`.
int StringEnd(const QByteArray& t, int at) {
    const char quote = t[at];
    int i = at + 1;
    while (i < t.size() && t[i] != '\n') {
        if (t[i] == '\\')
            i += 2;
        else if (t[i++] == quote)
            return i;
    }
    return qMin(i, int(t.size()));
}

} // namespace

QVector<QPair<int, int>> KvScptCommentRanges(const QByteArray& t) {
    QVector<QPair<int, int>> ranges;
    int i = 0;
    while (i < t.size()) {
        const char c = t[i];
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        if (c == '"' || c == '\'') {
            i = StringEnd(t, i);
        } else if (c == '[' && next == '[') {
            const int close = t.indexOf("]]", i + 2); // a long string holds no comment
            i = close < 0 ? t.size() : close + 2;
        } else if (c == '-' && next == '-') {
            i = LineEnd(t, i); // Lua's own comment: the lexer colours it already
        } else if (c == '/' && next == '/') {
            const int end = LineEnd(t, i);
            ranges.append({i, end});
            i = end;
        } else if (c == '/' && next == '*') {
            const int close = t.indexOf("*/", i + 2);
            const int end = close < 0 ? t.size() : close + 2;
            ranges.append({i, end});
            i = end;
        } else {
            ++i;
        }
    }
    return ranges;
}
