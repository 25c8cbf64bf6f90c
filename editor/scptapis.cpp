// Completion entries with descriptions.
#include "scptapis.h"

// Stores a description beside a completion entry, in a hash keyed by the lower-cased entry, while
// the base class keeps the entry in its own list. Call tips come from the base list first and fall
// back to the hash.
CScptApis::CScptApis(QsciLexer* lexer) : QsciAPIs(lexer) {}

void CScptApis::add(const QString& entry, const QString& description) {
    if (entry.isEmpty())
        return;
    QsciAPIs::add(entry);
    descriptions.insert(entry.toLower(), description);
}

QString CScptApis::description(const QString& entry) const {
    return descriptions.value(entry.toLower());
}

bool CScptApis::hasDescription(const QString& entry) const {
    return descriptions.contains(entry.toLower());
}

QStringList CScptApis::callTips(const QStringList& context, int commas, QsciScintilla::CallTipsStyle style,
                                QList<int>& shifts) {
    QStringList tips = QsciAPIs::callTips(context, commas, style, shifts);
    if (!tips.isEmpty() || context.isEmpty())
        return tips;
    // The context's last element is the text after the word; the word itself stands before it.
    const QString word = context.size() >= 2 ? context.at(context.size() - 2) : context.last();
    const QString desc = description(word);
    if (!desc.isEmpty()) {
        tips << QString(desc).replace("\r\n", "\n");
        // Each tip has its shift at the same index, so both lists grow together.
        shifts << 0;
    }
    return tips;
}
