#pragma once
// Token scanner for Oracle SQL and PL/SQL text: keeps strings, quoted names and
// comments whole so rewrites never touch their insides.
#include <QString>
#include <vector>

namespace vesk::db::local {

struct Token {
    enum Kind { Space, Comment, Ident, Quoted, String, Number, Bind, Op };
    Kind kind;
    int pos;       // offset in the scanned text
    QString text;  // as written

    bool is(Kind k) const { return kind == k; }
    // Case-insensitive keyword/identifier test.
    bool word(const char *w) const { return kind == Ident && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool op(const char *o) const { return kind == Op && text == QLatin1String(o); }
    QString upper() const { return text.toUpper(); }
    // Name as Oracle resolves it: unquoted upper-cased, quoted as written.
    QString name() const;
    bool blank() const { return kind == Space || kind == Comment; }
};

// Throws EOracleError (ORA-01756 / ORA-01740) for an unterminated string or quoted name.
std::vector<Token> tokenize(const QString &text);
// Same without whitespace and comments.
std::vector<Token> significant(const QString &text);
std::vector<Token> significant(const std::vector<Token> &tokens);

// 1-based line and column of an offset.
void lineAndColumn(const QString &text, int offset, int &line, int &column);

} // namespace vesk::db::local
