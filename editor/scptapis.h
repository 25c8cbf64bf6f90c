// Auto-completion list of the script editor: QScintilla's API list plus a description stored with an entry,
// which the editor shows as a call tip (for the selected word, or when a call to the entry is typed).
#pragma once
#include <QHash>
#include <QString>
#include <Qsci/qsciapis.h>

class QsciLexer;

// prepare() reads the lexer in a thread of its own: delete the list before its lexer, never through the
// lexer's destruction while a preparation may still run.
class CScptApis : public QsciAPIs {
    Q_OBJECT
public:
    explicit CScptApis(QsciLexer* lexer);

    using QsciAPIs::add;
    // Adds `entry` to the completion list and keeps `description` for it; a later description of the same
    // entry replaces the earlier one. An empty entry is refused.
    void add(const QString& entry, const QString& description);
    // The description stored for `entry` (compared without letter case), empty when none.
    QString description(const QString& entry) const;
    bool hasDescription(const QString& entry) const;

    QStringList callTips(const QStringList& context, int commas, QsciScintilla::CallTipsStyle style,
                         QList<int>& shifts) override;

private:
    QHash<QString, QString> descriptions; // key: entry lower-cased
};
