// MERGE as the UPDATE, INSERT and DELETE statements Oracle defines it by, so
// that conversions, constraints and triggers act as for those statements:
//
//   MERGE INTO t [ta] USING {s | (query)} [sa] ON (cond)
//     [WHEN MATCHED THEN UPDATE SET c = e, ... [WHERE w] [DELETE WHERE d]]
//     [WHEN NOT MATCHED THEN INSERT [(c, ...)] VALUES (e, ...) [WHERE w]]
//
// The rows to update are fixed first (ORA-30926 when one is matched twice);
// then they are updated, the unmatched source rows inserted (never matched by
// the rows just inserted), and of the updated rows those DELETE WHERE holds
// for deleted. One statement: a failure undoes all of it.
#include "db/local/session.h"
#include "db/local/merge.h"

#include <QStringList>
#include <functional>

namespace vesk::db::local {

namespace {

// Keywords such as USING and ON pass this test too when unquoted, so callers that look for an
// optional alias must first rule out the keyword that may stand there.
bool isName(const Token &x) { return x.is(Token::Ident) || x.is(Token::Quoted); }

// One MERGE in two phases: parse() cuts the statement into text pieces and runs nothing, then
// run() pastes those pieces into ordinary statements for the session. The pieces keep the spelling
// of the original, so bind names and literals reach those statements as written. It holds
// references to the session and the tokens and must not outlive them.
struct Merge {
    LocalSession &c;
    const std::vector<Token> &sig;
    QString text;  // the statement as written
    int base = 0;  // the offset of its first token

    const Token &at(size_t k) const {
        // An index past the end yields this blank token, which matches no keyword, bracket or
        // name; the parser can therefore look ahead, as in at(k + 2), without checking bounds.
        static const Token none{Token::Space, 0, QString()};
        return k < sig.size() ? sig[k] : none;
    }
    int end() const { return int(text.size()); }
    [[noreturn]] void fail(size_t k, int code, const char *what) const {
        c.fail(code, QLatin1String(what), k < sig.size() ? at(k).pos : end());
    }
    // The index of the bracket closing the one at k; k must be on an opening bracket, or the depth
    // count goes wrong. Running out of tokens is ORA-00907.
    size_t match(size_t k) const {
        int depth = 0;
        for (size_t j = k; j < sig.size(); ++j)
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")") && --depth == 0)
                return j;
        fail(sig.size(), 907, "missing right parenthesis");
    }
    // The text of tokens a..b inclusive, as written.
    QString piece(size_t a, size_t b) const {
        // An empty clause arrives as b = a - 1 and becomes an empty string, which the rest of the
        // code treats as no condition.
        if (b < a)
            return {};
        // Token positions count from the start of the whole source, while text starts at base.
        // With base 10, a first token at 14 and a last one at 20 of length 3, this takes 9
        // characters from index 4, spaces and comments between them included.
        return text.mid(at(a).pos - base, at(b).pos + at(b).text.size() - at(a).pos);
    }
    // The index of the first of `words` at bracket depth 0 from k, else the end.
    size_t until(size_t k, std::initializer_list<const char *> words) const {
        // Counting brackets lets a subquery keep its own keywords: in SET c = (SELECT x FROM s
        // WHERE y = 1) WHERE d = 2 the search for WHERE stops at the second one.
        int depth = 0;
        for (size_t j = k; j < sig.size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (depth == 0)
                for (const char *w : words)
                    if (at(j).word(w) || (at(j).op(";") && *w == ';'))
                        return j;
        }
        return sig.size();
    }
    // A name, dotted, at k: its text and the index after it.
    size_t name(size_t k, QString &out) const {
        if (!isName(at(k)))
            fail(k, 903, "invalid table name");
        size_t j = k;
        // Goes on only when a dot is followed by a name: for hr.emp e it takes hr.emp and returns
        // the index of e.
        while (at(j + 1).op(".") && isName(at(j + 2)))
            j += 2;
        out = piece(k, j);
        return j + 1;
    }

    QString target, targetAlias, source, sourceAlias, on;
    QStringList setColumns, setValues;
    QString updateWhere, deleteWhere, insertColumns, insertValues, insertWhere;
    bool matched = false, notMatched = false;

    void parse() {
        if (!at(1).word("INTO"))
            fail(1, 925, "missing INTO keyword");
        size_t k = name(2, target);
        // Without an alias the last part of the name serves as one, emp for hr.emp, so the
        // statements built later can rely on targetAlias being set.
        targetAlias = at(k - 1).text;
        if (isName(at(k)) && !at(k).word("USING"))
            targetAlias = at(k++).text;
        if (!at(k).word("USING"))
            fail(k, 969, "missing ON keyword");
        ++k;
        if (at(k).op("(")) {
            const size_t close = match(k);
            // The brackets stay on the query, so that it can go into a FROM list as an inline
            // view; it has no alias unless one follows.
            source = piece(k, close);
            k = close + 1;
        } else {
            k = name(k, source);
            sourceAlias = at(k - 1).text;
        }
        if (isName(at(k)) && !at(k).word("ON"))
            sourceAlias = at(k++).text;
        if (!at(k).word("ON") || !at(k + 1).op("("))
            fail(k, 969, "missing ON keyword");
        const size_t onClose = match(k + 1);
        // Taken without its outer brackets, which matchedCondition() puts back.
        on = piece(k + 2, onClose - 1);
        const size_t onFrom = k + 2, onTo = onClose;
        k = onClose + 1;
        while (k < sig.size() && !at(k).op(";")) {
            if (!at(k).word("WHEN"))
                fail(k, 905, "missing keyword");
            // The two WHEN branches may come in either order, each at most once; run() keeps its
            // own order whatever was written.
            const bool not_ = at(k + 1).word("NOT");
            k += not_ ? 2 : 1;
            if (!at(k).word("MATCHED") || !at(k + 1).word("THEN"))
                fail(k, 905, "missing keyword");
            k += 2;
            if (!not_) {
                if (matched || !at(k).word("UPDATE") || !at(k + 1).word("SET"))
                    fail(k, 905, "missing keyword");
                matched = true;
                k += 2;
                const size_t stop = until(k, {"WHERE", "DELETE", "WHEN", ";"});
                size_t item = k;
                // Runs one step past the last token of the list so that the final assignment,
                // which no comma ends, is stored too. In a = f(1, 2), b = 3 the comma inside f is
                // at depth 1 and skipped, giving a with f(1, 2) and b with 3.
                for (size_t j = k, depth = 0; j <= stop; ++j) {
                    if (j < stop && at(j).op("("))
                        ++depth;
                    else if (j < stop && at(j).op(")"))
                        --depth;
                    if (j == stop || (depth == 0 && at(j).op(","))) {
                        // column = value; a column qualified by the target's alias
                        size_t col = item;
                        if (at(col + 1).op(".") && isName(at(col + 2)))
                            col += 2;
                        if (!isName(at(col)) || !at(col + 1).op("="))
                            fail(col, 927, "missing equal sign");
                        setColumns << at(col).text;
                        setValues << piece(col + 2, j - 1);
                        // Besides giving Oracle's error, this keeps the match stable: run()
                        // evaluates ON again after the UPDATE, which works because no SET column
                        // takes part in it.
                        if (refersTo(onFrom, onTo, at(col).name().toUpper()))
                            c.fail(38104, QStringLiteral("Columns referenced in the ON Clause cannot be updated: \"%1\".\"%2\"")
                                              .arg(targetAlias.toUpper(), at(col).name().toUpper()),
                                   at(col).pos);
                        item = j + 1;
                    }
                }
                k = stop;
                if (at(k).word("WHERE")) {
                    const size_t e = until(k + 1, {"DELETE", "WHEN", ";"});
                    updateWhere = piece(k + 1, e - 1);
                    k = e;
                }
                if (at(k).word("DELETE")) {
                    if (!at(k + 1).word("WHERE"))
                        fail(k + 1, 905, "missing keyword");
                    const size_t e = until(k + 2, {"WHEN", ";"});
                    deleteWhere = piece(k + 2, e - 1);
                    k = e;
                }
            } else {
                if (notMatched || !at(k).word("INSERT"))
                    fail(k, 905, "missing keyword");
                notMatched = true;
                ++k;
                if (at(k).op("(")) {
                    // the columns, a qualifier (the target's alias) left out
                    const size_t close = match(k);
                    QStringList cols;
                    // A name followed by a dot is a qualifier and dropped: (ta.id, ta.name)
                    // becomes (id, name).
                    for (size_t j = k + 1; j < close; ++j)
                        if (isName(at(j)) && !at(j + 1).op("."))
                            cols << at(j).text;
                    insertColumns = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
                    k = close + 1;
                }
                if (!at(k).word("VALUES") || !at(k + 1).op("("))
                    fail(k, 926, "missing VALUES keyword");
                const size_t close = match(k + 1);
                insertValues = piece(k + 2, close - 1);
                k = close + 1;
                if (at(k).word("WHERE")) {
                    const size_t e = until(k + 1, {"WHEN", ";"});
                    insertWhere = piece(k + 1, e - 1);
                    k = e;
                }
            }
        }
        if (!matched && !notMatched)
            fail(k, 905, "missing keyword");
    }
    // Whether the ON condition names the target's column `col`.
    bool refersTo(size_t from, size_t to, const QString &col) const {
        // An unqualified name counts as the target's column; a qualified one only when its
        // qualifier is the target's alias, in any case.
        for (size_t j = from; j < to; ++j)
            if (isName(at(j)) && at(j).name().toUpper() == col &&
                (!at(j - 1).op(".") || at(j - 2).name().toUpper() == targetAlias.toUpper()))
                return true;
        return false;
    }

    // A rowid that reads as a 64-bit integer goes in bare, any other as a quoted string with its
    // quotes doubled: 12 stays 12, a'b becomes 'a''b'.
    static QString rowidLiteral(const QString &id) {
        bool whole = false;
        id.toLongLong(&whole);
        return whole ? id : QLatin1Char('\'') + QString(id).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
    QString sourceRef() const { return source + (sourceAlias.isEmpty() ? QString() : QLatin1Char(' ') + sourceAlias); }
    // Both parts are bracketed because either may hold an OR: a = b OR c = d with x > 1 must
    // become (a = b OR c = d) AND (x > 1), or the AND would bind to c = d alone.
    QString matchedCondition(const QString &extra) const {
        return QLatin1Char('(') + on + QLatin1Char(')') + (extra.isEmpty() ? QString() : QStringLiteral(" AND (") + extra + QLatin1Char(')'));
    }

    // The full bind list goes to each statement, and n takes the counts that do not matter. The
    // markers of a statement are filled by a single arg() call, so a %1 in the user's own text, as
    // in LIKE '%1', is left alone; chained calls would replace it.
    int run(std::vector<driver::Bind> &binds) {
        int rows = 0, n = 0;
        QStringList rowids;
        if (matched) {
            {
                // The UPDATE's WHERE is part of the test, so a target row joined to two source
                // rows is accepted when only one of the pairs passes it.
                auto cur = c.run(QStringLiteral("SELECT 1 FROM %1 %2, %3 WHERE %4 GROUP BY %2.ROWID HAVING COUNT(*) > 1")
                                     .arg(target, targetAlias, sourceRef(), matchedCondition(updateWhere)),
                                 binds, n);
                if (cur && cur->next())
                    c.fail(30926, QStringLiteral("unable to get a stable set of rows in the source tables"), 0);
            }
            // The rowids are collected before any change, since the UPDATE may alter the columns
            // its own WHERE tests, as in SET qty = 0 WHERE qty > 0, and the DELETE step must still
            // find the same rows.
            auto cur = c.run(QStringLiteral("SELECT %2.ROWID FROM %1 %2, %3 WHERE %4")
                                 .arg(target, targetAlias, sourceRef(), matchedCondition(updateWhere)),
                             binds, n);
            while (cur && cur->next())
                rowids << rowidLiteral(cur->stringValue(0));
        }
        // the rows to update, a few hundred to a statement
        auto chunks = [&](const std::function<void(const QString &)> &each) {
            for (qsizetype i = 0; i < rowids.size(); i += 500)
                each(rowids.mid(i, 500).join(QLatin1Char(',')));
        };
        if (matched) {
            QStringList sets;
            // Each value is a subquery tied to the row being updated. It repeats the UPDATE's
            // WHERE to pick the same single source row that the ORA-30926 check allowed.
            for (qsizetype i = 0; i < setColumns.size(); ++i)
                sets << QStringLiteral("%1 = (SELECT %2 FROM %3 WHERE %4)")
                            .arg(setColumns[i], setValues[i], sourceRef(), matchedCondition(updateWhere));
            chunks([&](const QString &ids) {
                int updated = 0;
                c.run(QStringLiteral("UPDATE %1 %2 SET %3 WHERE %2.ROWID IN (%4)")
                          .arg(target, targetAlias, sets.join(QStringLiteral(", ")), ids),
                      binds, updated);
                rows += updated;
            });
        }
        if (notMatched) {
            int inserted = 0;
            // The match test leaves out the UPDATE's WHERE: a source row whose target exists but
            // was not updated is still matched and must not be inserted. This has to run before
            // the DELETE, or source rows whose target was just deleted would look unmatched and be
            // inserted again.
            c.run(QStringLiteral("INSERT INTO %1 %2 SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %1 %5 WHERE %6)%7")
                      .arg(target, insertColumns, insertValues, sourceRef(), targetAlias, matchedCondition({}),
                           insertWhere.isEmpty() ? QString() : QStringLiteral(" AND (") + insertWhere + QLatin1Char(')')),
                  binds, inserted);
            rows += inserted;
        }
        // of the updated rows, those DELETE WHERE holds for, on their new values
        if (!deleteWhere.isEmpty())
            chunks([&](const QString &ids) {
                QStringList gone;
                auto cur = c.run(QStringLiteral("SELECT %2.ROWID FROM %1 %2, %3 WHERE %2.ROWID IN (%4) AND %5")
                                     .arg(target, targetAlias, sourceRef(), ids, matchedCondition(deleteWhere)),
                                 binds, n);
                while (cur && cur->next())
                    gone << rowidLiteral(cur->stringValue(0));
                // Ends the read before the DELETE changes the same table.
                cur.reset();
                if (!gone.isEmpty())
                    c.run(QStringLiteral("DELETE FROM %1 WHERE ROWID IN (%2)").arg(target, gone.join(QLatin1Char(','))),
                          binds, n);
            });
        // Deleted rows are not added, having been counted as updated: 3 updated, 1 of them deleted
        // and 2 inserted gives 5.
        return rows;
    }
};

} // namespace

void mergeStatement(LocalSession &c, const std::vector<Token> &tokens, const std::vector<Token> &sig,
                    std::vector<driver::Bind> &binds, int &rows) {
    Merge m{c, sig, {}};
    m.base = tokens.empty() ? 0 : tokens.front().pos;
    // Joining all tokens, not just those in sig, restores the written text, so that a token's
    // position less base is its index there; piece() depends on this.
    for (const Token &t : tokens)
        m.text += t.text;
    // Parsing comes before the savepoint, so a syntax error is raised with nothing run.
    m.parse();
    int n = 0;
    c.run(QStringLiteral("SAVEPOINT ora_merge"), binds, n);
    try {
        rows = m.run(binds);
    } catch (...) {
        // Undoes only the work of this MERGE and keeps the transaction's earlier changes; the
        // error then goes on to the caller, whose rows is left as it was.
        c.run(QStringLiteral("ROLLBACK TO ora_merge"), binds, n);
        throw;
    }
}

} // namespace vesk::db::local
