/*
 * Turns the tokens of one Oracle statement into text SQLite can run, or throws an error with
 * Oracle's number where it must not run. rewriteSql() first expands some forms into plain tokens,
 * then Rewriter keeps one Edit per token and each step of run() changes edits, never tokens. A
 * step thus reads the original words through at() and sees earlier work through ed(). finish()
 * joins the edits and notes where each piece came from, so that originalOffset() can lead a
 * position back. viewQueryTokens() stands apart and writes out DUAL in a view's query.
 */
#include "db/local/rewriter.h"

#include "db/local/clauses.h"
#include "db/local/expressions.h"
#include "db/local/quantified.h"
#include "db/local/typing.h"
#include "db/local/unserved.h"
#include "db/types.h"

#include <algorithm>

namespace vesk::db::local {

// Names are stored in upper case, so a lookup must be made in upper case too. The set is filled
// once, on first use, from every prefix joined to every base name (ALL_TABLES, USER_TABLES,
// DBA_TABLES) plus the names that follow no such pattern.
const QSet<QString> &dictionaryViews() {
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *base : {"USERS", "TABLES", "TAB_COLUMNS", "COL_COMMENTS", "TAB_COMMENTS", "OBJECTS",
                                 "SOURCE", "ERRORS", "CONSTRAINTS", "CONS_COLUMNS", "INDEXES", "IND_COLUMNS",
                                 "TRIGGERS", "SEQUENCES", "VIEWS", "DB_LINKS", "TAB_PRIVS", "ROLE_PRIVS",
                                 "SYS_PRIVS", "JOBS", "SCHEDULER_JOBS", "SCHEDULER_RUNNING_JOBS", "SCHEDULER_JOB_RUN_DETAILS", "SYNONYMS", "ARGUMENTS", "MVIEWS", "SEGMENTS"})
            for (const char *prefix : {"ALL_", "USER_", "DBA_"})
                s.insert(QLatin1String(prefix) + QLatin1String(base));
        for (const char *v : {"V$VERSION", "V$PARAMETER", "V$SESSION", "V$DB_PIPES", "V$INSTANCE", "V$DATABASE",
                              "V$MYSTAT", "V$STATNAME", "V$SESSTAT", "V$LOCK", "V$LOCKED_OBJECT", "V$ROLLNAME",
                              "DBA_ROLLBACK_SEGS", "DBA_ROLES", "SESSION_PRIVS", "SESSION_ROLES", "DBA_DATA_FILES",
                              "DBA_FREE_SPACE", "DBA_TABLESPACES", "DICTIONARY", "ALL_DIRECTORIES", "DBA_DIRECTORIES", "DBA_JOBS_RUNNING", "V$SESS_IO", "V$ROLLSTAT",
                              "OBJ$", "ERROR$", "USER$"})
            s.insert(QLatin1String(v));
        return s;
    }();
    return names;
}

int Rewritten::originalOffset(int offsetInSql) const {
    // Finds the last piece that starts at or before the offset: INT_MAX makes an entry with an
    // equal start count as not greater. With the map (0,0), (7,10), (20,12) the offset 9 gives 10.
    // The answer is the start of the original token, not the exact character in it. An offset
    // before the first piece, or an empty map, gives 0.
    auto it = std::upper_bound(map.begin(), map.end(), std::make_pair(offsetInSql, INT_MAX));
    if (it == map.begin())
        return 0;
    --it;
    return it->second;
}

// Words SQLite reserves that Oracle's SQL gives no role: in an Oracle
// statement each is a name.
bool sqliteOnlyKeyword(const QString &upper) {
    // The caller must pass upper case.
    static const QSet<QString> words{QStringLiteral("LIMIT"),   QStringLiteral("TRANSACTION"), QStringLiteral("DEFERRABLE"),
                                     QStringLiteral("INDEXED"), QStringLiteral("ISNULL"),      QStringLiteral("NOTNULL"),
                                     QStringLiteral("NOTHING"), QStringLiteral("GLOB"),        QStringLiteral("REGEXP"),
                                     QStringLiteral("AUTOINCREMENT")};
    return words.contains(upper);
}

namespace {

// Oracle's reserved words: never the name of a function.
bool reservedWord(const QString &upper) {
    // Asked by names() before it looks a word up as a function, so that "IN (" or "VALUES (" is
    // never offered to the environment's functions. Upper case is expected.
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *k : {"ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY",
                              "CHAR", "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE",
                              "CURRENT", "DATE", "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE",
                              "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING",
                              "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER",
                              "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS",
                              "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER",
                              "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC",
                              "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT",
                              "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL", "SYNONYM",
                              "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER",
                              "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"})
            w.insert(QLatin1String(k));
        return w;
    }();
    return words.contains(upper);
}

// What is written for one token: the three parts are joined in this order. Steps that replace a
// token set `out`; steps that add around it use `before` and `after`, which survive when `out` is
// cleared.
struct Edit {
    QString before, out, after;
};

// Two ways of counting are used here. k and j mostly count significant tokens and go through at()
// and ed(); i counts all tokens, blanks included, and indexes t and e directly. s translates the
// first into the second, and mixing them edits the wrong token.
struct Rewriter {
    const std::vector<Token> &t;
    const RewriteEnv &env;
    struct Wrap {
        int first, last;  // significant tokens
        QString open, close;
        int rank;  // of equal ranges the lower is outside
    };
    std::vector<Wrap> wraps;
    // A stored function named without brackets (f, owner.f), as written -> its call
    QHash<QString, QString> bareCalls;
    TypedEdits typed;
    std::vector<Operation> operations;  // of the statement (expressions.h)
    std::vector<Edit> e;
    // Keep s, sig and bounds in this order: members are initialised as declared, and each of the
    // three is built from the one before it.
    std::vector<int> s;            // indices of significant tokens
    std::vector<const Token *> sig;  // the significant tokens
    ExpressionBounds bounds;
    Rewritten r;

    static std::vector<int> significantIndices(const std::vector<Token> &tokens) {
        std::vector<int> s;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (!tokens[i].blank())
                s.push_back(int(i));
        return s;
    }
    // The pointers lead into the caller's token vector, which must therefore outlive the Rewriter
    // and must not be resized meanwhile.
    static std::vector<const Token *> tokensAt(const std::vector<Token> &tokens, const std::vector<int> &s) {
        std::vector<const Token *> sig;
        sig.reserve(s.size());
        for (int i : s)
            sig.push_back(&tokens[size_t(i)]);
        return sig;
    }

    Rewriter(const std::vector<Token> &tokens, const RewriteEnv &en)
        : t(tokens), env(en), s(significantIndices(tokens)), sig(tokensAt(tokens, s)), bounds(sig) {
        // Each token starts as its own text, blanks too. A later test of ed(k).out against
        // at(k).text therefore means "no step has changed this token yet".
        e.resize(t.size());
        for (size_t i = 0; i < t.size(); ++i)
            e[i].out = t[i].text;
    }

    const Token &at(int k) const {
        // An index outside the statement gives a blank token that matches no word or operator, so
        // the steps can look several tokens back or ahead without checking bounds. ed() has no
        // such guard and needs an index that exists.
        static const Token none{Token::Space, 0, QString()};
        return k >= 0 && k < int(s.size()) ? t[size_t(s[size_t(k)])] : none;
    }
    Edit &ed(int k) { return e[size_t(s[size_t(k)])]; }
    void drop(int from, int to) {  // significant range, inclusive, with the blanks between
        // Only `out` is cleared. Text already put before or after a dropped token is still
        // written; wipe() is the one that removes everything.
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
        // An unclosed bracket is taken to reach the last token, so callers always get an index
        // they can use.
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
    // The name at k is a table: it follows INTO or TABLE (a "(" after it opens
    // its columns), or FROM, UPDATE or JOIN without a call (a table function).
    bool tableAt(int k, bool call) const {
        const Token &p = at(k - 1);
        return p.word("INTO") || p.word("TABLE") ||
               (!call && (p.word("FROM") || p.word("UPDATE") || p.word("JOIN")));
    }

    // Named notation in a call of a stored function, f(a => 1, 2): the names by
    // argument ("|A," - empty for a positional one) to add to the function's
    // name, empty when every argument is positional. `strip` drops "a =>".
    QString namedArgs(int open, bool strip) {
        // The order of the names is part of the key, as a function may be chosen by them. Brackets
        // are counted so that only this call's own commas and names are seen: in f(a => g(b => 1),
        // 2) the result is "|A,".
        const int close = match(open);
        QStringList names{QString()};
        bool any = false;
        for (int j = open + 1, depth = 0; j < close; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && at(j).op(","))
                names << QString();
            else if (depth == 0 && isName(at(j)) && at(j + 1).op("=>") && (j == open + 1 || at(j - 1).op(","))) {
                names.last() = at(j).name();
                any = true;
                // names() calls this twice: first without `strip` to build the key for the lookup,
                // then with it once a function was found. If none is found the "=>" is still in
                // place.
                if (strip)
                    drop(j, j + 1);
            }
        }
        return any ? QLatin1Char('|') + names.join(QLatin1Char(',')) : QString();
    }

    [[noreturn]] void failAt(int k, int code, const QString &text) {
        // The line and column are worked out over the text of all tokens, joined again here
        // because only a failure needs it. An index past the end stands at position 0, the start
        // of the statement.
        int line, col;
        QString all;
        for (auto &x : t)
            all += x.text;
        lineAndColumn(all, at(k).pos, line, col);
        throw EOracleError(code, EOracleError::format(code, text), line, col);
    }
    // NEXTVAL where Oracle allows no sequence: a query with DISTINCT, GROUP BY,
    // ORDER BY or a set operation (ORA-02287).
    void refuseNextvalHere(int k) {
        // The whole statement is searched, not just the query around k, so one ORDER BY anywhere
        // refuses the sequence. DISTINCT counts only right after SELECT: COUNT(DISTINCT x) is
        // allowed. The error points at the sequence, not at the word that forbids it.
        for (int j = 0; j < int(s.size()); ++j) {
            const Token &x = at(j);
            if ((x.word("DISTINCT") && at(j - 1).word("SELECT")) || x.word("UNION") || x.word("INTERSECT") ||
                x.word("MINUS") || ((x.word("GROUP") || x.word("ORDER")) && at(j + 1).word("BY")))
                failAt(k, 2287, QStringLiteral("sequence number not allowed here"));
        }
    }
    QSet<QString> nextvals;  // the sequences whose NEXTVAL the statement has named

    [[noreturn]] void unsupported(int k, const QString &what) {
        failAt(k, 3001, unservedMessage(what));
    }

    // Names Oracle leaves free that SQLite keeps as its own words: quoted.
    void sqliteKeywordNames() {
        for (int k = 0; k < int(s.size()); ++k) {
            if (!at(k).is(Token::Ident) || !sqliteOnlyKeyword(at(k).upper()))
                continue;
            // DEFERRABLE of a constraint follows its key, its columns or NOT
            const Token &p = at(k - 1);
            // As a keyword DEFERRABLE must stay bare. Only after words and signs where a value or
            // column name is expected, as in "SELECT deferrable" or "a.deferrable", is it a name.
            if (at(k).word("DEFERRABLE") && !(p.word("SELECT") || p.word("DISTINCT") || p.word("WHERE") || p.word("AND") ||
                                              p.word("OR") || p.word("BY") || p.word("SET") || p.op(",") || p.op(".") ||
                                              p.op("(") || p.op("=") || p.op("||")))
                continue;
            // Upper case inside the quotes matches how Oracle reads an unquoted name. The changed
            // text also tells later steps that this token is done.
            ed(k).out = QLatin1Char('"') + at(k).upper() + QLatin1Char('"');
        }
    }

    // DELETE FROM t x, UPDATE t x SET x.c = ...: SQLite takes the alias after
    // AS, and a column to set without its qualifier.
    void dmlAlias() {
        const bool update = at(0).word("UPDATE");
        if (!at(0).word("DELETE") && !update)
            return;
        if (update) {
            int depth = 0;
            bool itemStart = false;
            for (int j = 1; j < int(s.size()); ++j) {
                const Token &x = at(j);
                // Only a qualifier right after SET or after a comma between assignments is
                // dropped: "SET x.a = 1, x.b = 2" becomes "SET a = 1, b = 2". Commas and names
                // inside brackets are left alone by the depth test.
                if (depth == 0 && itemStart && isName(x) && at(j + 1).op(".") && isName(at(j + 2)) && at(j + 3).op("="))
                    drop(j, j + 1);
                itemStart = false;
                if (x.op("("))
                    ++depth;
                else if (x.op(")"))
                    --depth;
                else if (depth == 0 && (x.word("SET") || x.op(",")))
                    itemStart = true;
                else if (depth == 0 && (x.word("WHERE") || x.word("RETURNING") || x.word("RETURN")))
                    break;
            }
        }
        // FROM is optional in Oracle's DELETE, and UPDATE has none, so the table name starts at 2
        // or at 1.
        int k = at(1).word("FROM") ? 2 : 1;
        if (!isName(at(k)))
            return;
        while (at(k + 1).op(".") && isName(at(k + 2)))
            k += 2;
        const Token &alias = at(k + 1);
        // A word after the table is its alias unless it opens the next part of the statement; LOG
        // is the start of LOG ERRORS.
        if (alias.is(Token::Ident) && !alias.word("WHERE") && !alias.word("RETURNING") && !alias.word("RETURN") &&
            !alias.word("LOG") && !alias.word("AS") && !alias.word("SET"))
            ed(k + 1).before = QStringLiteral("AS ") + ed(k + 1).before;
    }

    void run() {
        // The order matters. refuse() and names() come before refuseSqliteNames(), which takes a
        // changed token for a stored function already resolved. conversions() leaves the analysed
        // operations for operators(), and both collect wraps that applyWraps() writes in one go.
        // outerJoins() moves finished text, so edits inside FROM and WHERE must be made before it,
        // and finish() reads what all steps left.
        dmlAlias();
        sqliteKeywordNames();
        refuse();
        names();
        refuseSqliteNames();
        forms();
        setOperatorTypes();
        conversions();
        operators();
        applyWraps();
        clauses();
        rownum();
        forUpdate();
        outerJoins();
        selectList();
        refuseQueriesWithoutFrom();
        finish();
    }

    // Oracle syntax the local database cannot serve: a clear error, never a wrong answer.
    void refuse() {
        const Token &first = at(0);
        // Conditions and select lists are checked in queries and data changes only; in other
        // statements words such as ON and IS can have different roles. A leading "(" opens a
        // bracketed query.
        const bool dml = first.word("SELECT") || first.word("WITH") || first.word("INSERT") || first.word("UPDATE") ||
                         first.word("DELETE") || first.op("(");
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            if ((x.word("CONNECT") && at(k + 1).word("BY")) || (x.word("START") && at(k + 1).word("WITH")))
                unsupported(k, unservedWhat("CONNECT BY"));
            if ((x.word("PIVOT") || x.word("UNPIVOT")) && at(k + 1).op("("))
                unsupported(k, unservedWhat(x.word("PIVOT") ? "PIVOT" : "UNPIVOT"));
            // The comparison in front tells "= ANY (...)" from other uses, such as UNION ALL
            // followed by a bracketed query. An empty bracket or a leading comma is a plain syntax
            // error and is told as such first.
            if ((x.word("ANY") || x.word("SOME") || x.word("ALL")) && at(k + 1).op("(") && comparison(at(k - 1))) {
                if (at(k + 2).op(")") || at(k + 2).op(","))
                    failAt(k + 2, 936, QStringLiteral("missing expression"));
                unsupported(k, unservedWhat("ANY"));  // a form quantified.h does not write out
            }
            if (x.word("INTERVAL") && at(k + 1).is(Token::String))
                unsupported(k, unservedWhat("INTERVAL"));
            // The words alone may be column names, so their neighbours decide: FETCH needs FIRST
            // or NEXT after it, and OFFSET needs ROW or ROWS after its count.
            if ((x.word("FETCH") && (at(k + 1).word("FIRST") || at(k + 1).word("NEXT"))) ||
                (x.word("OFFSET") && (at(k + 2).word("ROWS") || at(k + 2).word("ROW"))))
                unsupported(k, unservedWhat("ROW LIMIT"));
            // KEEP counts only between an aggregate's ")" and a "(", so a column called keep is
            // not refused.
            if ((x.word("WITHIN") && at(k + 1).word("GROUP") && at(k + 2).op("(")) ||
                (x.word("KEEP") && at(k + 1).op("(") && at(k - 1).op(")")))
                unsupported(k, unservedWhat("WITHIN GROUP"));
            if (((x.word("ROLLUP") || x.word("CUBE")) && at(k + 1).op("(")) || (x.word("GROUPING") && at(k + 1).word("SETS")))
                unsupported(k, unservedWhat("ROLLUP"));
            if ((x.word("CROSS") || x.word("OUTER")) && at(k + 1).word("APPLY"))
                unsupported(k, unservedWhat("APPLY"));
            if (k == 1 && at(0).word("INSERT") && (x.word("ALL") || x.word("FIRST")))
                unsupported(k, unservedWhat("MULTITABLE INSERT"));
            if (x.is(Token::String) && !x.text.startsWith(QLatin1Char('\'')))
                ed(k).out = x.text.mid(1);  // N'text': the national character set is the database's
            if (x.word("DEFAULT") && (at(k - 1).op("(") || at(k - 1).op(",") || at(k - 1).op("=")) &&
                (at(0).word("INSERT") || at(0).word("UPDATE")))
                unsupported(k, unservedWhat("DEFAULT"));
            refuseSqliteSyntax(k, dml);
            refuseUnservedFunction(k);
            // A name on each side makes this a database link. The error is the same for every link
            // name, since no lookup is made.
            if (x.op("@") && isName(at(k - 1)) && isName(at(k + 1))) {
                int line, col;
                QString text;
                for (auto &y : t)
                    text += y.text;
                lineAndColumn(text, x.pos, line, col);
                throw EOracleError(2019, EOracleError::format(2019,
                    QStringLiteral("connection description for remote database not found (the local database has no "
                                   "database link %1)").arg(at(k + 1).upper())), line, col);
            }
        }
    }

    // A function Oracle has and the local database does not serve (unserved.h):
    // its name, never SQLite's function of that name or ORA-00904.
    void refuseUnservedFunction(int k) {
        const Token &x = at(k);
        // After "." the word is a column or a member, and after AS it is an alias.
        if (!x.is(Token::Ident) || at(k - 1).op(".") || at(k - 1).word("AS"))
            return;
        QString name = x.upper();
        int last = k;
        // A dotted pair is looked up as one name, as for a package function. When found it is
        // refused even without brackets, while a single word needs "(" or a place in `bare`, so a
        // column of that name still passes.
        if (at(k + 1).op(".") && at(k + 2).is(Token::Ident)) {
            name += QLatin1Char('.') + at(k + 2).upper();
            last = k + 2;
        }
        const Unserved *u = unservedFunction(name);
        if (!u)
            return;
        // these few are called without brackets
        static const QSet<QString> bare{QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
                                        QStringLiteral("SESSIONTIMEZONE"), QStringLiteral("DBTIMEZONE")};
        if (at(last + 1).op("(") || bare.contains(name) || last > k)
            unsupported(k, QLatin1String(u->what));
    }

    // SQLite's own syntax is none of Oracle's: the error Oracle gives, never SQLite's answer.
    void refuseSqliteSyntax(int k, bool dml) {
        const Token &x = at(k);
        static const QSet<QString> attributes{QStringLiteral("ROWCOUNT"), QStringLiteral("FOUND"),
                                              QStringLiteral("NOTFOUND"), QStringLiteral("ISOPEN"),
                                              QStringLiteral("TYPE"), QStringLiteral("ROWTYPE")};
        const bool attribute = x.op("%") && at(k + 1).is(Token::Ident) && attributes.contains(at(k + 1).upper());  // PL/SQL's c%ROWCOUNT
        // These are operators to SQLite, where "%" is the remainder and "|" works on bits; the
        // text operator "||" is a token of its own and is not meant here.
        if ((x.op("%") && !attribute) || x.op("&") || x.op("~") || x.op("|") || x.op("<<") || x.op(">>"))
            failAt(k, 911, QStringLiteral("invalid character"));
        // SQLite reads "==" as "=". The positions must be adjacent, so this test sees only the
        // doubled sign and not two signs with a blank between.
        if (x.op("=") && at(k + 1).op("=") && at(k + 1).pos == x.pos + 1)
            failAt(k + 1, 936, QStringLiteral("missing expression"));
        if (x.op("^="))
            ed(k).out = QStringLiteral("<>");
        // A column may be named LIMIT, so the word is refused only when a number or a bind follows
        // it, as in SQLite's clause.
        if (x.word("LIMIT") && !at(k - 1).op(".") && (at(k + 1).is(Token::Number) || at(k + 1).is(Token::Bind)))
            failAt(k + 1, 933, QStringLiteral("SQL command not properly ended"));
        if ((x.word("GLOB") || x.word("REGEXP") || x.word("MATCH")) && (at(k + 1).is(Token::String) || at(k + 1).is(Token::Bind)))
            failAt(k, 920, QStringLiteral("invalid relational operator"));
        if (x.word("RECURSIVE") && at(k - 1).word("WITH"))
            failAt(k + 1, 905, QStringLiteral("missing keyword"));
        // The condition starts after the keyword, and both ends are found before it is judged.
        // Nested queries are checked on their own, when the loop in refuse() comes to their WHERE.
        if (dml && (x.word("WHERE") || x.word("HAVING") || (x.word("ON") && onJoin(k))))
            checkCondition(k + 1, conditionEnd(k + 1));
        if (dml && x.word("SELECT"))
            checkSelectList(k + 1);
        // IS [NOT] is a test of its own kind: IS NULL, IS NAN ..., never SQLite's "IS" for "="
        if (x.word("IS") && dml) {
            const int test = at(k + 1).word("NOT") ? k + 2 : k + 1;
            static const QSet<QString> tests{QStringLiteral("NULL"), QStringLiteral("NAN"), QStringLiteral("INFINITE"),
                                             QStringLiteral("EMPTY"), QStringLiteral("OF"), QStringLiteral("A"),
                                             QStringLiteral("JSON"), QStringLiteral("PRESENT"), QStringLiteral("DANGLING")};
            // "x IS 5" fails at the 5 and "x IS NOT 5" does too, because `test` already points
            // past the NOT.
            if (!at(test).is(Token::Ident) || !tests.contains(at(test).upper()))
                failAt(test, 908, QStringLiteral("missing NULL keyword"));
        }
    }

    // Words and operators that make a condition of the values around them.
    static bool conditionWord(const Token &x) {
        return comparison(x) || x.word("LIKE") || x.word("LIKEC") || x.word("LIKE2") || x.word("LIKE4") ||
               x.word("BETWEEN") || x.word("IN") || x.word("IS") || x.word("EXISTS");
    }
    // ON of a join (not of an index, a grant or a comment).
    bool onJoin(int k) const {
        // The nearest of JOIN, WHERE and SELECT to the left decides. When none is found the ON
        // belongs to another kind of statement and is not checked.
        for (int j = k - 1; j >= 0; --j)
            if (at(j).word("JOIN"))
                return true;
            else if (at(j).word("WHERE") || at(j).word("SELECT"))
                return false;
        return false;
    }
    // The end (exclusive) of the condition that starts at k.
    int conditionEnd(int k) const {
        for (int j = k; j < int(s.size()); ++j) {
            const Token &y = at(j);
            // An unclosed bracket makes the condition run to the end of the statement;
            // checkCondition() meets the same bracket and gives up without an error.
            if (y.op("(") || y.word("CASE")) {  // brackets and CASE ... END are passed whole
                const int m = bounds.match(j);
                if (m < 0)
                    return int(s.size());
                j = m;
                continue;
            }
            // clauseWord() also knows words that occur inside conditions, and those are excepted
            // here, otherwise "a AND b = 1" would end at AND. joinWord() ends an ON condition
            // where the next join starts.
            if (y.op(")") || y.op(";") || (y.is(Token::Ident) && clauseWord(y) && !conditionWord(y) &&
                                           !y.word("AND") && !y.word("OR") && !y.word("NOT") && !y.word("ESCAPE") &&
                                           !y.word("ANY") && !y.word("SOME") && !y.word("ALL") && !y.word("PRIOR") &&
                                           !y.word("OF") && !y.word("NULLS") && !y.word("INTERVAL")) ||
                joinWord(y))
                return j;
        }
        return int(s.size());
    }
    // A condition a..b-1: each operand of AND / OR is a condition, never a
    // value alone (ORA-00920), as SQLite would take it.
    void checkCondition(int a, int b) {
        int part = a;
        bool between = false;
        // The loop includes b itself: reaching the end closes the last operand just as an AND or
        // OR does. In "a = 1 AND b" the part after AND holds no comparison, so ORA-00920 is told
        // at b.
        for (int j = a; j <= b; ++j) {
            const Token &y = at(j);
            if (j < b && (y.op("(") || y.word("CASE"))) {
                const int m = bounds.match(j);
                if (m < 0 || m >= b)
                    return;
                j = m;
                continue;
            }
            if (j < b && y.word("BETWEEN"))
                between = true;
            // The first AND after BETWEEN joins its two limits. In "x BETWEEN 1 AND 5 AND y = 2"
            // only the second AND starts a new operand.
            if (j < b && y.word("AND") && between) {
                between = false;
                continue;
            }
            if (j == b || y.word("AND") || y.word("OR")) {
                int p = part;
                while (p < j && at(p).word("NOT"))
                    ++p;
                // An operand that is one bracket from end to end is a condition of its own and is
                // checked the same way. A subquery in that place is left to its own check.
                if (p < j && at(p).op("(") && bounds.match(p) == j - 1) {
                    if (!at(p + 1).word("SELECT") && !at(p + 1).word("WITH"))
                        checkCondition(p + 1, j - 1);  // (a = 1 or b = 2)
                } else if (p < j) {
                    bool condition = false;
                    for (int q = p; q < j && !condition; ++q) {
                        // What is inside brackets or a CASE does not make the operand a condition:
                        // "nvl(a, b)" is a value however it is filled. The two functions named
                        // here are themselves conditions and need no operator beside them.
                        if ((at(q).op("(") || at(q).word("CASE")) && bounds.match(q) > q) {
                            if (q > p && (at(q - 1).word("REGEXP_LIKE") || at(q - 1).word("LNNVL")))
                                condition = true;
                            q = bounds.match(q);
                            continue;
                        }
                        condition = conditionWord(at(q)) || (at(q).word("CURRENT") && at(q + 1).word("OF"));
                    }
                    if (!condition)
                        failAt(p, 920, QStringLiteral("invalid relational operator"));
                }
                part = j + 1;
            }
        }
    }
    // A select list holds values, never conditions (SELECT a = b): ORA-00923.
    void checkSelectList(int k) {
        // Walks this list only, up to its FROM or INTO or the bracket that closes the query.
        // Brackets and CASE are passed, as conditions are allowed inside a CASE, and a subquery's
        // list is checked at its own SELECT.
        for (int j = k; j < int(s.size()); ++j) {
            const Token &y = at(j);
            if (y.op("(") || y.word("CASE")) {
                const int m = bounds.match(j);
                if (m < 0)
                    return;
                j = m;
                continue;
            }
            if (y.word("FROM") || y.word("INTO") || y.op(")") || y.op(";"))
                return;
            if (conditionWord(y) || y.word("AND") || y.word("OR") || y.word("NOT"))
                failAt(j, 923, QStringLiteral("FROM keyword not found where expected"));
        }
    }

    // Every Oracle query has its FROM (DUAL's stand-in in a view's query excepted).
    void refuseQueriesWithoutFrom() {
        for (int k = 0; k < int(s.size()); ++k)
            if (at(k).word("SELECT") && !hasFrom(k) &&
                !(at(k + 1).text == QLatin1String("'X'") && at(k + 2).word("AS") && at(k + 3).word("DUMMY")))
                failAt(k, 923, QStringLiteral("FROM keyword not found where expected"));
    }
    bool hasFrom(int k) const {
        // Only a FROM at the SELECT's own depth counts, so the one in EXTRACT(YEAR FROM d) does
        // not. A set operator ends the branch: in "SELECT 1 UNION SELECT 2 FROM dual" the first
        // SELECT has none.
        for (int j = k + 1, depth = 0; j < int(s.size()); ++j) {
            const Token &y = at(j);
            if (y.op("("))
                ++depth;
            else if (y.op(")") && --depth < 0)
                return false;
            else if (depth == 0 && y.word("FROM"))
                return true;
            else if (depth == 0 && (y.word("UNION") || y.word("INTERSECT") || y.word("MINUS") || y.word("EXCEPT")))
                return false;
        }
        return false;
    }

    // SQLite's own functions and tables are none of Oracle's: ORA-00904 and
    // ORA-00942 as Oracle says of names it does not know. A stored function of
    // such a name has been called by now (names()).
    void refuseSqliteNames() {
        static const QSet<QString> functions{
            QStringLiteral("IFNULL"), QStringLiteral("IIF"), QStringLiteral("TYPEOF"), QStringLiteral("HEX"),
            QStringLiteral("UNHEX"), QStringLiteral("QUOTE"), QStringLiteral("PRINTF"), QStringLiteral("FORMAT"),
            QStringLiteral("CHAR"), QStringLiteral("UNICODE"), QStringLiteral("GLOB"), QStringLiteral("LIKELY"),
            QStringLiteral("UNLIKELY"), QStringLiteral("LIKELIHOOD"), QStringLiteral("RANDOM"), QStringLiteral("RANDOMBLOB"),
            QStringLiteral("ZEROBLOB"), QStringLiteral("CHANGES"), QStringLiteral("TOTAL_CHANGES"),
            QStringLiteral("LAST_INSERT_ROWID"), QStringLiteral("OCTET_LENGTH"), QStringLiteral("TOTAL"),
            QStringLiteral("GROUP_CONCAT"), QStringLiteral("STRING_AGG"), QStringLiteral("DATE"), QStringLiteral("TIME"),
            QStringLiteral("DATETIME"), QStringLiteral("JULIANDAY"), QStringLiteral("UNIXEPOCH"), QStringLiteral("STRFTIME"),
            QStringLiteral("TIMEDIFF"), QStringLiteral("PI"), QStringLiteral("DEGREES"), QStringLiteral("RADIANS"),
            QStringLiteral("LOG2"), QStringLiteral("LOG10"), QStringLiteral("POW"), QStringLiteral("CEILING"),
            QStringLiteral("ACOSH"), QStringLiteral("ASINH"), QStringLiteral("ATANH"), QStringLiteral("JSON"),
            QStringLiteral("JSON_EXTRACT"), QStringLiteral("JSON_INSERT"), QStringLiteral("JSON_REMOVE"),
            QStringLiteral("JSON_REPLACE"), QStringLiteral("JSON_SET"), QStringLiteral("JSON_TYPE"),
            QStringLiteral("JSON_VALID"), QStringLiteral("JSON_QUOTE"), QStringLiteral("JSON_PATCH"),
            QStringLiteral("JSON_GROUP_ARRAY"), QStringLiteral("JSON_GROUP_OBJECT"), QStringLiteral("JSON_EACH"),
            QStringLiteral("JSON_TREE"), QStringLiteral("JSON_ARRAY_LENGTH"), QStringLiteral("JSON_ERROR_POSITION")};
        const bool ddl = at(0).word("CREATE") || at(0).word("ALTER");
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            if (at(k - 1).op(".") || at(k + 1).op("."))
                continue;
            const QString u = x.is(Token::Quoted) ? x.name().toUpper() : x.upper();
            // The position after FROM or JOIN makes it a table. Quoted names are compared in upper
            // case too, because SQLite finds its own tables whatever their case.
            if ((x.is(Token::Ident) || x.is(Token::Quoted)) && (at(k - 1).word("FROM") || at(k - 1).word("JOIN")) &&
                (u.startsWith(QLatin1String("SQLITE_")) || u.startsWith(QLatin1String("PRAGMA_"))))
                failAt(k, 942, QStringLiteral("table or view does not exist"));
            // a call, not a type (CAST(x AS CHAR(2)), a column of CREATE TABLE)
            if (!x.is(Token::Ident) || !at(k + 1).op("(") || ed(k).out != x.text || at(k - 1).word("AS") || ddl)
                continue;
            if (functions.contains(u) || u.startsWith(QLatin1String("SQLITE_")))
                failAt(k, 904, QStringLiteral("\"%1\": invalid identifier").arg(u));
            // SQLite's MAX and MIN with several arguments pick the largest or smallest of them,
            // where Oracle has one argument only. Only commas of this call count: MAX(NVL(a, 0))
            // passes.
            if (u == QLatin1String("MAX") || u == QLatin1String("MIN")) {
                const int close = match(k + 1);
                for (int j = k + 2, depth = 0; j < close; ++j) {
                    depth += at(j).op("(") ? 1 : at(j).op(")") ? -1 : 0;
                    if (depth == 0 && at(j).op(","))
                        failAt(k, 909, QStringLiteral("invalid number of arguments"));
                }
            }
        }
    }

    static bool comparison(const Token &x) {
        for (const char *o : {"=", "!=", "<>", "^=", "<", ">", "<=", ">="})
            if (x.op(o))
                return true;
        return false;
    }

    // A set operator's branches must agree on the type group of each column:
    // told here where both items are literals (ORA-01790).
    void setOperatorTypes() {
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            if (!(x.word("UNION") || x.word("INTERSECT") || x.word("MINUS") || x.word("EXCEPT")))
                continue;
            int right = k + 1;
            // Steps over ALL and opening brackets to reach the right branch's SELECT, as in UNION
            // ALL (SELECT ...).
            if (at(right).word("ALL"))
                ++right;
            while (at(right).op("("))
                ++right;
            int left = -1;
            // Walks back to the nearest SELECT at the operator's own depth. A left branch inside
            // brackets lies deeper and is not found, so such a pair is not compared.
            for (int j = k - 1, depth = 0; j >= 0; --j) {
                if (at(j).op(")"))
                    ++depth;
                else if (at(j).op("(") && --depth < 0)
                    break;
                else if (depth == 0 && at(j).word("SELECT")) {
                    left = j;
                    break;
                }
            }
            if (left < 0 || !at(right).word("SELECT"))
                continue;
            const auto a = selectItems(left), b = selectItems(right);
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const Token &p = at(a[i].first), &q = at(b[i].first);
                // Only items of exactly one token are judged: SELECT 1 FROM dual UNION SELECT 'a'
                // FROM dual fails at 'a'. A literal with an alias has more tokens and passes here.
                if (a[i].first == a[i].second && b[i].first == b[i].second &&
                    ((p.is(Token::String) && q.is(Token::Number)) || (p.is(Token::Number) && q.is(Token::String))))
                    failAt(b[i].first, 1790, QStringLiteral("expression must have same datatype as corresponding expression"));
            }
        }
    }

    // The items of the select list that starts at SELECT `k`, as token ranges.
    std::vector<std::pair<int, int>> selectItems(int k) const {
        std::vector<std::pair<int, int>> out;
        int j = k + 1;
        if (at(j).word("DISTINCT") || at(j).word("ALL") || at(j).word("UNIQUE"))
            ++j;
        int start = j;
        for (int depth = 0; j < int(s.size()); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth < 0)
                break;
            else if (depth == 0 && (at(j).op(",") || at(j).word("FROM"))) {
                out.push_back({start, j - 1});
                if (at(j).word("FROM"))
                    break;
                start = j + 1;
            }
        }
        return out;
    }

    // Oracle forms SQLite spells otherwise.
    void forms() {
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            if (x.word("TRIM") && at(k + 1).op("(") && !at(k - 1).op("."))
                trimFrom(k);
            else if (x.word("INSERT") && at(k + 1).word("INTO"))
                insertQuery(k + 2);
            else if (x.word("RATIO_TO_REPORT") && at(k + 1).op("(") && !at(k - 1).op("."))
                ratioToReport(k);
            else if (x.word("UPDATE") && k == 0)
                updateAlias(k + 1);
            else if (x.is(Token::String) && comparison(at(k + 1)) && at(k + 2).is(Token::String) &&
                     !at(k - 1).op("||") && !at(k + 3).op("||"))
                blankPadded(k, k + 2);
        }
    }

    // RATIO_TO_REPORT(x) OVER (w): x divided by SUM(x) OVER (w).
    void ratioToReport(int k) {
        // RATIO_TO_REPORT(x) OVER (w) comes out as ora_ratio_to_report(x, SUM(x) OVER (w)). The
        // closing bracket becomes ", SUM(x)", the window stays where it is, and a new bracket
        // closes the outer call after it.
        const int close = match(k + 1);
        if (!at(close + 1).word("OVER") || !at(close + 2).op("("))
            failAt(close + 1, 30484, QStringLiteral("missing window specification for this function"));
        const int end = match(close + 2);
        for (int j = close + 3; j < end; ++j)
            if (at(j).word("ORDER"))
                failAt(j, 30487, QStringLiteral("ORDER BY not allowed here"));
        ed(k).out = QStringLiteral("ora_ratio_to_report");
        ed(close).out = QStringLiteral(", SUM(") + render(k + 2, close - 1) + QLatin1Char(')');
        ed(end).after += QLatin1Char(')');
    }

    // TRIM([LEADING | TRAILING | BOTH] [c] FROM s): LTRIM, RTRIM or TRIM of s by c.
    void trimFrom(int k) {
        const int open = k + 1, close = match(open);
        int from = -1;
        // The FROM must be at this call's own depth; one inside a nested call or subquery belongs
        // to that. Without it the call is a plain TRIM(s) and stays as it is.
        for (int j = open + 1, depth = 0; j < close && from < 0; ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0 && at(j).word("FROM"))
                from = j;
        }
        if (from < 0)
            return;
        int j = open + 1;
        QString fn = QStringLiteral("trim");
        if (at(j).word("LEADING") || at(j).word("TRAILING") || at(j).word("BOTH")) {
            fn = at(j).word("LEADING") ? QStringLiteral("ltrim") : at(j).word("TRAILING") ? QStringLiteral("rtrim") : fn;
            drop(j, j);
            ++j;
        }
        if (j < from) {
            // The size includes both quotes, so 3 means one character. The literal '''' is one
            // character too, a quote written double, although it is four long.
            if (at(j).is(Token::String) && j + 1 == from && at(j).text.size() != 3 &&
                at(j).text != QLatin1String("''''"))
                failAt(j, 30001, QStringLiteral("trim set should have only one character"));
            // The set is copied before it is dropped, because render() reads the current text.
            // TRIM(LEADING '0' FROM s) becomes ltrim(s, '0').
            ed(close).before.prepend(QStringLiteral(", ") + render(j, from - 1));
            drop(j, from);
        } else {
            // With no set given, as in TRIM(BOTH FROM s), only the word FROM has to go.
            drop(from, from);
        }
        ed(k).out = fn;
    }

    // INSERT INTO t [(columns)] (SELECT ...): SQLite takes the query without its parentheses.
    void insertQuery(int k) {
        // Steps over the table, its owner, an alias and the column list in that order; what stands
        // at k afterwards is the VALUES or the query.
        if (!isName(at(k)))
            return;
        ++k;
        if (at(k).op(".") && isName(at(k + 1)))
            k += 2;
        if (isName(at(k)) && !at(k).word("VALUES") && !at(k).word("SELECT") && !at(k).word("WITH"))
            ++k;  // an alias
        if (at(k).op("(") && !at(k + 1).word("SELECT") && !at(k + 1).word("WITH"))
            k = match(k) + 1;
        if (at(k).op("(") && (at(k + 1).word("SELECT") || at(k + 1).word("WITH"))) {
            const int close = match(k);
            // The brackets go only if they close the statement. When something follows them, as in
            // (SELECT ...) UNION SELECT ..., they hold one operand and are kept.
            if (close + 1 >= int(s.size()) || at(close + 1).op(";")) {
                drop(k, k);
                drop(close, close);
            }
        }
    }

    // UPDATE t alias SET: SQLite wants AS before the alias.
    void updateAlias(int k) {
        if (!isName(at(k)))
            return;
        ++k;
        if (at(k).op(".") && isName(at(k + 1)))
            k += 2;
        // This sets the text rather than adding to it, so the AS that dmlAlias() may already have
        // put here is not written twice.
        if (at(k).is(Token::Ident) && !at(k).word("SET") && !at(k).word("AS") && at(k + 1).word("SET"))
            ed(k).before = QStringLiteral("AS ");
    }

    // Two text literals compare blank-padded, as CHAR values do.
    void blankPadded(int a, int b) {
        for (int k : {a, b}) {
            QString lit = at(k).text;
            int end = int(lit.size()) - 1;  // the closing quote
            // For 'ab  ' the loop moves `end` back from the closing quote to just after the b, and
            // the result is 'ab'. The test end > 1 protects the opening quote when the literal is
            // all blanks. A literal another step has changed is left alone.
            while (end > 1 && lit[end - 1] == QLatin1Char(' '))
                --end;
            if (end < int(lit.size()) - 1 && ed(k).out == at(k).text)
                ed(k).out = lit.left(end) + QLatin1Char('\'');
        }
    }

    void names() {
        for (int k = 0; k < int(s.size()); ++k) {
            const Token &x = at(k);
            bool afterDot = at(k - 1).op(".");
            // Oracle holds an empty text to be NULL, while SQLite keeps the two apart.
            if (x.is(Token::String) && x.text == QLatin1String("''")) {
                ed(k).out = QStringLiteral("NULL");
            } else if (x.is(Token::Bind)) {
                // Binds are named in upper case and listed once, in the order they first appear,
                // so :id and :ID share one value.
                QString n = x.text.mid(1).toUpper();
                ed(k).out = QLatin1Char(':') + n;
                if (!r.binds.contains(n))
                    r.binds << n;
            } else if (!afterDot && at(k + 1).op(".") && env.isSchema &&
                       ((x.is(Token::Quoted) && isName(at(k + 2)) && env.isSchema(x.name())) ||
                        (x.is(Token::Ident) && at(k + 2).is(Token::Quoted) && env.isSchema(x.upper())))) {
                // A quoted owner or table name, as the tools write names read from the dictionary.
                const QString u = x.is(Token::Quoted) ? x.name() : x.upper();
                // The session's own schema is SQLite's main database; any other owner is only
                // collected for the caller. Skipping to the table name keeps it from being looked
                // up as a function.
                if (u == env.user.toUpper())
                    ed(k).out = QStringLiteral("main");
                else
                    r.schemas.insert(u);
                k += 2;
            } else if (x.is(Token::Ident) && !afterDot && !at(k + 1).op("=>")) {  // no argument's name
                QString u = x.upper();
                bool dotNext = at(k + 1).op(".");
                bool call = at(k + 1).op("(");
                // The dictionary views are found without an owner, so SYS. or PUBLIC. is cut off
                // and the view noted. The view's own token follows a "." and is not handled again.
                if (dotNext && (u == QLatin1String("SYS") || u == QLatin1String("PUBLIC")) &&
                    dictionaryViews().contains(at(k + 2).upper())) {
                    drop(k, k + 1);
                    r.dictionary.insert(at(k + 2).upper());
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
                        if (what == QLatin1String("NEXTVAL")) {
                            refuseNextvalHere(k);
                            // a row takes one value of a sequence however often it names
                            // NEXTVAL: the items after the first read it back
                            if (!nextvals.contains(owner + QLatin1Char('.') + seq))
                                nextvals.insert(owner + QLatin1Char('.') + seq);
                            else
                                what = QStringLiteral("CURRVAL");
                        }
                        // own.seq.NEXTVAL becomes ora_nextval('OWN','SEQ') on the first token, and
                        // the rest of the name is dropped so that nothing stays after the call.
                        ed(k).out = QStringLiteral("ora_%1('%2','%3')").arg(what.toLower(), owner, seq);
                        drop(k + 1, last);
                        k = last;
                        continue;
                    }
                    // pkg.function / owner.pkg.function
                    if (env.function) {
                        // Read as package.function unless the first word is a schema and a third
                        // part follows; then the owner is taken off for the lookup of known
                        // functions.
                        QString qual = u + QLatin1Char('.') + at(k + 2).upper();
                        int end = k + 2;
                        if (env.isSchema && env.isSchema(u) && at(k + 3).op(".") && at(k + 4).is(Token::Ident)) {
                            qual = at(k + 2).upper() + QLatin1Char('.') + at(k + 4).upper();
                            end = k + 4;
                        }
                        // A table's name is never offered as a function: INSERT INTO own.t (a) has
                        // a bracket after it and would look like a call.
                        const bool table = tableAt(k, at(end + 1).op("("));
                        QString fn = table ? QString() : env.function(qual);
                        // In owner.name the owner may stand before a function known by its plain
                        // name, so the second part is tried alone.
                        if (fn.isEmpty() && !table && env.isSchema && env.isSchema(u) && end == k + 2)
                            fn = env.function(at(k + 2).upper());
                        if (fn.isEmpty() && !table && env.storedFunction) {
                            const bool args = at(end + 1).op("(");
                            // Stored functions are asked for with the owner kept and the argument
                            // names added: o.p.f(a => 1) asks for O.P.F|A.
                            fn = env.storedFunction((end == k + 4 ? u + QLatin1Char('.') + qual : qual) +
                                                    (args ? namedArgs(end + 1, false) : QString()));
                            if (!fn.isEmpty() && args)
                                namedArgs(end + 1, true);
                        }
                        if (!fn.isEmpty()) {
                            ed(k).out = fn;
                            drop(k + 1, end);
                            // SQLite needs brackets for a call without arguments. The name as
                            // written is remembered with its call, because conversions() may have
                            // to repeat the operand as text.
                            if (!at(end + 1).op("(")) {
                                ed(k).out += QStringLiteral("()");
                                QString written;
                                for (int j = k; j <= end; ++j)
                                    written += at(j).text;
                                bareCalls.insert(written, ed(k).out);
                            }
                            k = end;
                            continue;
                        }
                        // owner.f(...) in an expression that names no function the session may call
                        const Token &p = at(k - 1);
                        // Reached only when every lookup failed. The token in front must be one
                        // after which an expression can start, otherwise the name might be a table
                        // or an object of a DDL statement. The message joins the parts with
                        // quotes, as "O"."F".
                        if (!table && at(end + 1).op("(") && env.isSchema && env.isSchema(u) &&
                            ((p.is(Token::Op) && !p.op(")")) || p.word("SELECT") || p.word("WHERE") || p.word("AND") ||
                             p.word("OR") || p.word("NOT") || p.word("THEN") || p.word("ELSE") || p.word("WHEN") ||
                             p.word("HAVING") || p.word("DISTINCT"))) {
                            QStringList parts;
                            for (int j = k; j <= end; j += 2)
                                parts << at(j).upper();
                            failAt(k, 904, QStringLiteral("\"%1\": invalid identifier").arg(parts.join(QStringLiteral("\".\""))));
                        }
                    }
                    if (env.isSchema && env.isSchema(u)) {
                        if (u == env.user.toUpper())
                            ed(k).out = QStringLiteral("main");
                        else
                            r.schemas.insert(u);
                        ed(k + 2).out = at(k + 2).text;
                        if (dictionaryViews().contains(at(k + 2).upper())) {
                            drop(k, k + 1);
                            r.dictionary.insert(at(k + 2).upper());
                        }
                        k += 2;
                        continue;
                    }
                    continue;
                }
                // What is left with a dot is a table or alias before a column and stays as
                // written.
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
                } else if (u == QLatin1String("MINUS") && !at(k + 1).op("(")) {
                    ed(k).out = QStringLiteral("EXCEPT");
                } else if (u == QLatin1String("UNIQUE") && at(k - 1).word("SELECT")) {
                    ed(k).out = QStringLiteral("DISTINCT");
                } else if (dictionaryViews().contains(u)) {
                    // An unqualified dictionary view keeps its text; the set tells the caller
                    // which views the statement reads.
                    r.dictionary.insert(u);
                } else if (env.function && !at(k - 1).word("AS") && !tableAt(k, call) && !reservedWord(u)) {
                    QString fn = env.function(u);
                    // a bare name is a column before it is a stored function
                    if (fn.isEmpty() && (call || env.bareFunctions.contains(u)) && env.storedFunction) {
                        // A stored function is asked for only at a call or for a name listed in
                        // bareFunctions, so an ordinary column does not cost a lookup.
                        fn = env.storedFunction(u + (call ? namedArgs(k + 1, false) : QString()));
                        if (!fn.isEmpty() && call)
                            namedArgs(k + 1, true);
                    }
                    if (!fn.isEmpty()) {
                        ed(k).out = fn;
                        if (!call && (env.bareFunctions.contains(u) || !isName(at(k - 1)))) {
                            ed(k).out += QStringLiteral("()");
                            bareCalls.insert(x.text, ed(k).out);
                        }
                    }
                }
            }
        }
    }

    // Oracle's operators become calls (expressions.h): SQLite's own precedence
    // and binary arithmetic would answer otherwise.
    void operators() {
        const OperatorCalls calls = operatorCalls(sig, operations);
        for (const auto &[k, text] : calls.replaced)
            ed(k).out = text;
        // Rank 1 places these inside a conversion of the same range that has a lower rank.
        for (const auto &w : calls.wraps)
            wraps.push_back({w.first, w.last, w.open, QStringLiteral(")"), 1});
        for (int k = 0; k < int(s.size()); ++k) {
            // The analysis replaces each "||" that has both operands, so one still unchanged here
            // lacks an operand.
            if (at(k).op("||") && ed(k).out == at(k).text)
                failAt(k, 936, QStringLiteral("missing expression"));
            // SQLite divides whole numbers without a fraction: 7 / 2 is 3. Written as 7 * 1.0 / 2
            // it is 3.5, as in Oracle.
            if (at(k).op("/") && ed(k).out == at(k).text)
                ed(k).before = QStringLiteral("* 1.0 ");  // left unanalysed: never SQLite's whole division
        }
    }

    // Oracle's implicit conversions where the statement's types meet (typing.h).
    void conversions() {
        // The result is kept in a member because operators() works from the same analysis. An
        // error found by the typing step is thrown here, where the position can be turned into
        // line and column.
        operations = analyseExpressions(sig);
        typed = typeStatement(sig, operations, env.columns, env.user, env.textBinds);
        if (typed.error)
            failAt(typed.error->token, typed.error->code, typed.error->text);
        // A token already rewritten, by names() for example, keeps that text.
        for (const auto &[k, text] : typed.replaced)
            if (ed(k).out == at(k).text)
                ed(k).out = text;
        for (const auto &w : typed.wraps) {
            // a conversion repeats a short operand as written: a function named so is called there too
            QString close = w.close;
            // Such a closing text has the form ", f)": the middle without two characters in front
            // and one behind is the operand f. If f was turned into fn(), the closing text becomes
            // ", fn())", otherwise SQLite would look for a column f.
            if (!bareCalls.isEmpty() && close.startsWith(QLatin1String(", ")) && close.endsWith(QLatin1Char(')')))
                if (auto call = bareCalls.constFind(close.mid(2, close.size() - 3)); call != bareCalls.cend())
                    close = QStringLiteral(", ") + *call + QLatin1Char(')');
            wraps.push_back({w.first, w.last, w.open, close, w.rank});
        }
    }

    // ORDER BY's NULLs, scalar subqueries, grouped queries (clauses.h). Before
    // rownum(): its LIMIT goes inside a checked subquery, after NULLS LAST.
    void clauses() {
        const ClauseEdits c = clauseEdits(sig, env.columns, env.user);
        if (c.error)
            failAt(c.error->token, c.error->code, c.error->text);
        // These pieces go behind what the wraps have added, so applyWraps() must have run. The
        // check of a scalar subquery is put just inside its brackets, after the opening and before
        // the closing one.
        for (const auto &[k, text] : c.after)
            ed(k).after += text;
        for (const auto &[open, close] : c.scalar) {
            ed(open).after += scalarOpen();
            ed(close).before.prepend(scalarClose());
        }
    }

    // Calls around token ranges, nested: the wider outside, of equal ranges a
    // conversion outside a concatenation.
    void applyWraps() {
        // Sorting outermost first makes one pass enough: opening text is added at the end of
        // `before`, closing text at the front of `after`. For one token x with f( at rank 0 and g(
        // at rank 1 this gives f(g(x)). The stable sort keeps the order of equal entries.
        std::stable_sort(wraps.begin(), wraps.end(), [](const Wrap &a, const Wrap &b) {
            if (a.last - a.first != b.last - b.first)
                return a.last - a.first > b.last - b.first;
            return a.rank < b.rank;
        });
        for (size_t i = 0; i < wraps.size(); ++i) {
            const Wrap &w = wraps[i];
            bool again = false;
            // Two steps may ask for the same conversion of the same range; it is written once.
            for (size_t j = 0; j < i && !again; ++j)
                again = wraps[j].first == w.first && wraps[j].last == w.last && wraps[j].open == w.open &&
                        wraps[j].close == w.close;
            if (again)
                continue;
            ed(w.first).before += w.open;
            ed(w.last).after.prepend(w.close);
        }
    }

    // "rownum = 1", "rownum <= n", "rownum < n" in a WHERE clause become LIMIT.
    void rownum() {
        for (int k = 0; k < int(s.size()); ++k) {
            if (!at(k).word("ROWNUM") || at(k - 1).op("."))
                continue;
            const Token &o = at(k + 1);
            const Token &n = at(k + 2);
            // Only a number written out can become a LIMIT here. A bind, or ROWNUM > n, is no
            // filter in this sense and is refused further down.
            bool filter = n.is(Token::Number) && (o.op("=") || o.op("<=") || o.op("<"));
            // is it inside a WHERE (not the select list)?
            int depth = 0, j = k - 1;
            bool inWhere = false;
            // The first word met at the same depth tells where ROWNUM stands. An enclosing "("
            // ends the search, so a filter inside brackets is not taken for a term of the WHERE.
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
                // In a select list ROWNUM is a value, numbering the rows as they come.
                ed(k).out = QStringLiteral("row_number() over ()");
                continue;
            }
            // The walk back stopped at the nearest AND, so an OR farther away has not been seen
            // yet: "a = 1 OR b = 2 AND rownum <= 5" is caught by this second test.
            if (!filter || orBesideRownum(j))
                unsupported(k, QStringLiteral("ROWNUM in this condition"));
            // ROWNUM < 5 keeps 4 rows and <= 5 keeps 5. ROWNUM = 1 keeps one row, but = 3 keeps
            // none, because the count starts at 1 and a rejected row never raises it.
            qlonglong limit = n.text.toLongLong() - (o.op("<") ? 1 : 0);
            if (o.op("=") && n.text.toLongLong() != 1)
                limit = 0;
            int from = k, to = k + 2;
            // One connecting word goes with the filter so that the rest stays a valid WHERE: the
            // AND before it, else the AND after it, else the WHERE itself when it was the only
            // condition.
            if (at(k - 1).word("AND"))
                from = k - 1;
            else if (at(k + 3).word("AND"))
                to = k + 3;
            else if (at(k - 1).word("WHERE"))
                from = k - 1;
            drop(from, to);
            // end of this query level
            int d = 0, end = k + 3;
            // The LIMIT stands before the bracket that closes this query or before FOR UPDATE,
            // else behind the last token.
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
            // ROWNUM < 0 would give a negative number, which SQLite takes for no limit at all, so
            // the count is held at 0 or more.
            QString lim = QStringLiteral(" LIMIT %1").arg(std::max<qlonglong>(limit, 0));
            // Oracle counts rows before it groups, aggregates or sorts: LIMIT
            // the rows of the table in a subquery then.
            if (limitBeforeGrouping(k, lim))
                continue;
            if (end < int(s.size()))
                ed(end).before = lim + QLatin1Char(' ') + ed(end).before;
            else
                ed(int(s.size()) - 1).after += lim;
        }
    }

    // A ROWNUM filter is a LIMIT only as a term ANDed to the whole WHERE:
    // beside an OR (AND binds first) it filters fewer rows than the OR keeps.
    bool orBesideRownum(int j) const {
        int depth = 0;
        // Starts at the word rownum() stopped at and goes back to this level's WHERE. An enclosing
        // bracket or no WHERE means there is nothing to compare with.
        for (; j >= 0; --j) {  // back to the WHERE
            if (at(j).op(")"))
                ++depth;
            else if (at(j).op("(") && --depth < 0)
                return false;
            else if (depth == 0 && at(j).word("WHERE"))
                break;
        }
        if (j < 0)
            return false;
        depth = 0;
        // Looks at the whole clause, also to the right of the filter, but only at its own depth:
        // in "(a = 1 OR b = 2) AND rownum <= 5" the OR is inside brackets and does no harm.
        for (int e = j + 1; e < int(s.size()); ++e) {
            const Token &x = at(e);
            if (x.op("("))
                ++depth;
            else if (x.op(")") && --depth < 0)
                break;
            else if (depth == 0 && (x.word("GROUP") || x.word("ORDER") || x.word("HAVING") || x.word("UNION") ||
                                    x.word("INTERSECT") || x.word("MINUS") || x.word("FOR") || x.word("CONNECT")))
                break;
            else if (depth == 0 && x.word("OR"))
                return true;
        }
        return false;
    }

    bool limitBeforeGrouping(int k, const QString &lim) {
        // the SELECT of this level
        int sel = -1, depth = 0;
        for (int j = k - 1; j >= 0; --j) {
            if (at(j).op(")"))
                ++depth;
            else if (at(j).op("(")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && at(j).word("SELECT")) {
                sel = j;
                break;
            }
        }
        // UPDATE and DELETE have no SELECT at this level; their LIMIT goes to the end of the
        // statement.
        if (sel < 0)
            return false;
        bool grouping = at(sel + 1).word("DISTINCT") || at(sel + 1).word("UNIQUE");
        int from = -1, end = int(s.size()), where = -1;
        int clause = -1;
        depth = 0;
        // One walk collects the FROM, the WHERE, the first clause after them and the end of the
        // query. An aggregate counts only before FROM, in the select list; `clause` is where the
        // subquery will have to close.
        for (int j = sel + 1; j < int(s.size()); ++j) {
            if (at(j).op("(")) {
                ++depth;
            } else if (at(j).op(")")) {
                if (--depth < 0) {
                    end = j;
                    break;
                }
            } else if (from < 0 && at(j).is(Token::Ident) && at(j + 1).op("(")) {
                for (const char *f : {"COUNT", "SUM", "MIN", "MAX", "AVG"})
                    grouping = grouping || at(j).word(f);
            } else if (depth == 0 && from < 0 && at(j).word("FROM")) {
                from = j;
            } else if (depth == 0 && from >= 0 && at(j).word("WHERE")) {
                where = j;
            } else if (depth == 0 && from >= 0 && clause < 0 && endsFromList(at(j))) {
                grouping = grouping || at(j).word("GROUP") || at(j).word("ORDER") || at(j).word("HAVING");
                if (at(j).word("FOR") || at(j).word("UNION") || at(j).word("MINUS") || at(j).word("INTERSECT")) {
                    end = j;
                    break;
                }
                clause = j;
            }
        }
        // Without grouping, sorting or DISTINCT the rows can be cut at the end of the query with
        // the same result.
        if (!grouping || from < 0)
            return false;
        // one table after FROM: name[.name] [alias]
        int f = from + 1, j = f;
        if (!isName(at(j)))
            unsupported(k, QStringLiteral("ROWNUM with grouping or sorting over this FROM clause"));
        // The name other clauses use for the table: its alias, else the table name without its
        // owner. The subquery must carry it, or a later "e.sal" would no longer resolve.
        QString alias = at(j).name();
        ++j;
        if (at(j).op(".") && isName(at(j + 1))) {
            alias = at(j + 1).name();
            j += 2;
        }
        if (at(j).is(Token::Ident) && !clauseWord(at(j))) {
            alias = at(j).name();
            ++j;
        }
        const int stop = clause >= 0 ? clause : end;
        // Anything left between the table and the next clause is a comma, a join or something else
        // that one wrapped table cannot stand for.
        if (j != (where >= 0 ? where : stop))
            unsupported(k, QStringLiteral("ROWNUM with grouping or sorting over more than one table"));
        // SELECT COUNT(*) FROM emp e WHERE sal > 1 AND rownum <= 5 becomes SELECT COUNT(*) FROM
        // (SELECT * FROM emp e WHERE sal > 1 LIMIT 5 OFFSET 0) "E". The WHERE moves inside simply
        // because the closing text is placed after it.
        ed(f).before = QStringLiteral("(SELECT * FROM ") + ed(f).before;
        // OFFSET keeps SQLite from merging the subquery into the sorted query,
        // which would pick its rows after sorting
        QString close = lim + QStringLiteral(" OFFSET 0) \"") + alias.toUpper() + QStringLiteral("\" ");
        if (stop < int(s.size()))
            ed(stop).before = close + ed(stop).before;
        else
            ed(int(s.size()) - 1).after += close;
        return true;
    }

    void forUpdate() {
        for (int k = 0; k + 1 < int(s.size()); ++k)
            if (at(k).word("FOR") && at(k + 1).word("UPDATE")) {
                int end = k + 2;
                // Everything up to the end of the query belongs to the clause, such as OF, NOWAIT
                // or WAIT with a number. Only the flag is left to tell the caller that locking was
                // asked for.
                while (end < int(s.size()) && !at(end).op(")") && !at(end).op(";") &&
                       !(at(end).word("ORDER") && at(end + 1).word("BY")))  // Oracle takes ORDER BY after it too
                    ++end;
                drop(k, end - 1);
                r.forUpdate = true;
                return;
            }
    }

    // Oracle's "(+)" outer joins in a WHERE clause of ANDed conditions become
    // LEFT JOINs: "from a, b where a.x = b.y(+) and b.z(+) = 1 and a.k = 2"
    // -> "from a LEFT JOIN b ON a.x = b.y and b.z = 1 WHERE a.k = 2".
    bool outerMark(int k) const { return at(k).op("(") && at(k + 1).op("+") && at(k + 2).op(")"); }

    QString render(int from, int to, const QSet<int> &skip = {}) const {
        // Gives the current text of a range, with the edits made so far, which is why callers
        // render before they drop or wipe. A blank that was not dropped becomes one space, and a
        // skipped token takes the blanks before it along.
        QString out;
        for (int k = from; k <= to; ++k) {
            if (skip.contains(k))
                continue;
            if (k > from)  // blanks between significant tokens
                for (int i = s[size_t(k - 1)] + 1; i < s[size_t(k)]; ++i)
                    out += e[size_t(i)].out.isEmpty() ? QString() : QStringLiteral(" ");
            const Edit &x = e[size_t(s[size_t(k)])];
            out += x.before + x.out + x.after;
        }
        return out;
    }

    void wipe(int from, int to) {
        for (int i = s[size_t(from)]; i <= s[size_t(to)]; ++i)
            e[size_t(i)] = Edit{};
    }

    void outerJoins() {
        bool any = false;
        // Most statements have no mark; the search saves them the walk over every SELECT.
        for (int k = 0; k < int(s.size()) && !any; ++k)
            any = outerMark(k);
        if (any)
            for (int k = 0; k < int(s.size()); ++k)
                if (at(k).word("SELECT"))
                    outerJoinLevel(k);
    }

    // A (+) in an operand of OR, at any depth of the WHERE clause a..b-1: ORA-01719, as Oracle says.
    void refuseOuterJoinInOr(int a, int b) {
        for (int k = a; k < b; ++k) {
            if (!outerMark(k))
                continue;
            // Starts with the limits of the whole WHERE and narrows to the innermost brackets
            // around the mark. An OR inside those same brackets is then the one that shares its
            // condition.
            int open = a - 1, close = b;  // the brackets around the mark's condition
            for (int j = k - 1, depth = 0; j >= a; --j) {
                if (at(j).op(")"))
                    ++depth;
                else if (at(j).op("(") && depth-- == 0) {
                    open = j;
                    break;
                }
            }
            // A bracket without a partner leaves the end of the WHERE as the limit.
            if (open >= a)
                close = std::min(b, bounds.match(open) < 0 ? b : bounds.match(open));
            for (int j = open + 1, depth = 0; j < close; ++j) {
                if (at(j).op("("))
                    ++depth;
                else if (at(j).op(")"))
                    --depth;
                else if (depth == 0 && at(j).word("OR"))
                    failAt(k, 1719, QStringLiteral("outer join operator (+) not allowed in operand of OR or IN"));
            }
            k += 2;
        }
    }

    void outerJoinLevel(int sel) {
        const int n = int(s.size());
        int depth = 0, from = -1, where = -1, end = n;
        // Finds the FROM and WHERE of this SELECT alone. Nested queries lie at a greater depth and
        // are passed, and `end` is the first token behind the WHERE.
        for (int k = sel + 1; k < n; ++k) {
            if (at(k).op("(")) {
                ++depth;
            } else if (at(k).op(")")) {
                if (--depth < 0) {
                    end = k;
                    break;
                }
            } else if (depth == 0) {
                if (from < 0 && at(k).word("FROM"))
                    from = k;
                else if (from >= 0 && where < 0 && at(k).word("WHERE"))
                    where = k;
                else if (from >= 0 && endsFromList(at(k))) {
                    end = k;
                    break;
                }
            }
        }
        if (from < 0 || where < 0)
            return;
        // conditions of the WHERE, split on the ANDs of this level
        std::vector<std::pair<int, int>> conds;
        bool marked = false, between = false;
        depth = 0;
        int start = where + 1;
        for (int k = where + 1; k < end; ++k) {
            if (at(k).op("(")) {
                if (depth == 0 && outerMark(k))
                    marked = true;
                ++depth;
            } else if (at(k).op(")")) {
                --depth;
            } else if (depth == 0 && at(k).word("BETWEEN")) {
                between = true;
            } else if (depth == 0 && at(k).word("AND")) {
                // The AND of a BETWEEN belongs to its condition and does not split it.
                if (between) {
                    between = false;
                    continue;
                }
                conds.push_back({start, k - 1});
                start = k + 1;
            }
        }
        conds.push_back({start, end - 1});
        // Checked even when no mark stands at this level, as one can be deeper in brackets beside
        // an OR.
        refuseOuterJoinInOr(where + 1, end);
        if (!marked)
            return;

        // tables of the FROM clause
        struct Item {
            int first, last;
            QString alias;
            QStringList on;
        };
        std::vector<Item> items;
        depth = 0;
        start = from + 1;
        // The loop runs up to and including the WHERE so that the word itself closes the last
        // table.
        for (int k = from + 1; k <= where; ++k) {
            if (at(k).op("("))
                ++depth;
            else if (at(k).op(")"))
                --depth;
            else if (k == where || (depth == 0 && at(k).op(","))) {
                Item it{start, k - 1, {}, {}};
                if (it.last < it.first)
                    unsupported(k, QStringLiteral("this FROM clause with an outer join (+)"));
                // ANSI joins cannot be mixed with the mark, and their tables would not be found by
                // splitting at commas.
                for (int j = it.first; j <= it.last; ++j)
                    if (at(j).word("JOIN"))
                        unsupported(j, QStringLiteral("JOIN together with an outer join (+)"));
                // The last token of an item is its alias, or the table name when none was given:
                // "own.emp e" is known as E, "emp" as EMP.
                it.alias = at(it.last).name().toUpper();
                items.push_back(it);
                start = k + 1;
            }
        }
        auto itemOf = [&](const QString &alias) -> Item * {
            for (auto &it : items)
                if (it.alias == alias)
                    return &it;
            return nullptr;
        };
        QStringList rest;
        for (auto [cs, ce] : conds) {
            QSet<int> skip;
            QString alias;
            depth = 0;
            for (int k = cs; k <= ce; ++k) {
                if (depth == 0 && outerMark(k)) {
                    // The mark must follow table.column, because the table three tokens back
                    // decides which join the condition goes to.
                    if (!(isName(at(k - 1)) && at(k - 2).op(".") && isName(at(k - 3))))
                        unsupported(k, QStringLiteral("an outer join (+) on a column without its table"));
                    QString a = at(k - 3).name().toUpper();
                    // One condition can be attached to one LEFT JOIN only. Marks on two columns of
                    // the same table are fine.
                    if (!alias.isEmpty() && a != alias)
                        unsupported(k, QStringLiteral("an outer join (+) of two tables in one condition"));
                    alias = a;
                    skip << k << k + 1 << k + 2;
                    k += 2;
                    continue;
                }
                if (at(k).op("("))
                    ++depth;
                else if (at(k).op(")"))
                    --depth;
            }
            QString text = render(cs, ce, skip).trimmed();
            if (alias.isEmpty()) {
                // A condition whose text an earlier step removed adds nothing here, so no empty
                // term gets between the ANDs.
                if (!text.isEmpty())
                    rest << text;
                continue;
            }
            Item *it = itemOf(alias);
            if (!it)
                unsupported(cs, QStringLiteral("an outer join (+) of a table not named in FROM"));
            it->on << text;
        }
        QStringList inner;
        QString outer;
        // Tables without a mark come first, separated by commas, then each marked table as a LEFT
        // JOIN in the order of the FROM list, with all its conditions in one ON.
        for (auto &it : items) {
            QString text = render(it.first, it.last).trimmed();
            if (it.on.isEmpty())
                inner << text;
            else
                outer += QStringLiteral(" LEFT JOIN %1 ON %2").arg(text, it.on.join(QStringLiteral(" AND ")));
        }
        // Some table has to supply the rows that a LEFT JOIN keeps.
        if (inner.isEmpty())
            unsupported(from, QStringLiteral("an outer join (+) of every table in FROM"));
        QString text = inner.join(QStringLiteral(", ")) + outer;
        if (!rest.isEmpty())
            text += QStringLiteral(" WHERE ") + rest.join(QStringLiteral(" AND "));
        // The text was rendered above, so the old tokens can now be emptied. All of it hangs on
        // the first token after FROM, and an error position anywhere inside it therefore leads
        // back to that token.
        wipe(from + 1, end - 1);
        ed(from + 1).before = text + QLatin1Char(' ');
    }

    static bool dateExpr(const std::vector<const Token *> &item) {
        if (item.empty())
            return false;
        QString u = item[0]->upper();
        if (u == QLatin1String("SYSDATE") || u == QLatin1String("TO_DATE") || u == QLatin1String("ADD_MONTHS") ||
            u == QLatin1String("LAST_DAY") || u == QLatin1String("NEXT_DAY") || u == QLatin1String("CURRENT_DATE"))
            return true;
        // The tokens run TRUNC, "(", argument, so the third one tells what is truncated.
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
        // Handles the outermost query only, bare or in one pair of brackets. A statement starting
        // with WITH or a data change returns here and gets no names.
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
                // Below zero is the bracket that closes the query itself, not one of an item.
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
        // Names of tables are wanted only after the list has ended at its FROM; the list loop may
        // also stop at a bracket or at the end.
        if (at(k).word("FROM"))
            fromTables(k + 1);
    }

    void fromTables(int k) {
        const int n = int(s.size());
        // Reads a comma list from the original tokens, so the text moved by outerJoins() does not
        // disturb it. It stops at the first thing that is not a comma, which leaves out joined
        // tables and whatever follows a subquery with an alias.
        while (k < n) {
            if (at(k).op("(")) {
                k = match(k) + 1;
            } else if (isName(at(k))) {
                Rewritten::Table t;
                t.name = at(k).name();
                ++k;
                if (at(k).op(".") && isName(at(k + 1))) {
                    t.schema = t.name.toUpper();
                    // The session's own schema is left empty, so own.emp and emp are reported
                    // alike.
                    if (t.schema == env.user.toUpper())
                        t.schema.clear();
                    t.name = at(k + 1).name();
                    k += 2;
                }
                t.alias = t.name.toUpper();
                if (at(k).is(Token::Ident) && !clauseWord(at(k))) {
                    t.alias = at(k).name().toUpper();
                    ++k;
                }
                r.fromTables.push_back(t);
            } else {
                return;
            }
            if (!at(k).op(","))
                return;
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
        // Only an alias that is the last token counts. It is quoted to fix its case and taken off
        // `toks`, with its AS, so that what remains is the bare expression.
        if (bounds.aliasOf({start, end}) == end) {
            hasAlias = true;
            name = last.name();
            if (last.is(Token::Quoted))
                r.quotedAliases.insert(name);
            else
                ed(end).out = QLatin1Char('"') + name + QLatin1Char('"');
            toks.pop_back();
            if (at(end - 1).word("AS"))
                toks.pop_back();
        }
        bool plainColumn = true;
        // A token some step has changed means SQLite would name the column by the new text, so the
        // item needs its name written even if it looks like a column: sysdate is one word but is
        // sent as ora_sysdate().
        for (int j = start; j <= end; ++j)
            if (ed(j).out != at(j).text && !(hasAlias && j == end))
                plainColumn = false;
        // Names must stand at even places and dots at odd ones, with "*" allowed at the end: a.b
        // and a.* are plain, count(*) is not.
        for (size_t j = 0; j < toks.size(); ++j)
            if (!(j % 2 == 0 ? (isName(*toks[j]) || (j + 1 == toks.size() && toks[j]->op("*"))) : toks[j]->op(".")))
                plainColumn = false;
        if (!hasAlias && !plainColumn) {
            for (int j = start; j <= end; ++j)
                if (!at(j).blank())
                    name += at(j).is(Token::Quoted) ? at(j).name() : at(j).upper();
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            // "count( * )" gets AS "COUNT(*)". Quotes inside the name are doubled so they do not
            // end it early. The text goes at the end of `after`, outside the conversions
            // applyWraps() has written.
            ed(end).after += QStringLiteral(" AS \"%1\"").arg(name);
            r.quotedAliases.insert(name);
        } else if (!hasAlias && toks.size() == 1 && toks[0]->word("ROWID")) {
            name = QStringLiteral("ROWID");
        }
        // Either the first word tells a date or the typing step has marked the item, by its first
        // token.
        if (dateExpr(toks) || typed.dateItems.contains(start))
            r.dateColumns.insert(name);
        // MAX(d), TRUNC(MAX(d)), NVL(d, x): a date when the column d is one
        static const QSet<QString> wrappers{QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("TRUNC"),
                                            QStringLiteral("NVL"), QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
                                            QStringLiteral("ROUND")};
        // Steps over a function and its bracket two tokens at a time. For TRUNC(MAX(d)) j goes 0,
        // 2, 4 and stops at d, which is then recorded as the column the result takes its type
        // from.
        size_t j = 0;
        while (j + 1 < toks.size() && toks[j]->is(Token::Ident) && wrappers.contains(toks[j]->upper()) &&
               toks[j + 1]->op("("))
            j += 2;
        if (j > 0 && j < toks.size() && isName(*toks[j])) {
            QString qualifier, column = toks[j]->name();
            size_t e = j + 1;
            if (e + 1 < toks.size() && toks[e]->op(".") && isName(*toks[e + 1])) {
                qualifier = column.toUpper();
                column = toks[e + 1]->name();
                e += 2;
            }
            // The column must be the whole first argument. MAX(d + 1) has an operator after d and
            // is not recorded.
            if (e < toks.size() && (toks[e]->op(",") || toks[e]->op(")")))
                r.fromColumn.insert(name, {qualifier, column.toUpper()});
        }
    }

    void finish() {
        // The exact length is added up first so that the text is built without growing step by
        // step.
        qsizetype length = 0;
        for (const Edit &x : e)
            length += x.before.size() + x.out.size() + x.after.size();
        r.sql.reserve(length + 8);
        r.map.reserve(qsizetype(t.size()));
        for (size_t i = 0; i < t.size(); ++i) {
            // SQLite takes "#" and "$" only in quoted names
            if (t[i].is(Token::Ident) && e[i].out == t[i].text &&
                (t[i].text.contains(QLatin1Char('#')) || t[i].text.contains(QLatin1Char('$'))))
                e[i].out = QLatin1Char('"') + t[i].upper() + QLatin1Char('"');
            const Edit &x = e[i];
            // A token with nothing to write gets no entry, so the starts in the map rise strictly,
            // as the search in originalOffset() needs.
            if (x.before.isEmpty() && x.out.isEmpty() && x.after.isEmpty())
                continue;
            // The entry is made before the pieces are added, so it holds the place where the
            // token's text begins, opening wraps included.
            r.map.push_back({int(r.sql.size()), t[i].pos});
            for (const QString *piece : {&x.before, &x.out, &x.after})
                if (!piece->isEmpty())
                    r.sql += *piece;
        }
    }
};

} // namespace

Rewritten rewriteSql(const std::vector<Token> &tokens, const RewriteEnv &env) {
    // The Rewriter refers to the tokens it is given instead of copying them. These buffers for the
    // expanded statement are declared before it and so outlive it.
    std::vector<Token> quantified, datetime;
    Rewriter w(expandDatetime(expandQuantified(tokens, quantified), datetime), env);
    w.run();
    // Only the result is moved out; the edits and indexes go with w.
    return std::move(w.r);
}

std::vector<Token> viewQueryTokens(const std::vector<Token> &query) {
    std::vector<int> sig;  // indexes of the significant tokens
    for (int k = 0; k < int(query.size()); ++k)
        if (!query[k].blank())
            sig.push_back(k);
    auto at = [&](int j) -> const Token * { return j >= 0 && j < int(sig.size()) ? &query[sig[j]] : nullptr; };
    // One flag per open bracket: true while the walk is in a FROM list of that level. A subquery
    // starts with its own false flag, and closing it brings back the state around it.
    std::vector<bool> inFrom{false};  // per bracket depth
    std::vector<Token> out;
    out.reserve(query.size());
    int next = 0;  // first token of `query` not yet copied
    for (int j = 0; j < int(sig.size()); ++j) {
        const Token &x = *at(j);
        if (x.op("(")) {
            inFrom.push_back(false);
        } else if (x.op(")")) {
            // The lowest entry stays, so a stray ")" cannot empty the vector that back() reads.
            if (inFrom.size() > 1)
                inFrom.pop_back();
        } else if (x.word("FROM")) {
            inFrom.back() = true;
        } else if (x.is(Token::Ident) && endsFromList(x)) {
            inFrom.back() = false;
        }
        const Token *before = at(j - 1);
        // An owner before the name is replaced together with it: for "FROM sys.dual" the word that
        // must be FROM, a comma or a join stands three tokens back.
        const bool owner = before && before->op(".") && at(j - 2) &&
                           (at(j - 2)->word("SYS") || at(j - 2)->word("PUBLIC"));
        const Token *lead = owner ? at(j - 3) : before;
        // A column called dual, a call or the owner part of another name is no table and is copied
        // unchanged.
        if (!inFrom.back() || !x.word("DUAL") || !lead || (at(j + 1) && (at(j + 1)->op(".") || at(j + 1)->op("("))) ||
            !(lead->word("FROM") || lead->op(",") || joinWord(*lead)))
            continue;
        const int first = owner ? sig[j - 2] : sig[j];
        // Copies everything since the last replacement, blanks included, and `next` then moves
        // past DUAL. The insert after the loop adds the rest.
        out.insert(out.end(), query.begin() + next, query.begin() + first);
        const Token *alias = at(j + 1);
        // "FROM dual d" keeps its d as the alias of the subquery. Without an alias the name DUAL
        // is added, so that dual.dummy still resolves.
        const bool named = alias && (alias->is(Token::Quoted) || (alias->is(Token::Ident) && !clauseWord(*alias)));
        for (Token t : tokenize(named ? QStringLiteral("(SELECT 'X' AS DUMMY)") : QStringLiteral("(SELECT 'X' AS DUMMY) DUAL"))) {
            // The new tokens all stand at the place of the word they replace, so an error in them
            // points there.
            t.pos = x.pos;
            out.push_back(t);
        }
        next = sig[j] + 1;
    }
    out.insert(out.end(), query.begin() + next, query.end());
    return out;
}

} // namespace vesk::db::local
