#include "db/local/rewriter.h"

#include "db/types.h"

#include <algorithm>

namespace vesk::db::local {

const QSet<QString> &dictionaryViews() {
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *base : {"USERS", "TABLES", "TAB_COLUMNS", "COL_COMMENTS", "TAB_COMMENTS", "OBJECTS",
                                 "SOURCE", "ERRORS", "CONSTRAINTS", "CONS_COLUMNS", "INDEXES", "IND_COLUMNS",
                                 "TRIGGERS", "SEQUENCES", "VIEWS", "DB_LINKS", "TAB_PRIVS", "ROLE_PRIVS",
                                 "SYS_PRIVS", "JOBS", "SCHEDULER_JOBS", "SYNONYMS"})
            for (const char *prefix : {"ALL_", "USER_", "DBA_"})
                s.insert(QLatin1String(prefix) + QLatin1String(base));
        for (const char *v : {"V$VERSION", "V$PARAMETER", "V$SESSION", "V$DB_PIPES", "V$INSTANCE", "V$DATABASE",
                              "V$MYSTAT", "V$STATNAME", "V$SESSTAT", "V$LOCK", "V$LOCKED_OBJECT", "V$ROLLNAME",
                              "DBA_ROLLBACK_SEGS", "DBA_ROLES", "SESSION_PRIVS", "SESSION_ROLES", "DBA_DATA_FILES",
                              "DBA_FREE_SPACE", "DBA_SEGMENTS", "USER_SEGMENTS", "DBA_TABLESPACES", "DICTIONARY",
                              "OBJ$", "ERROR$", "USER$"})
            s.insert(QLatin1String(v));
        s.insert(QStringLiteral("GV$SESSION"));
        return s;
    }();
    return names;
}

int Rewritten::originalOffset(int offsetInSql) const {
    auto it = std::upper_bound(map.begin(), map.end(), std::make_pair(offsetInSql, INT_MAX));
    if (it == map.begin())
        return 0;
    --it;
    return it->second;
}

int matchParen(const std::vector<Token> &t, int open) {
    int depth = 0;
    for (int i = open; i < int(t.size()); ++i) {
        if (t[size_t(i)].op("("))
            ++depth;
        else if (t[size_t(i)].op(")") && --depth == 0)
            return i;
    }
    return -1;
}

namespace {

struct Edit {
    QString before, out, after;
};

struct Rewriter {
    const std::vector<Token> &t;
    const RewriteEnv &env;
    std::vector<Edit> e;
    std::vector<int> s;  // indices of significant tokens
    Rewritten r;

    Rewriter(const std::vector<Token> &tokens, const RewriteEnv &en) : t(tokens), env(en) {
        e.resize(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            e[i].out = t[i].text;
            if (!t[i].blank())
                s.push_back(int(i));
        }
    }

    const Token &at(int k) const {
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < int(s.size()) ? t[size_t(s[size_t(k)])] : none;
    }
    Edit &ed(int k) { return e[size_t(s[size_t(k)])]; }
    void drop(int from, int to) {  // significant range, inclusive, with the blanks between
        for (int i = s[size_t(from)]; i <= s[size_t(to)]; ++i)
            e[size_t(i)].out.clear();
    }
    int match(int k) const {  // matching ")" for "(" at k, in significant indices
        int depth = 0;
        for (int j = k; j < int(s.size()); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        }
        return int(s.size()) - 1;
    }
    int matchBack(int k) const {
        int depth = 0;
        for (int j = k; j >= 0; --j) {
            if (at(j).op(")"))
                ++depth;
            else if (at(j).op("(") && --depth == 0)
                return j;
        }
        return 0;
    }
    static bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }

    [[noreturn]] void unsupported(int k, const QString &what) {
        int line, col;
        QString text;
        for (auto &x : t)
            text += x.text;
        lineAndColumn(text, at(k).pos, line, col);
        throw EOracleError(3001, EOracleError::format(3001,
            QStringLiteral("unimplemented feature: %1 is not supported by the local database").arg(what)), line, col);
    }

    void run() {
        names();
        concat();
        rownum();
        forUpdate();
        selectList();
        finish();
    }

    void names() {
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            bool afterDot = at(k - 1).op(".");
            if (x.is(Token::String) && x.text == QLatin1String("''")) {
                ed(k).out = QStringLiteral("NULL");
            } else if (x.is(Token::Bind)) {
                QString n = x.text.mid(1).toUpper();
                ed(k).out = QLatin1Char(':') + n;
                if (!r.binds.contains(n))
                    r.binds << n;
            } else if (x.is(Token::Ident) && !afterDot) {
                QString u = x.upper();
                bool dotNext = at(k + 1).op(".");
                bool call = at(k + 1).op("(");
                if (dotNext && (u == QLatin1String("SYS") || u == QLatin1String("PUBLIC")) &&
                    dictionaryViews().contains(at(k + 2).upper())) {
                    drop(k, k + 1);
                    continue;
                }
                if (dotNext && at(k + 2).is(Token::Ident)) {
                    // owner.seq.NEXTVAL / seq.NEXTVAL
                    QString owner = env.user, seq = u;
                    int last = k + 2;
                    if (at(k + 3).op(".") && at(k + 4).is(Token::Ident)) {
                        owner = u;
                        seq = at(k + 2).upper();
                        last = k + 4;
                    }
                    QString what = at(last).upper();
                    if (what == QLatin1String("NEXTVAL") || what == QLatin1String("CURRVAL")) {
                        ed(k).out = QStringLiteral("ora_%1('%2','%3')").arg(what.toLower(), owner, seq);
                        drop(k + 1, last);
                        k = last;
                        continue;
                    }
                    // pkg.function / owner.pkg.function
                    if (env.function) {
                        QString qual = u + QLatin1Char('.') + at(k + 2).upper();
                        int end = k + 2;
                        if (env.isSchema && env.isSchema(u) && at(k + 3).op(".") && at(k + 4).is(Token::Ident)) {
                            qual = at(k + 2).upper() + QLatin1Char('.') + at(k + 4).upper();
                            end = k + 4;
                        }
                        QString fn = env.function(qual);
                        if (fn.isEmpty() && env.isSchema && env.isSchema(u) && end == k + 2)
                            fn = env.function(at(k + 2).upper());
                        if (!fn.isEmpty()) {
                            ed(k).out = fn;
                            drop(k + 1, end);
                            if (!at(end + 1).op("("))
                                ed(k).out += QStringLiteral("()");
                            k = end;
                            continue;
                        }
                    }
                    if (env.isSchema && env.isSchema(u)) {
                        if (u == env.user.toUpper())
                            ed(k).out = QStringLiteral("main");
                        else
                            r.schemas.insert(u);
                        ed(k + 2).out = at(k + 2).text;
                        if (dictionaryViews().contains(at(k + 2).upper()))
                            drop(k, k + 1);
                        k += 2;
                        continue;
                    }
                    continue;
                }
                if (dotNext)
                    continue;
                if (u == QLatin1String("SYSDATE") || u == QLatin1String("SYSTIMESTAMP") ||
                    u == QLatin1String("CURRENT_DATE")) {
                    if (!call)
                        ed(k).out = QStringLiteral("ora_sysdate()");
                } else if (u == QLatin1String("USER") && !call) {
                    ed(k).out = QStringLiteral("ora_user()");
                } else if (u == QLatin1String("UID") && !call) {
                    ed(k).out = QStringLiteral("ora_uid()");
                } else if (u == QLatin1String("MINUS")) {
                    ed(k).out = QStringLiteral("EXCEPT");
                } else if (u == QLatin1String("UNIQUE") && at(k - 1).word("SELECT")) {
                    ed(k).out = QStringLiteral("DISTINCT");
                } else if (dictionaryViews().contains(u)) {
                    r.dictionary.insert(u);
                } else if (env.function && !at(k - 1).word("AS")) {
                    QString fn = env.function(u);
                    if (!fn.isEmpty()) {
                        ed(k).out = fn;
                        if (!call && !isName(at(k - 1)))
                            ed(k).out += QStringLiteral("()");
                    }
                }
            }
        }
    }

    // Operand bounds of a || chain (significant indices).
    int primaryStart(int k) const {
        if (at(k).op(")")) {
            int o = matchBack(k);
            k = o;
            if (at(k - 1).is(Token::Ident))
                --k;
            else
                return k;
        }
        while (isName(at(k)) && at(k - 1).op(".") && isName(at(k - 2)))
            k -= 2;
        return k;
    }
    int primaryEnd(int k) const {
        if (at(k).op("(") || at(k).op("-") || at(k).op("+")) {
            if (!at(k).op("("))
                ++k;
            else
                return match(k);
        }
        while (isName(at(k)) && at(k + 1).op(".") && isName(at(k + 2)))
            k += 2;
        if (at(k).is(Token::Ident) && at(k + 1).op("("))
            return match(k + 1);
        return k;
    }

    void concat() {
        int lastEnd = -1;
        int chainStart = -1;
        for (int k = 0; k < int(s.size()); ++k) {
            if (!at(k).op("||"))
                continue;
            int ls = primaryStart(k - 1);
            int re = primaryEnd(k + 1);
            if (lastEnd != k - 1 || chainStart < 0) {
                chainStart = ls;
                ed(ls).before += QStringLiteral("ora_cat(");
            } else {
                // extend: move the closing bracket
                ed(lastEnd).after.chop(1);
            }
            ed(k).out = QStringLiteral(",");
            ed(re).after += QLatin1Char(')');
            lastEnd = re;
        }
    }

    // "rownum = 1", "rownum <= n", "rownum < n" in a WHERE clause become LIMIT.
    void rownum() {
        for (int k = 0; k < int(s.size()); ++k) {
            if (!at(k).word("ROWNUM") || at(k - 1).op("."))
                continue;
            const Token &o = at(k + 1);
            const Token &n = at(k + 2);
            bool filter = n.is(Token::Number) && (o.op("=") || o.op("<=") || o.op("<"));
            // is it inside a WHERE (not the select list)?
            int depth = 0, j = k - 1;
            bool inWhere = false;
            for (; j >= 0; --j) {
                if (at(j).op(")"))
                    ++depth;
                else if (at(j).op("(")) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0 && (at(j).word("WHERE") || at(j).word("AND"))) {
                    inWhere = true;
                    break;
                } else if (depth == 0 && (at(j).word("SELECT") || at(j).word("OR")))
                    break;
            }
            if (!inWhere) {
                if (at(j).word("OR") || filter)
                    unsupported(k, QStringLiteral("ROWNUM in this condition"));
                ed(k).out = QStringLiteral("row_number() over ()");
                continue;
            }
            if (!filter)
                unsupported(k, QStringLiteral("ROWNUM in this condition"));
            qlonglong limit = n.text.toLongLong() - (o.op("<") ? 1 : 0);
            if (o.op("=") && n.text.toLongLong() != 1)
                limit = 0;
            int from = k, to = k + 2;
            if (at(k - 1).word("AND"))
                from = k - 1;
            else if (at(k + 3).word("AND"))
                to = k + 3;
            else if (at(k - 1).word("WHERE"))
                from = k - 1;
            drop(from, to);
            // end of this query level
            int d = 0, end = k + 3;
            for (; end < int(s.size()); ++end) {
                if (at(end).op("("))
                    ++d;
                else if (at(end).op(")")) {
                    if (d == 0)
                        break;
                    --d;
                } else if (d == 0 && (at(end).word("FOR") && at(end + 1).word("UPDATE")))
                    break;
            }
            QString lim = QStringLiteral(" LIMIT %1").arg(std::max<qlonglong>(limit, 0));
            if (end < int(s.size()))
                ed(end).before = lim + QLatin1Char(' ') + ed(end).before;
            else
                ed(int(s.size()) - 1).after += lim;
        }
    }

    void forUpdate() {
        for (int k = 0; k + 1 < int(s.size()); ++k)
            if (at(k).word("FOR") && at(k + 1).word("UPDATE")) {
                int end = k + 2;
                while (end < int(s.size()) && !at(end).op(")") && !at(end).op(";"))
                    ++end;
                drop(k, end - 1);
                r.forUpdate = true;
                return;
            }
    }

    static bool dateExpr(const std::vector<const Token *> &item) {
        if (item.empty())
            return false;
        QString u = item[0]->upper();
        if (u == QLatin1String("SYSDATE") || u == QLatin1String("TO_DATE") || u == QLatin1String("ADD_MONTHS") ||
            u == QLatin1String("LAST_DAY") || u == QLatin1String("NEXT_DAY") || u == QLatin1String("CURRENT_DATE"))
            return true;
        if (u == QLatin1String("TRUNC") && item.size() > 2) {
            QString a = item[2]->upper();
            return a == QLatin1String("SYSDATE") || a == QLatin1String("TO_DATE") || a == QLatin1String("ADD_MONTHS");
        }
        return false;
    }

    // Oracle names result columns in upper case and an unnamed expression by its
    // text without blanks; SQLite needs the names spelt out.
    void selectList() {
        int k = 0;
        if (at(0).op("("))
            ++k;
        if (!at(k).word("SELECT"))
            return;
        ++k;
        if (at(k).word("DISTINCT") || at(k).word("ALL") || at(k).word("UNIQUE"))
            ++k;
        while (k < int(s.size())) {
            int start = k, depth = 0;
            for (; k < int(s.size()); ++k) {
                if (at(k).op("("))
                    ++depth;
                else if (at(k).op(")"))
                    --depth;
                else if (depth == 0 && (at(k).op(",") || at(k).word("FROM")))
                    break;
                if (depth < 0)
                    break;
            }
            int end = k - 1;
            if (end >= start)
                item(start, end);
            if (k >= int(s.size()) || !at(k).op(","))
                break;
            ++k;
        }
    }

    void item(int start, int end) {
        std::vector<const Token *> toks;
        for (int j = start; j <= end; ++j)
            toks.push_back(&at(j));
        const Token &last = at(end);
        bool hasAlias = false;
        QString name;
        if (end > start && isName(last)) {
            const Token &prev = at(end - 1);
            if (prev.word("AS") || (!prev.op(".") && (isName(prev) || prev.op(")") || prev.is(Token::String) ||
                                                       prev.is(Token::Number) || prev.is(Token::Bind)))) {
                hasAlias = true;
                name = last.name();
                if (last.is(Token::Quoted))
                    r.quotedAliases.insert(name);
                else
                    ed(end).out = QLatin1Char('"') + name + QLatin1Char('"');
                toks.pop_back();
                if (prev.word("AS"))
                    toks.pop_back();
            }
        }
        bool plainColumn = true;
        for (int j = start; j <= end; ++j)
            if (ed(j).out != at(j).text && !(hasAlias && j == end))
                plainColumn = false;
        for (size_t j = 0; j < toks.size(); ++j)
            if (!(j % 2 == 0 ? (isName(*toks[j]) || (j + 1 == toks.size() && toks[j]->op("*"))) : toks[j]->op(".")))
                plainColumn = false;
        if (!hasAlias && !plainColumn) {
            for (int j = start; j <= end; ++j)
                if (!at(j).blank())
                    name += at(j).is(Token::Quoted) ? at(j).name() : at(j).upper();
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            ed(end).after += QStringLiteral(" AS \"%1\"").arg(name);
            r.quotedAliases.insert(name);
        } else if (!hasAlias && toks.size() == 1 && toks[0]->word("ROWID")) {
            name = QStringLiteral("ROWID");
        }
        if (dateExpr(toks))
            r.dateColumns.insert(name);
    }

    void finish() {
        for (size_t i = 0; i < t.size(); ++i) {
            const Edit &x = e[i];
            if (x.before.isEmpty() && x.out.isEmpty() && x.after.isEmpty())
                continue;
            r.map.push_back({int(r.sql.size()), t[i].pos});
            r.sql += x.before;
            r.sql += x.out;
            r.sql += x.after;
        }
    }
};

} // namespace

Rewritten rewriteSql(const std::vector<Token> &tokens, const RewriteEnv &env) {
    Rewriter w(tokens, env);
    w.run();
    return std::move(w.r);
}

} // namespace vesk::db::local
