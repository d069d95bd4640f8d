// Oracle's REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_REPLACE and
// REGEXP_COUNT as SQLite functions. Oracle's POSIX syntax (bracket
// expressions with [:class:], [=e=] and [.c.], a backslash literal inside
// brackets, $ at the end of the text alone) is translated to a PCRE pattern
// once; a statement keeps the compiled pattern of a constant argument for all
// its rows (sqlite3_set_auxdata), and a short list on the thread serves
// patterns that change from row to row.
#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/oraformat.h"
#include "db/local/sql_functions.h"
#include "db/local/values.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <string_view>
#include <memory>

namespace vesk::db::local {

namespace {

// Five SQL functions share one path here: test the arguments for NULL, turn them into Qt texts and
// counts, get a compiled pattern, then run it over the source and hand SQLite one result.
// Compiling goes through translate(), which rewrites the pattern and raises the ORA errors PCRE
// would word differently, and then through QRegularExpression. Positions come in counted from 1
// and are used counted from 0. Errors travel as EOracleError and become SQLite errors at the edge
// of each SQL function. A Pattern is shared read-only by the statement and the thread's list, so
// its fields must be filled in before it is put in either.
struct Pattern {
    QString text, flags;  // as written, and the match parameter
    QByteArray rawText, rawFlags;  // the same as the arguments' bytes
    QRegularExpression re;
};
using PatternRef = std::shared_ptr<const Pattern>;

// Reports an error from any depth of the helpers; the guard macros around the SQL functions turn
// the exception into the statement's error.
[[noreturn]] void fail(int code, const char *text) {
    throw EOracleError(code, EOracleError::format(code, QLatin1String(text)));
}

// Oracle's pattern as PCRE's: `extended` drops blanks (match parameter x).
QString translate(const QString &p, bool extended, bool multiline, int &groups) {
    // Walks the pattern once, copying what both syntaxes share and rewriting the rest. depth
    // follows the open parentheses, while groups counts those opened so far and does not go down
    // again, as a back reference is checked against it.
    QString out;
    out.reserve(p.size() + 8);
    int depth = 0;
    groups = 0;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        // Blanks are dropped here and PCRE's own extended mode stays off, so # keeps its plain
        // meaning. A blank after a backslash or inside brackets survives, because those cases
        // consume it themselves.
        if (extended && c.isSpace())
            continue;
        switch (c.unicode()) {
        case '\\': {
            if (i + 1 >= n) {
                out += QStringLiteral("\\\\");  // a backslash at the end stands for itself
                break;
            }
            const QChar d = p[++i];
            if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) {
                // Only groups opened to the left count: (a)\2 fails, since one group has been seen
                // when \2 is reached.
                if (d.digitValue() > groups)
                    fail(12727, "invalid back reference in regular expression");
                // The wrapper keeps a following digit out of the group number: (a)\10 becomes
                // (a)(?:\1)0, which is group 1 and then a zero. A quantifier after it still
                // applies to the whole reference.
                out += QStringLiteral("(?:\\") + d + QLatin1Char(')');
            } else if (QStringLiteral("dDwWsSAZz").contains(d)) {
                out += QLatin1Char('\\') + d;
            } else {
                // Any other escaped character stands for itself. Letters come out bare, so \n
                // matches the letter n and \b the letter b, not PCRE's newline and word boundary.
                out += QRegularExpression::escape(QString(d));
            }
            break;
        }
        case '(':
            ++depth;
            // PCRE reads (? as the start of a special group, which the Oracle syntax handled here
            // does not have, so it is refused before it gets there.
            if (i + 1 < n && p[i + 1] == QLatin1Char('?'))
                fail(12725, "unmatched parentheses in regular expression");
            ++groups;
            out += c;
            break;
        case ')':
            // Tested at each closing parenthesis and not just at the end: a)( has equal numbers of
            // both, but depth falls to -1 at the first one.
            if (--depth < 0)
                fail(12725, "unmatched parentheses in regular expression");
            out += c;
            break;
        case '$':
            // PCRE's own $ would also match before a final newline, hence \z. In multiline mode
            // the lookahead accepts a newline or the end without consuming it, so the newline is
            // not part of the match.
            out += multiline ? QStringLiteral("(?=\\n|\\z)") : QStringLiteral("\\z");
            break;
        case '[': {
            // a bracket expression: ] first (after ^) is one of its characters
            QString cls = QStringLiteral("[");
            // j runs ahead through the bracket while i stays on its opening character; i catches
            // up once the closing bracket is found.
            qsizetype j = i + 1;
            if (j < n && p[j] == QLatin1Char('^'))
                cls += p[j++];
            // True for the first member alone, after any ^. The loop header clears it, so the
            // continue after a named class clears it as well.
            bool first = true;
            for (;; first = false) {
                if (j >= n)
                    fail(12726, "unmatched bracket in regular expression");
                const QChar x = p[j];
                if (x == QLatin1Char(']') && !first)
                    break;
                if (x == QLatin1Char('[') && j + 1 < n &&
                    (p[j + 1] == QLatin1Char(':') || p[j + 1] == QLatin1Char('=') || p[j + 1] == QLatin1Char('.'))) {
                    const QChar kind = p[j + 1];
                    // The search starts after the two opening characters. In [[:digit:]x] the
                    // inner bracket is at 1, the closing pair at 8, the name is the five
                    // characters from 3, and reading goes on at 10 with x.
                    const qsizetype end = p.indexOf(QString(kind) + QLatin1Char(']'), j + 2);
                    if (end < 0)
                        fail(12726, "unmatched bracket in regular expression");
                    const QString name = p.mid(j + 2, end - j - 2);
                    if (kind == QLatin1Char(':')) {
                        static const QStringList classes{
                            QStringLiteral("alnum"), QStringLiteral("alpha"), QStringLiteral("blank"),
                            QStringLiteral("cntrl"), QStringLiteral("digit"), QStringLiteral("graph"),
                            QStringLiteral("lower"), QStringLiteral("print"), QStringLiteral("punct"),
                            QStringLiteral("space"), QStringLiteral("upper"), QStringLiteral("xdigit")};
                        // Names are compared with their case, so [:DIGIT:] is refused; PCRE's
                        // additional class names are kept out too.
                        if (!classes.contains(name))
                            fail(12729, "invalid character class in regular expression");
                        cls += QStringLiteral("[:") + name + QStringLiteral(":]");
                    } else {
                        // an equivalence class or a collating element: the character itself
                        if (name.size() != 1)
                            fail(kind == QLatin1Char('=') ? 12730 : 12731,
                                 kind == QLatin1Char('=') ? "invalid equivalence class in regular expression"
                                                          : "invalid collation class in regular expression");
                        cls += QRegularExpression::escape(name);
                    }
                    j = end + 2;
                    continue;
                }
                // A hyphen makes a range only between two members. As the first member or just
                // before the closing bracket it falls through to the escaping below: [a-] becomes
                // [a\-].
                if (x == QLatin1Char('-') && !first && j + 1 < n && p[j + 1] != QLatin1Char(']')) {
                    // The ends are compared by character code, so [z-a] gives ORA-12728 here and
                    // not an error text from PCRE.
                    if (j + 1 < n && p[j + 1] < p[j - 1])
                        fail(12728, "invalid range in regular expression");
                    cls += x;
                } else if (x == QLatin1Char('\\') || x == QLatin1Char('[') || x == QLatin1Char(']') ||
                           x == QLatin1Char('^') || x == QLatin1Char('-')) {
                    // These are plain members in the POSIX syntax but could be special to PCRE, so
                    // each gets a backslash. [\d] becomes [\\d], which matches a backslash or the
                    // letter d, not a digit.
                    cls += QLatin1Char('\\') + x;
                } else {
                    cls += x;
                }
                ++j;
            }
            out += cls + QLatin1Char(']');
            // Leaves i on the closing bracket, and the outer loop steps past it.
            i = j;
            break;
        }
        default:
            out += c;
        }
    }
    if (depth > 0)
        fail(12725, "unmatched parentheses in regular expression");
    return out;
}

// Builds a fresh Pattern or throws. The result is not yet const because pattern() still has to add
// the raw argument bytes.
std::shared_ptr<Pattern> compile(const QString &text, const QString &flags) {
    // The limit is in UTF-8 bytes, not characters: 300 two-byte letters make 600 bytes and are
    // refused.
    if (text.toUtf8().size() > 512)
        fail(12733, "regular expression too long");
    QRegularExpression::PatternOptions o = QRegularExpression::NoPatternOption;
    // Kept as a flag until the loop ends, because a later c must be able to take back an earlier
    // i: ic is case-sensitive, ci is not.
    bool caseless = false, multiline = false, extended = false;
    for (QChar f : flags) {
        switch (f.unicode()) {
        case 'i': caseless = true; break;
        case 'c': caseless = false; break;
        case 'n': o |= QRegularExpression::DotMatchesEverythingOption; break;
        case 'm': multiline = true; break;
        case 'x': extended = true; break;
        default: fail(1760, "illegal argument for function");
        }
    }
    if (caseless)
        o |= QRegularExpression::CaseInsensitiveOption;
    // This affects ^ alone, as translate() has already written out what $ means.
    if (multiline)
        o |= QRegularExpression::MultilineOption;
    int groups = 0;
    auto p = std::make_shared<Pattern>();
    p->text = text;
    p->flags = flags;
    p->re = QRegularExpression(translate(text, extended, multiline, groups), o);
    if (!p->re.isValid()) {
        // What translate() lets through can still be refused by PCRE, so its message is sorted
        // into the nearest ORA error by the words in it. A pattern such as *a, whose message
        // speaks of a quantifier, becomes ORA-12732; a message with none of the words ends as
        // ORA-12725.
        const QString why = p->re.errorString();
        if (why.contains(QLatin1String("parenthes")))
            fail(12725, "unmatched parentheses in regular expression");
        if (why.contains(QLatin1String("]")) || why.contains(QLatin1String("class")))
            fail(12726, "unmatched bracket in regular expression");
        if (why.contains(QLatin1String("quantifier")) || why.contains(QLatin1String("{")))
            fail(12732, "invalid interval value in regular expression");
        fail(12725, "unmatched parentheses in regular expression");
    }
    // Does the compilation now and not during the first matches, as the pattern is likely to serve
    // many rows.
    p->re.optimize();
    return p;
}

QString textArg(sqlite3_context *ctx, sqlite3_value *v);

// The view borrows SQLite's memory, so whoever keeps the bytes longer must copy them, as pattern()
// does. The text must be asked for before the length, so that the length is that of the UTF-8
// form. NULL gives an empty view.
std::string_view bytesOf(sqlite3_value *v) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}
// The sizes are compared first, so the walk over kept cannot run past its end.
bool same(const QByteArray &kept, std::string_view now) {
    return size_t(kept.size()) == now.size() && std::equal(now.begin(), now.end(), kept.constData());
}

// The compiled pattern of argument 1 with the match parameter at `flagsAt`:
// kept by the statement while the pattern is a constant (its bytes compared,
// nothing converted, at each row), else from the thread's list.
PatternRef pattern(sqlite3_context *ctx, int n, sqlite3_value **a, int flagsAt) {
    const std::string_view rawText = bytesOf(a[1]);
    const std::string_view rawFlags = flagsAt < n ? bytesOf(a[flagsAt]) : std::string_view();
    // SQLite drops this data when argument 1 is not constant and may drop it at other times, so a
    // miss is normal. The flags are compared as well: they may change from row to row under a
    // constant pattern, and the data hangs on argument 1 alone.
    if (auto *kept = static_cast<PatternRef *>(sqlite3_get_auxdata(ctx, 1)))
        if (same((*kept)->rawText, rawText) && same((*kept)->rawFlags, rawFlags))
            return *kept;
    const QString text = textArg(ctx, a[1]);
    const QString flags = flagsAt < n ? textArg(ctx, a[flagsAt]) : QString();
    // A ring of sixteen: the seventeenth new pattern takes the slot of the first. Being per thread
    // it needs no lock, and a pattern pushed out lives on while a statement still holds a
    // reference to it.
    thread_local std::array<PatternRef, 16> recent;
    thread_local size_t next = 0;
    PatternRef found;
    for (const PatternRef &r : recent)
        if (r && r->text == text && r->flags == flags) {
            found = r;
            break;
        }
    if (!found) {
        // If the pattern is bad this throws before anything is stored, so the same error comes
        // again at the next row.
        auto made = compile(text, flags);
        made->rawText = QByteArray(rawText.data(), qsizetype(rawText.size()));
        made->rawFlags = QByteArray(rawFlags.data(), qsizetype(rawFlags.size()));
        found = made;
        recent[next++ % recent.size()] = found;
    } else if (!same(found->rawText, rawText) || !same(found->rawFlags, rawFlags)) {
        // the same pattern written otherwise (a number's text): a copy that knows these bytes
        auto copy = std::make_shared<Pattern>(*found);
        // The found entry is shared and must not be altered, hence the copy; it goes to the
        // statement and not into the ring. Copying is cheap, as QRegularExpression shares its
        // compiled form.
        copy->rawText = QByteArray(rawText.data(), qsizetype(rawText.size()));
        copy->rawFlags = QByteArray(rawFlags.data(), qsizetype(rawFlags.size()));
        found = copy;
    }
    // SQLite owns the heap-allocated reference and frees it with the lambda, possibly before this
    // call returns. That is why the local reference is returned and not the stored one.
    sqlite3_set_auxdata(ctx, 1, new PatternRef(found), [](void *x) { delete static_cast<PatternRef *>(x); });
    return found;
}

// Valid because registerRegexpFunctions() passes the session as user data with each function.
LocalSession *conn(sqlite3_context *ctx) { return static_cast<LocalSession *>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// An argument as a text: a number as Oracle writes it, a date in the session's format.
QString textArg(sqlite3_context *ctx, sqlite3_value *v) {
    // The context is touched for dates alone, to reach the session's format; countArg() relies on
    // this when it passes a null context for a text. NULL gives a null string, which the callers
    // treat as an empty text.
    switch (kindOf(v)) {
    case ValueKind::Null: return {};
    case ValueKind::Date: return dateToText(*conn(ctx), fromJulianSeconds(dateSeconds(v)));
    case ValueKind::Number:
        // Only floating-point values need Oracle's notation. Integers fall through to SQLite's own
        // text.
        if (sqlite3_value_type(v) == SQLITE_FLOAT)
            return numberText(sqlite3_value_double(v));
        [[fallthrough]];
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// A whole-number argument (position, occurrence ...): at least `least`, else ORA-01428.
qint64 countArg(sqlite3_value *v, qint64 least) {
    // Callers must have dealt with NULL already, since it would land in the last branch as a wrong
    // datatype.
    double d = 0;
    if (kindOf(v) == ValueKind::Number)
        d = sqlite3_value_double(v);
    else if (kindOf(v) == ValueKind::Text) {
        bool ok = false;
        d = textArg(nullptr, v).trimmed().toDouble(&ok);
        if (!ok)
            fail(1722, "invalid number");
    } else {
        fail(932, "inconsistent datatypes: expected NUMBER got DATE");
    }
    const qint64 n = qint64(d);  // Oracle truncates a fraction here
    // The test is on the truncated number but the message shows the argument as given: 0.5 for a
    // position becomes 0, below the least value 1, and is reported as the fraction.
    if (n < least)
        throw EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range")
                                                                .arg(numberText(d))));
    return n;
}

void resultText(sqlite3_context *ctx, const QString &s) {
    // Oracle has no empty string apart from NULL, so a replacement that leaves nothing returns
    // NULL.
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLite must take its own copy, because the byte array goes away when this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void oraError(sqlite3_context *ctx, const EOracleError &e) {
    const QByteArray m = e.Message().toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// The matches of `re` in `s` from index `from`, in order, each after the one
// before (an empty match moves one character on); stops when `each` says so.
template <class F> void matches(const QRegularExpression &re, const QString &s, qsizetype from, F each) {
    // The end itself is a valid start, so an empty match there is found. With x* on abc the
    // matches are empty ones at 0, 1, 2 and 3, then from becomes 4 and the loop ends.
    while (from <= s.size()) {
        // The whole text is given together with an offset, not a shortened text, so ^ still means
        // the real start of s and the captured indexes count from there.
        const QRegularExpressionMatch m = re.match(s, from);
        if (!m.hasMatch() || !each(m))
            return;
        // Without the extra step an empty match would be found again at the same place for ever.
        from = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedEnd() + 1;
    }
}

// The occurrence-th match from index `from`, or none.
QRegularExpressionMatch nth(const QRegularExpression &re, const QString &s, qsizetype from, qint64 occurrence) {
    // Stays a match object without a match when the text runs out first; callers test it with
    // hasMatch(). For occurrence 3 the lambda lets two matches pass and stops at the third.
    QRegularExpressionMatch found;
    qint64 seen = 0;
    matches(re, s, from, [&](const QRegularExpressionMatch &m) {
        if (++seen < occurrence)
            return true;
        found = m;
        return false;
    });
    return found;
}


// The pair brackets a function body in one try block, since a C++ exception must not travel
// through SQLite's C frames. The function's context parameter has to be called ctx.
#define GUARD_BEGIN try {
#define GUARD_END                                                                                                    \
    }                                                                                                                \
    catch (const EOracleError &e) {                                                                                  \
        oraError(ctx, e);                                                                                            \
    }

// REGEXP_LIKE(source, pattern [, match_parameter])
void fRegexpLike(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString src = textArg(ctx, a[0]);
    const PatternRef p = pattern(ctx, n, a, 2);
    // One match anywhere is enough; the pattern is not tied to the whole source. A NULL match
    // parameter reads as no flags.
    sqlite3_result_int(ctx, p->re.match(src).hasMatch() ? 1 : 0);
    GUARD_END
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match_parameter [, subexpression]]]])
void fRegexpSubstr(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    for (int i = 0; i < n; ++i)
        if (isNull(a[i]) && i != 4) {
            sqlite3_result_null(ctx);
            return;
        }
    const qint64 position = n > 2 ? countArg(a[2], 1) : 1;
    const qint64 occurrence = n > 3 ? countArg(a[3], 1) : 1;
    const qint64 sub = n > 5 ? countArg(a[5], 0) : 0;
    if (sub > 9)
        throw EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range").arg(sub)));
    const QString src = textArg(ctx, a[0]);
    const PatternRef p = pattern(ctx, n, a, 4);
    // Also covers a pattern that could match the empty place after the last character: with a
    // source of 3 characters, position 4 already gives NULL.
    if (position > src.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QRegularExpressionMatch m = nth(p->re, src, position - 1, occurrence);
    if (!m.hasMatch() || sub > p->re.captureCount()) {
        sqlite3_result_null(ctx);
        return;
    }
    // A group that took no part in the match gives an empty text, which resultText() turns into
    // NULL.
    resultText(ctx, m.captured(int(sub)));
    GUARD_END
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match_parameter [, subexpression]]]]])
void fRegexpInstr(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    for (int i = 0; i < n; ++i)
        if (isNull(a[i]) && i != 5) {
            sqlite3_result_null(ctx);
            return;
        }
    const qint64 position = n > 2 ? countArg(a[2], 1) : 1;
    const qint64 occurrence = n > 3 ? countArg(a[3], 1) : 1;
    // Any value but 0 asks for the place after the match.
    const qint64 after = n > 4 ? countArg(a[4], 0) : 0;
    const qint64 sub = n > 6 ? countArg(a[6], 0) : 0;
    if (sub > 9)
        throw EOracleError(1428, EOracleError::format(1428, QStringLiteral("argument '%1' is out of range").arg(sub)));
    const QString src = textArg(ctx, a[0]);
    const PatternRef p = pattern(ctx, n, a, 5);
    if (position > src.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QRegularExpressionMatch m = nth(p->re, src, position - 1, occurrence);
    // A group that exists but took no part has a start of -1, which counts as not found.
    if (!m.hasMatch() || sub > p->re.captureCount() || m.capturedStart(int(sub)) < 0) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // Back to counting from 1. For bc in abcd the match runs from index 1 to 3, so the result is
    // 2, or 4 when the place after it is asked for.
    sqlite3_result_int64(ctx, (after ? m.capturedEnd(int(sub)) : m.capturedStart(int(sub))) + 1);
    GUARD_END
}

// The replacement text of a match: \1 .. \9 are its groups, \\ a backslash.
QString replacement(const QString &with, const QRegularExpressionMatch &m) {
    // The usual case has nothing to expand, and this spares the walk for each match.
    if (!with.contains(QLatin1Char('\\')))
        return with;
    QString out;
    for (qsizetype i = 0; i < with.size(); ++i) {
        if (with[i] == QLatin1Char('\\') && i + 1 < with.size()) {
            const QChar d = with[i + 1];
            if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) {
                // A number with no such group, or a group that took no part, adds nothing.
                out += m.captured(d.digitValue());
                ++i;
                continue;
            }
            if (d == QLatin1Char('\\')) {
                out += d;
                ++i;
                continue;
            }
        }
        // A backslash before any other character, or at the very end, is kept as it is.
        out += with[i];
    }
    return out;
}

// REGEXP_REPLACE(source, pattern [, replace_string [, position [, occurrence [, match_parameter]]]])
void fRegexpReplace(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNull(a[1])) {  // no pattern matches nothing
        // Returns the value itself and not its text, so a number or date source keeps its type.
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    if ((n > 3 && isNull(a[3])) || (n > 4 && isNull(a[4]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 position = n > 3 ? countArg(a[3], 1) : 1;
    // Unlike the other functions, 0 is allowed and is the default; it means every match.
    const qint64 occurrence = n > 4 ? countArg(a[4], 0) : 0;
    const QString src = textArg(ctx, a[0]);
    // A missing or NULL replacement is an empty text, so the matches are deleted.
    const QString with = n > 2 ? textArg(ctx, a[2]) : QString();
    const PatternRef p = pattern(ctx, n, a, 5);
    if (position > src.size()) {
        resultText(ctx, src);
        return;
    }
    // The part before the position is copied untouched. done marks how far the source has been
    // copied.
    QString out = src.left(position - 1);
    qsizetype done = position - 1;
    qint64 seen = 0;
    matches(p->re, src, position - 1, [&](const QRegularExpressionMatch &m) {
        ++seen;
        if (occurrence && seen < occurrence)
            return true;
        // Copies the gap since the last replaced match. Skipped matches do not move done, so their
        // text is part of this gap: replacing occurrence 2 of a digit in a1b2 with # copies a1b
        // and adds #. Empty matches work too: x* replaced by - turns abc into -a-b-c-.
        out += QStringView(src).mid(done, m.capturedStart() - done);
        out += replacement(with, m);
        done = m.capturedEnd();
        // Goes on only when all matches are wanted; a given occurrence ends the search after its
        // one replacement.
        return occurrence == 0;
    });
    out += QStringView(src).mid(done);
    resultText(ctx, out);
    GUARD_END
}

// REGEXP_COUNT(source, pattern [, position [, match_parameter]])
void fRegexpCount(sqlite3_context *ctx, int n, sqlite3_value **a) {
    GUARD_BEGIN
    for (int i = 0; i < n; ++i)
        if (isNull(a[i]) && i != 3) {
            sqlite3_result_null(ctx);
            return;
        }
    const qint64 position = n > 2 ? countArg(a[2], 1) : 1;
    const QString src = textArg(ctx, a[0]);
    const PatternRef p = pattern(ctx, n, a, 3);
    qint64 count = 0;
    // A position past the end counts as no matches, so the result is 0 and not NULL.
    if (position <= src.size())
        matches(p->re, src, position - 1, [&](const QRegularExpressionMatch &) {
            ++count;
            return true;
        });
    sqlite3_result_int64(ctx, count);
    GUARD_END
}

} // namespace

// The session is handed over as a bare pointer with no destructor, so it must outlive the
// functions on this connection.
void registerRegexpFunctions(sqlite3 *db, LocalSession *c) {
    const struct {
        const char *name;
        // SQLite picks a function by name and number of arguments, so each permitted count is
        // registered separately. The functions may therefore read the first two arguments
        // unchecked and compare n for the others.
        int least, most;
        void (*f)(sqlite3_context *, int, sqlite3_value **);
    } fns[] = {
        {"regexp_like", 2, 3, fRegexpLike},       {"regexp_substr", 2, 6, fRegexpSubstr},
        {"regexp_instr", 2, 7, fRegexpInstr},     {"regexp_replace", 2, 6, fRegexpReplace},
        {"regexp_count", 2, 4, fRegexpCount},
    };
    // deterministic as TO_CHAR is: a CHECK constraint may call them
    for (const auto &f : fns)
        for (int n = f.least; n <= f.most; ++n)
            sqlite3_create_function_v2(db, f.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, c, f.f, nullptr, nullptr, nullptr);
}

} // namespace vesk::db::local
