#include "db/local/lexer.h"

#include "db/types.h"

namespace vesk::db::local {

QString upperCase(const QString &s) {
    // names and keywords are ASCII: no Unicode tables for them
    const QChar *p = s.constData();
    const qsizetype n = s.size();
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return s.toUpper();
        if (first < 0 && c >= u'a' && c <= u'z')
            first = i;
    }
    if (first < 0)
        return s;
    QString out = s;
    QChar *q = out.data();
    for (qsizetype i = first; i < n; ++i)
        if (const char16_t c = q[i].unicode(); c >= u'a' && c <= u'z')
            q[i] = QChar(char16_t(c - (u'a' - u'A')));
    return out;
}

bool Token::word(const char *w) const {
    if (kind != Ident)
        return false;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (!w[i])
            return false;
        char16_t c = p[i].unicode();
        if (c >= 0x80)  // case folding beyond ASCII
            return text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        char k = w[i];
        if (k >= 'a' && k <= 'z')
            k = char(k - ('a' - 'A'));
        if (c != char16_t(uchar(k)))
            return false;
    }
    return !w[n];
}

QString Token::name() const {
    if (kind == Quoted)
        return text.mid(1, text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return upperCase(text);
}

namespace {
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// A token of one printable ASCII character shares its text: a statement
// scanned once then allocates nothing for its blanks and operators.
QString charText(const QString &s, int at) {
    static const auto *table = [] {
        auto *t = new QString[128];
        for (char16_t k = 32; k < 127; ++k)
            t[k] = QString(QChar(k));
        return t;
    }();
    const char16_t c = s[at].unicode();
    return c >= 32 && c < 127 ? table[c] : s.mid(at, 1);
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
}

std::vector<Token> tokenize(const QString &s) {
    std::vector<Token> out;
    const int n = int(s.size());
    out.reserve(size_t(n / 4 + 4));
    int i = 0;
    auto fail = [&](int code, const char *msg, int at) {
        int line, col;
        lineAndColumn(s, at, line, col);
        throw EOracleError(code, EOracleError::format(code, QLatin1String(msg)), line, col);
    };
    // Moves i past the quote that closes a string or name begun at start;
    // a doubled quote stands for itself.
    auto skipQuoted = [&](QChar quote, int start, int code, const char *msg) {
        for (;;) {
            if (i >= n)
                fail(code, msg, start);
            if (s[i] == quote) {
                if (i + 1 < n && s[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const int start = i;
        QChar c = s[i];
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.push_back({Token::Space, start, i - start == 1 ? charText(s, start) : s.mid(start, i - start)});
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            out.push_back({Token::Comment, start, s.mid(start, i - start)});
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            int e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            out.push_back({Token::Comment, start, s.mid(start, i - start)});
        } else if (c == QLatin1Char('\'') ||
                   ((c == QLatin1Char('n') || c == QLatin1Char('N')) && i + 1 < n && s[i + 1] == QLatin1Char('\''))) {
            if (c != QLatin1Char('\''))
                ++i;
            ++i;
            skipQuoted(QLatin1Char('\''), start, 1756, "quoted string not properly terminated");
            out.push_back({Token::String, start, s.mid(start, i - start)});
        } else if (c == QLatin1Char('"')) {
            ++i;
            skipQuoted(QLatin1Char('"'), start, 1740, "missing double quote in identifier");
            out.push_back({Token::Quoted, start, s.mid(start, i - start)});
        } else if (identStart(c)) {
            while (i < n && identPart(s[i]))
                ++i;
            out.push_back({Token::Ident, start, s.mid(start, i - start)});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == QLatin1Char('.') && !(i + 1 < n && s[i + 1] == QLatin1Char('.'))) {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            out.push_back({Token::Number, start, s.mid(start, i - start)});
        } else if (c == QLatin1Char(':') && i + 1 < n && (identStart(s[i + 1]) || s[i + 1].isDigit())) {
            ++i;
            while (i < n && identPart(s[i]))
                ++i;
            out.push_back({Token::Bind, start, s.mid(start, i - start)});
        } else {
            static const char *two[] = {"||", ":=", "<=", ">=", "<>", "!=", "^=", "=>", "..", "**", "<<", ">>"};
            int len = 1;
            if (i + 1 < n)
                for (const char *t : two)
                    if (s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1])) {
                        len = 2;
                        break;
                    }
            i += len;
            out.push_back({Token::Op, start, len == 1 ? charText(s, start) : s.mid(start, len)});
        }
    }
    return out;
}

std::vector<Token> significant(const std::vector<Token> &tokens) {
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (const Token &t : tokens)
        if (!t.blank())
            out.push_back(t);
    return out;
}

std::vector<Token> significant(const QString &text) { return significant(tokenize(text)); }

void lineAndColumn(const QString &text, int offset, int &line, int &column) {
    line = 1;
    int lineStart = 0;
    offset = std::min<int>(std::max(offset, 0), int(text.size()));
    for (int i = 0; i < offset; ++i)
        if (text[i] == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    column = offset - lineStart + 1;
}

} // namespace vesk::db::local
