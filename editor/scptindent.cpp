// Block depth of script lines, computed by a small scanner that knows the language's strings and comments.
#include "scptindent.h"

#include <QHash>

namespace {

// What an identifier adds to the depth. else and elseif close the branch before them and open their own.
struct TKeywordStep {
    int close; // levels closed before the word
    int open;  // levels opened after it
};

const QHash<QString, TKeywordStep>& KeywordSteps() {
    static const QHash<QString, TKeywordStep> steps = {
        {"function", {0, 1}}, {"then", {0, 1}},  {"do", {0, 1}},   {"repeat", {0, 1}},
        {"end", {1, 0}},      {"until", {1, 0}}, {"else", {1, 1}}, {"elseif", {1, 0}},
    };
    return steps;
}

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// Scans one line. `inBlock` carries an open "/* */" comment (1) or "[[ ]]" string (2) from line to line.
// Returns the net depth change; *lowest gets the lowest running depth reached (0 or below).
int ScanLine(const QString& s, int& inBlock, int* lowest) {
    int depth = 0;
    *lowest = 0;
    int i = 0;
    const int n = s.size();
    auto step = [&](int delta) {
        depth += delta;
        if (depth < *lowest)
            *lowest = depth;
    };
    while (i < n) {
        if (inBlock == 1) {
            int e = s.indexOf("*/", i);
            if (e < 0)
                return depth;
            inBlock = 0;
            i = e + 2;
            continue;
        }
        if (inBlock == 2) {
            int e = s.indexOf("]]", i);
            if (e < 0)
                return depth;
            inBlock = 0;
            i = e + 2;
            continue;
        }
        const QChar c = s[i];
        const QString two = s.mid(i, 2);
        if (two == "//" || two == "--")
            return depth;
        if (two == "/*") {
            inBlock = 1;
            i += 2;
        } else if (two == "[[") {
            inBlock = 2;
            i += 2;
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < n && s[i] != c)
                i += (s[i] == '\\') ? 2 : 1;
            ++i;
        } else if (c == '(' || c == '{') {
            step(1);
            ++i;
        } else if (c == ')' || c == '}') {
            step(-1);
            ++i;
        } else if (IsWordChar(c)) {
            int b = i;
            while (i < n && IsWordChar(s[i]))
                ++i;
            auto it = KeywordSteps().constFind(s.mid(b, i - b));
            if (it != KeywordSteps().cend()) {
                step(-it->close);
                step(it->open);
            }
        } else {
            ++i;
        }
    }
    return depth;
}

} // namespace

QVector<int> KvScptIndentLevels(const QStringList& lines) {
    QVector<int> levels;
    levels.reserve(lines.size());
    int depth = 0;
    int inBlock = 0;
    for (const QString& line : lines) {
        const bool continued = inBlock != 0;
        int lowest = 0;
        const int net = ScanLine(line, inBlock, &lowest);
        levels.append(continued ? -1 : qMax(0, depth + lowest));
        depth = qMax(0, depth + net);
    }
    return levels;
}
