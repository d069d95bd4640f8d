#pragma once
// Token scanner for Oracle SQL and PL/SQL text: keeps strings, quoted names and
// comments whole so rewrites never touch their insides.
#include <QString>
#include <vector>

namespace vesk::db::local {

// `s` in upper case; the same string, not a copy, when it is already.
QString upperCase(const QString &s);

struct Token {
    enum Kind { Space, Comment, Ident, Quoted, String, Number, Bind, Op };
    Kind kind;
    int pos;       // offset in the scanned text
    QString text;  // as written

    bool is(Kind k) const { return kind == k; }
    // Case-insensitive keyword/identifier test (`w` is ASCII).
    bool word(const char *w) const;
    bool op(const char *o) const {
        if (kind != Op)
            return false;
        const qsizetype n = text.size();
        const QChar *p = text.constData();
        for (qsizetype i = 0; i < n; ++i)
            if (!o[i] || p[i].unicode() != char16_t(uchar(o[i])))
                return false;
        return !o[n];
    }
    QString upper() const { return upperCase(text); }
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
