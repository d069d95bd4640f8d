// PL/SQL of the local database: anonymous blocks run by a small interpreter
// over the registry of built-in procedures and functions. Expressions and
// conditions are evaluated by SQLite; local variables travel as binds.
#include "db/local/catalog.h"
#include "db/local/connection.h"
#include "db/local/ddl.h"
#include "db/local/local.h"
#include "db/local/plsql.h"
#include "db/local/registry.h"
#include "db/local/sqlite.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <thread>

namespace vesk::db::local {

namespace {

struct Var {
    TOracleType type = otString;
    QVariant value;
    bool boolean = false;
};

struct Flow {  // an error leaving a block
};

TOracleType typeOfName(const QString &t) {
    QString u = t.toUpper();
    if (u == QLatin1String("NUMBER") || u == QLatin1String("FLOAT") || u == QLatin1String("REAL"))
        return otFloat;
    if (u == QLatin1String("INTEGER") || u == QLatin1String("PLS_INTEGER") || u == QLatin1String("BINARY_INTEGER") ||
        u == QLatin1String("NATURAL") || u == QLatin1String("POSITIVE") || u == QLatin1String("INT"))
        return otInteger;
    if (u == QLatin1String("DATE") || u == QLatin1String("TIMESTAMP"))
        return otDate;
    if (u == QLatin1String("CLOB"))
        return otCLOB;
    if (u == QLatin1String("BLOB") || u == QLatin1String("RAW"))
        return otBLOB;
    if (u == QLatin1String("LONG"))
        return otLong;
    return otString;
}

class Interpreter {
public:
    Interpreter(LocalConnection &c, const QString &text, const std::vector<Token> &tokens,
                std::vector<driver::Bind> &binds)
        : c_(c), text_(text), binds_(binds), t_(significant(tokens)) {}

    void run() {
        for (const Token &x : t_)
            if (x.is(Token::Bind) && !findBind(x.text.mid(1).toUpper())) {
                int line, col;
                lineAndColumn(text_, x.pos, line, col);
                throw EOracleError(1008, EOracleError::format(1008, QStringLiteral("not all variables bound")), line, col);
            }
        size_t k = block(0, true);
        if (k < t_.size() && !(k + 1 == t_.size() && at(k).op("/")))
            compileError(k, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(at(k).text));
    }

private:
    LocalConnection &c_;
    QString text_;
    std::vector<driver::Bind> &binds_;
    std::vector<Token> t_;
    std::vector<QHash<QString, Var>> scopes_;
    qlonglong rowCount_ = 0;
    int sqlCode_ = 0;
    QString sqlErrm_;

    const Token &at(size_t k) const {
        static const Token none{Token::Space, 0, QString()};
        return k < t_.size() ? t_[k] : none;
    }

    [[noreturn]] void compileError(size_t k, const QString &pls) {
        int line, col;
        lineAndColumn(text_, at(std::min(k, t_.size() - 1)).pos, line, col);
        throw EOracleError(6550, EOracleError::format(6550, QStringLiteral("line %1, column %2:\n%3").arg(line).arg(col).arg(pls)),
                           line, col);
    }
    // A run-time error keeps its code; it is located at the statement.
    [[noreturn]] void located(const EOracleError &e, size_t k) {
        if (e.ErrorLine() > 0)
            throw e;
        int line, col;
        lineAndColumn(text_, at(k).pos, line, col);
        throw EOracleError(e.ErrorCode(), e.Message(), line, col);
    }
    void expect(size_t k, const char *w) {
        if (!(at(k).word(w) || at(k).op(w)))
            compileError(k, QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting \"%2\"")
                                .arg(at(k).text.isEmpty() ? QStringLiteral("end-of-file") : at(k).text, QLatin1String(w)));
    }

    Var *findVar(const QString &name) {
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto f = it->find(name.toUpper());
            if (f != it->end())
                return &*f;
        }
        return nullptr;
    }
    driver::Bind *findBind(const QString &name) {
        for (auto &b : binds_)
            if (b.name == name)
                return &b;
        return nullptr;
    }

    // ---- blocks

    size_t block(size_t k, bool outer) {
        scopes_.emplace_back();
        struct Pop {
            std::vector<QHash<QString, Var>> &s;
            ~Pop() { s.pop_back(); }
        } pop{scopes_};
        if (at(k).word("DECLARE"))
            k = declarations(k + 1);
        expect(k, "BEGIN");
        size_t bodyStart = k + 1;
        size_t excStart = 0, end = 0;
        // find EXCEPTION and END of this block
        size_t j = bodyStart;
        for (;;) {
            if (j >= t_.size())
                compileError(t_.size() - 1, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
            if (at(j).word("EXCEPTION")) {
                excStart = j;
                j = skipStatements(j + 1, true);
                continue;
            }
            if (at(j).word("END")) {
                end = j;
                break;
            }
            j = skipStatement(j);
        }
        try {
            statements(bodyStart, excStart ? excStart : end);
        } catch (const EOracleError &e) {
            if (!excStart || !handle(e, excStart + 1, end))
                throw;
        }
        size_t after = end + 1;
        if (at(after).is(Token::Ident) && !at(after).word("EXCEPTION"))
            ++after;
        if (outer || !at(after).op(";")) {
            if (at(after).op(";"))
                ++after;
            return after;
        }
        return after + 1;
    }

    size_t declarations(size_t k) {
        while (k < t_.size() && !at(k).word("BEGIN")) {
            if (!at(k).is(Token::Ident))
                compileError(k, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(at(k).text));
            QString name = at(k).upper();
            size_t j = k + 1;
            if (at(j).word("CONSTANT"))
                ++j;
            if (at(j).word("EXCEPTION") || at(j).word("CURSOR") || at(j).word("TYPE") || at(j).word("PROCEDURE") ||
                at(j).word("FUNCTION"))
                compileError(j, QStringLiteral("PLS-00999: %1 declarations are not supported by the local database")
                                    .arg(at(j).upper()));
            Var v;
            QString type = at(j).upper();
            if (at(j + 1).op(".") && at(j + 3).op("%")) {  // table.column%TYPE
                v.type = otString;
                j += 5;
            } else {
                v.type = typeOfName(type);
                v.boolean = type == QLatin1String("BOOLEAN");
                ++j;
                if (at(j).op("("))
                    while (j < t_.size() && !at(j).op(")"))
                        ++j, void();
                if (at(j).op(")"))
                    ++j;
            }
            if (at(j).word("NOT") && at(j + 1).word("NULL"))
                j += 2;
            size_t e = j;
            while (e < t_.size() && !at(e).op(";"))
                ++e;
            if (at(j).op(":=") || at(j).word("DEFAULT"))
                v.value = convert(eval(j + 1, e), v);
            scopes_.back().insert(name, v);
            k = e + 1;
        }
        return k;
    }

    bool handle(const EOracleError &e, size_t k, size_t end) {
        static const QHash<QString, int> named{{QStringLiteral("NO_DATA_FOUND"), 1403},
                                               {QStringLiteral("TOO_MANY_ROWS"), 1422},
                                               {QStringLiteral("DUP_VAL_ON_INDEX"), 1},
                                               {QStringLiteral("ZERO_DIVIDE"), 1476},
                                               {QStringLiteral("VALUE_ERROR"), 6502},
                                               {QStringLiteral("INVALID_NUMBER"), 1722}};
        if (e.ErrorCode() == 1013)
            return false;  // a break is never swallowed
        while (k < end && at(k).word("WHEN")) {
            size_t then = k + 1;
            bool match = false;
            while (then < end && !at(then).word("THEN")) {
                if (at(then).word("OTHERS"))
                    match = true;
                else if (named.value(at(then).upper(), -1) == e.ErrorCode())
                    match = true;
                ++then;
            }
            size_t stop = skipStatements(then + 1, true);
            if (match) {
                sqlCode_ = -e.ErrorCode();
                sqlErrm_ = e.Message();
                statements(then + 1, stop);
                return true;
            }
            k = stop;
        }
        return false;
    }

    // ---- statement scanning

    // Index after the statement starting at k (its ";" included).
    size_t skipStatement(size_t k) {
        if (at(k).word("IF")) {
            size_t j = k + 1;
            for (;;) {
                if (j >= t_.size())
                    compileError(k, QStringLiteral("PLS-00103: missing END IF"));
                if (at(j).word("END") && at(j + 1).word("IF"))
                    return j + 3;
                if (at(j).word("THEN") || at(j).word("ELSE")) {
                    j = skipStatements(j + 1, false);
                    continue;
                }
                ++j;
            }
        }
        if (at(k).word("BEGIN") || at(k).word("DECLARE")) {
            size_t j = k + 1;
            if (at(k).word("DECLARE"))
                while (j < t_.size() && !at(j).word("BEGIN"))
                    ++j;
            ++j;
            for (;;) {
                if (j >= t_.size())
                    compileError(k, QStringLiteral("PLS-00103: missing END"));
                if (at(j).word("END")) {
                    j += 1;
                    if (at(j).is(Token::Ident))
                        ++j;
                    return j + 1;
                }
                if (at(j).word("EXCEPTION"))
                    ++j;
                j = skipStatement(j);
            }
        }
        if (at(k).word("LOOP") || at(k).word("WHILE") || at(k).word("FOR") || at(k).word("CASE") ||
            at(k).word("GOTO"))
            compileError(k, QStringLiteral("PLS-00999: %1 statements are not supported by the local database").arg(at(k).upper()));
        int depth = 0, cases = 0;
        for (size_t j = k; j < t_.size(); ++j) {
            if (at(j).op("("))
                ++depth;
            else if (at(j).op(")"))
                --depth;
            else if (at(j).word("CASE"))
                ++cases;
            else if (at(j).word("END") && cases > 0)
                --cases;
            else if (depth == 0 && cases == 0 && at(j).op(";"))
                return j + 1;
        }
        compileError(t_.size() - 1, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting \";\""));
    }

    // Skips statements up to a word that ends a statement list.
    size_t skipStatements(size_t k, bool inHandler) {
        while (k < t_.size()) {
            const Token &x = at(k);
            if (x.word("END") || x.word("ELSIF") || x.word("ELSE") || x.word("EXCEPTION") ||
                (inHandler && x.word("WHEN")))
                return k;
            k = skipStatement(k);
        }
        return k;
    }

    void statements(size_t k, size_t end) {
        while (k < end) {
            c_.checkBreak();
            k = statement(k);
        }
    }

    // ---- statements

    size_t statement(size_t k) {
        const Token &x = at(k);
        size_t next = skipStatement(k);
        size_t semi = next - 1;
        try {
            if (x.word("NULL") && at(k + 1).op(";"))
                return next;
            if (x.word("BEGIN") || x.word("DECLARE")) {
                block(k, false);
                return next;
            }
            if (x.word("IF")) {
                ifStatement(k);
                return next;
            }
            if (x.word("COMMIT")) {
                c_.commit();
                return next;
            }
            if (x.word("ROLLBACK")) {
                c_.rollback();
                return next;
            }
            if (x.word("RAISE")) {
                if (at(k + 1).op(";")) {
                    if (sqlCode_ != 0)
                        throw EOracleError(-sqlCode_, sqlErrm_);
                    compileError(k, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"));
                }
                compileError(k, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(at(k + 1).upper()));
            }
            if (x.word("RETURN"))
                compileError(k, QStringLiteral("PLS-00372: In a procedure, RETURN statement cannot contain an expression"));
            if (x.word("EXECUTE") && at(k + 1).word("IMMEDIATE")) {
                executeImmediate(k + 2, semi);
                return next;
            }
            if (x.word("SELECT")) {
                selectInto(k, semi);
                return next;
            }
            if (x.word("OPEN") && at(k + 1).is(Token::Bind) && at(k + 2).word("FOR")) {
                openFor(k + 1, k + 3, semi);
                return next;
            }
            if (x.word("INSERT") || x.word("UPDATE") || x.word("DELETE") || x.word("LOCK")) {
                int rows = 0;
                runSql(k, semi, rows);
                rowCount_ = rows;
                return next;
            }
            // assignment
            size_t j = k;
            while (j < semi && !at(j).op(":=") && !at(j).op("("))
                ++j;
            if (at(j).op(":=")) {
                assign(k, j, eval(j + 1, semi));
                return next;
            }
            call(k, semi);
        } catch (const EOracleError &e) {
            located(e, k);
        }
        return next;
    }

    void ifStatement(size_t k) {
        size_t cond = k + 1;
        bool done = false;
        for (;;) {
            size_t then = cond;
            while (then < t_.size() && !at(then).word("THEN"))
                ++then;
            size_t stop = skipStatements(then + 1, false);
            if (!done && truth(cond, then)) {
                statements(then + 1, stop);
                done = true;
            }
            if (at(stop).word("ELSIF")) {
                cond = stop + 1;
                continue;
            }
            if (at(stop).word("ELSE")) {
                size_t end = skipStatements(stop + 1, false);
                if (!done)
                    statements(stop + 1, end);
                return;
            }
            return;  // END IF
        }
    }

    void assign(size_t from, size_t to, const QVariant &value) {
        if (to == from + 1 && at(from).is(Token::Bind)) {
            QString name = at(from).text.mid(1).toUpper();
            driver::Bind *b = findBind(name);
            if (!b)
                throw EOracleError(1008, EOracleError::format(1008, QStringLiteral("not all variables bound")));
            if (b->type == otCursor) {
                if (!value.canConvert<driver::CursorRef>() || !value.value<driver::CursorRef>())
                    compileError(from, QStringLiteral("PLS-00382: expression is of wrong type"));
                b->cursor = value.value<driver::CursorRef>();
                return;
            }
            b->value = convertTo(value, b->type);
            return;
        }
        if (to == from + 1 && at(from).is(Token::Ident)) {
            Var *v = findVar(at(from).upper());
            if (!v)
                compileError(from, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(at(from).upper()));
            v->value = convert(value, *v);
            return;
        }
        compileError(from, QStringLiteral("PLS-00103: this assignment target is not supported by the local database"));
    }

    static QVariant convert(const QVariant &v, const Var &var) {
        if (var.boolean)
            return v;
        return convertTo(v, var.type);
    }

    // ---- expressions

    // SQL text of tokens [from, to) with variables turned into binds.
    QString sqlOf(size_t from, size_t to, std::vector<driver::Bind> &binds) {
        QString sql;
        int last = -1;
        for (size_t j = from; j < to; ++j) {
            const Token &x = at(j);
            if (last >= 0 && x.pos > last)
                sql += QLatin1Char(' ');
            last = x.pos + int(x.text.size());
            if (x.is(Token::Ident) && !at(j - 1).op(".") && !at(j + 1).op("(") && !at(j + 1).op(".")) {
                QString u = x.upper();
                if (Var *v = findVar(u)) {
                    QString b = QStringLiteral("PLV_") + u;
                    bool have = false;
                    for (auto &e : binds)
                        have |= e.name == b;
                    if (!have)
                        binds.push_back({b, v->type, v->boolean ? QVariant(v->value.toBool() ? 1 : 0) : v->value, {}});
                    sql += QLatin1Char(':') + b;
                    continue;
                }
                if (u == QLatin1String("TRUE") || u == QLatin1String("FALSE")) {
                    sql += u == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0");
                    continue;
                }
                if (u == QLatin1String("SQLCODE")) {
                    sql += QString::number(sqlCode_);
                    continue;
                }
                if (u == QLatin1String("SQLERRM")) {
                    sql += QLatin1Char('\'') + QString(sqlErrm_).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
                    continue;
                }
            }
            if (x.word("SQL") && at(j + 1).op("%")) {
                QString attr = at(j + 2).upper();
                sql += attr == QLatin1String("ROWCOUNT") ? QString::number(rowCount_)
                     : attr == QLatin1String("FOUND")    ? QString::number(rowCount_ > 0 ? 1 : 0)
                                                         : QString::number(rowCount_ == 0 ? 1 : 0);
                j += 2;
                continue;
            }
            if (x.is(Token::Bind)) {
                QString n = x.text.mid(1).toUpper();
                if (!findBind(n))
                    throw EOracleError(1008, EOracleError::format(1008, QStringLiteral("not all variables bound")));
            }
            sql += x.text;
        }
        for (auto &b : binds_)
            binds.push_back(b);
        return sql;
    }

    QVariant eval(size_t from, size_t to) {
        if (from >= to)
            compileError(from, QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting an expression").arg(at(from).text));
        if (to == from + 1) {  // fast paths
            const Token &x = at(from);
            if (x.is(Token::String))
                return x.text == QLatin1String("''") ? QVariant()
                                                     : QVariant(x.text.mid(1, x.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'")));
            if (x.is(Token::Number) && !x.text.contains(QLatin1Char('.')) && !x.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                return x.text.toLongLong();
            if (x.is(Token::Bind))
                if (driver::Bind *b = findBind(x.text.mid(1).toUpper()))
                    return b->value;
            if (x.is(Token::Ident))
                if (Var *v = findVar(x.upper()))
                    return v->value;
            if (x.word("NULL"))
                return {};
        }
        std::vector<driver::Bind> binds;
        QString sql = QStringLiteral("select ") + sqlOf(from, to, binds) + QStringLiteral(" from dual");
        int rows = 0;
        auto cur = c_.run(sql, binds, rows, -1);
        if (!cur || !cur->next())
            return {};
        QVariant v = cur->value(0);
        return v;
    }

    bool truth(size_t from, size_t to) {
        std::vector<driver::Bind> binds;
        QString sql = QStringLiteral("select case when ") + sqlOf(from, to, binds) + QStringLiteral(" then 1 else 0 end from dual");
        int rows = 0;
        auto cur = c_.run(sql, binds, rows, -1);
        return cur && cur->next() && cur->value(0).toInt() == 1;
    }

    std::unique_ptr<driver::Cursor> runSql(size_t from, size_t to, int &rows) {
        std::vector<driver::Bind> binds;
        QString sql = sqlOf(from, to, binds);
        auto cur = c_.run(sql, binds, rows, -1);
        // out values of the block's binds are not changed by SQL
        return cur;
    }

    // OPEN :c FOR <query>: the caller's cursor variable gets the query's rows.
    void openFor(size_t var, size_t from, size_t semi) {
        driver::Bind *b = findBind(at(var).text.mid(1).toUpper());
        if (!b)
            throw EOracleError(1008, EOracleError::format(1008, QStringLiteral("not all variables bound")));
        if (b->type != otCursor)
            compileError(var, QStringLiteral("PLS-00382: expression is of wrong type"));
        int rows = 0;
        b->cursor = runSql(from, semi, rows);
        b->value = QVariant::fromValue(b->cursor);
    }

    void selectInto(size_t k, size_t semi) {
        size_t into = k;
        while (into < semi && !at(into).word("INTO"))
            ++into;
        if (into == semi)
            compileError(k, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
        size_t from = into + 1;
        std::vector<std::pair<size_t, size_t>> targets;
        size_t s = from;
        while (from < semi && !at(from).word("FROM")) {
            if (at(from).op(",")) {
                targets.push_back({s, from});
                s = from + 1;
            }
            ++from;
        }
        targets.push_back({s, from});
        std::vector<driver::Bind> binds;
        QString sql = sqlOf(k, into, binds) + QLatin1Char(' ') + sqlOf(from, semi, binds);
        int rows = 0;
        auto cur = c_.run(sql, binds, rows, -1);
        if (!cur || !cur->next())
            throw EOracleError(1403, EOracleError::format(1403, QStringLiteral("no data found")));
        std::vector<QVariant> values;
        for (size_t i = 0; i < targets.size(); ++i)
            values.push_back(i < cur->columns().size() ? cur->value(int(i)) : QVariant());
        if (cur->next())
            throw EOracleError(1422, EOracleError::format(1422, QStringLiteral("exact fetch returns more than requested number of rows")));
        if (targets.size() != cur->columns().size())
            throw EOracleError(913, EOracleError::format(913, QStringLiteral("too many values")));
        for (size_t i = 0; i < targets.size(); ++i)
            assign(targets[i].first, targets[i].second, values[i]);
        rowCount_ = 1;
    }

    void executeImmediate(size_t k, size_t semi) {
        size_t using_ = k;
        while (using_ < semi && !at(using_).word("USING") && !at(using_).word("INTO"))
            ++using_;
        if (using_ < semi)
            compileError(using_, QStringLiteral("PLS-00999: EXECUTE IMMEDIATE ... %1 is not supported by the local database").arg(at(using_).upper()));
        QString sql = eval(k, semi).toString();
        std::vector<driver::Bind> none;
        int rows = 0;
        auto tokens = significant(sql);
        if (!tokens.empty() && (tokens[0].word("BEGIN") || tokens[0].word("DECLARE"))) {
            Interpreter inner(c_, sql, tokenize(sql), none);
            inner.run();
        } else {
            c_.run(sql, none, rows, -1);
        }
        rowCount_ = rows;
    }

    void call(size_t k, size_t semi) {
        // name[.name[.name]] [( args )]
        QStringList parts;
        size_t j = k;
        while (j < semi && (at(j).is(Token::Ident) || at(j).is(Token::Quoted))) {
            parts << at(j).name().toUpper();
            if (!at(j + 1).op("."))
                break;
            j += 2;
        }
        if (parts.isEmpty())
            compileError(k, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(at(k).text));
        ++j;
        QString schema;
        if (parts.size() > 1 && c_.isSchema(parts.first()) && !findBuiltin(parts.join(QLatin1Char('.'))))
            schema = parts.takeFirst();
        QString name = parts.join(QLatin1Char('.'));
        auto b = findBuiltin(name);
        if (!b) {
            Stmt q(c_.catalog(), QStringLiteral("select object_type from objects where object_name=? and object_type in "
                                                "('PROCEDURE','FUNCTION','PACKAGE')"));
            q.bind(1, parts.first());
            if (q.step())
                throw EOracleError(3001, EOracleError::format(3001, QStringLiteral(
                    "unimplemented feature: stored PL/SQL %1 cannot run in the local database").arg(name)));
            compileError(k, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
        }
        if (!b->proc)
            compileError(k, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name));
        // arguments
        struct ArgRef {
            size_t from, to;
            int index;
        };
        std::vector<ArgRef> refs;
        Args args;
        if (at(j).op("(")) {
            size_t close = j;
            int depth = 0;
            for (; close < semi; ++close) {
                if (at(close).op("("))
                    ++depth;
                else if (at(close).op(")") && --depth == 0)
                    break;
            }
            size_t s = j + 1;
            depth = 0;
            int positional = 0;
            for (size_t e = j + 1; e <= close; ++e) {
                if (at(e).op("("))
                    ++depth;
                else if (at(e).op(")") && e != close)
                    --depth;
                if ((depth == 0 && at(e).op(",")) || e == close) {
                    if (e == s)
                        break;
                    int index = positional++;
                    size_t vs = s;
                    if (at(s + 1).op("=>")) {
                        index = int(b->params.indexOf(at(s).upper()));
                        if (index < 0)
                            compileError(s, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
                        vs = s + 2;
                    }
                    while (args.size() <= index)
                        args << QVariant();
                    args[index] = eval(vs, e);
                    refs.push_back({vs, e, index});
                    s = e + 1;
                }
            }
            j = close + 1;
        }
        int given = int(args.size());
        if (given < b->minArgs || (b->maxArgs >= 0 && given > b->maxArgs))
            compileError(k, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(name));
        if (j != semi)
            compileError(j, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(at(j).text));
        Session session(c_);
        session.setSchema(schema);
        Args before = args;
        b->proc(session, args);
        for (const ArgRef &r : refs) {
            if (r.to != r.from + 1 || r.index >= args.size())
                continue;
            const QVariant &now = args[r.index];
            const QVariant &was = before[r.index];
            if (now == was && now.typeId() == was.typeId())
                continue;
            const Token &x = at(r.from);
            if (x.is(Token::Bind) || (x.is(Token::Ident) && findVar(x.upper())))
                assign(r.from, r.to, now);
        }
    }
};

} // namespace

void runPlsql(LocalConnection &c, const QString &text, const std::vector<Token> &tokens,
              std::vector<driver::Bind> &binds) {
    Interpreter(c, text, tokens, binds).run();
}

void runTriggerBody(LocalConnection &, const TriggerCall &call) {
    throw EOracleError(3001, EOracleError::format(3001, QStringLiteral(
        "unimplemented feature: trigger %1.%2 cannot run in the local database yet").arg(call.owner, call.name)));
}

bool triggerCondition(LocalConnection &, const QString &, const TriggerCall &call) {
    throw EOracleError(3001, EOracleError::format(3001, QStringLiteral(
        "unimplemented feature: trigger %1.%2 cannot run in the local database yet").arg(call.owner, call.name)));
}

// ------------------------------------------------------------------ Session

QString Session::user() const { return c_.user(); }
int Session::sessionId() const { return c_.sessionId(); }
QString Session::databaseFolder() const { return c_.folder(); }
bool Session::broken() const { return c_.broken(); }
std::any &Session::stateSlot(const QString &package) { return c_.packageState[package.toUpper()]; }

namespace {
std::vector<driver::Bind> bindsOf(const QVariantMap &m) {
    std::vector<driver::Bind> out;
    for (auto it = m.begin(); it != m.end(); ++it) {
        QString n = it.key().toUpper();
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        TOracleType t = otString;
        switch (it.value().typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            t = otInteger;
            break;
        case QMetaType::Double:
            t = otFloat;
            break;
        case QMetaType::QDateTime:
            t = otDate;
            break;
        case QMetaType::QByteArray:
            t = otBLOB;
            break;
        default:
            break;
        }
        out.push_back({n, t, it.value(), {}});
    }
    return out;
}
}

std::vector<QVariantList> Session::query(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int rows = 0;
    auto cur = c_.run(sql, b, rows, -1);
    std::vector<QVariantList> out;
    if (!cur)
        return out;
    const int n = int(cur->columns().size());
    while (cur->next()) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << cur->value(i);
        out.push_back(row);
    }
    return out;
}

namespace {
// Rows read at once, so that the cursor outlives the statement that made it.
class RowsCursor : public driver::Cursor {
public:
    std::vector<driver::Column> cols;
    std::vector<QVariantList> rows;
    size_t next_ = 0;
    const std::vector<driver::Column> &columns() const override { return cols; }
    bool next() override { return next_++ < rows.size(); }
    QVariant value(int column) const override {
        return next_ >= 1 && next_ <= rows.size() ? rows[next_ - 1].value(column) : QVariant();
    }
};
}

driver::CursorRef Session::openCursor(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int n = 0;
    auto cur = c_.run(sql, b, n, -1);
    auto out = std::make_shared<RowsCursor>();
    if (!cur)
        return out;
    out->cols = cur->columns();
    const int width = int(out->cols.size());
    while (cur->next()) {
        QVariantList row;
        for (int i = 0; i < width; ++i)
            row << cur->value(i);
        out->rows.push_back(row);
    }
    return out;
}

int Session::execute(const QString &sql, const QVariantMap &binds) {
    auto b = bindsOf(binds);
    int rows = 0;
    auto tokens = tokenize(sql);
    for (auto &t : tokens)
        if (!t.blank()) {
            if (t.word("BEGIN") || t.word("DECLARE")) {
                runPlsql(c_, sql, tokens, b);
                return 0;
            }
            break;
        }
    c_.run(sql, b, rows, -1);
    return rows;
}

void Session::putLine(const QString &line) {
    if (!c_.outputEnabled)
        return;
    QString full = c_.outputPartial + line;
    c_.outputPartial.clear();
    int bytes = int(full.toUtf8().size());
    if (c_.outputBytes + bytes > c_.outputLimit)
        raise(20000, QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(c_.outputLimit));
    c_.outputBytes += bytes;
    c_.outputLines << full;
}

void Session::raise(int code, const QString &text) {
    throw EOracleError(code, EOracleError::format(code, text));
}

// ------------------------------------------------------------------ stored units

namespace {
QString unitType(const std::vector<Token> &sig, size_t &k) {
    k = 1;
    if (sig[k].word("OR"))
        k += 2;
    while (sig[k].word("EDITIONABLE") || sig[k].word("NONEDITIONABLE"))
        ++k;
    QString type = sig[k].upper();
    if ((type == QLatin1String("PACKAGE") || type == QLatin1String("TYPE")) && k + 1 < sig.size() && sig[k + 1].word("BODY")) {
        type += QStringLiteral(" BODY");
        ++k;
    }
    ++k;
    return type;
}

void setErrors(LocalConnection &c, const QString &owner, const QString &name, const QString &type,
               const std::vector<std::tuple<int, int, QString>> &errors) {
    Stmt d(c.catalog(), QStringLiteral("delete from errors where owner=? and name=? and type=?"));
    d.bind(1, owner).bind(2, name).bind(3, type);
    d.run();
    int seq = 0;
    for (auto &[line, pos, text] : errors) {
        Stmt i(c.catalog(), QStringLiteral("insert into errors(owner, name, type, sequence, line, position, text) values(?,?,?,?,?,?,?)"));
        i.bind(1, owner).bind(2, name).bind(3, type).bind(4, ++seq).bind(5, line).bind(6, pos).bind(7, text);
        i.run();
    }
}

// The local database cannot compile PL/SQL; it checks that the unit is
// complete (balanced brackets, blocks closed by END) and records an error
// where it is not, so that the status and the error list behave.
std::vector<std::tuple<int, int, QString>> check(const QString &source) {
    std::vector<std::tuple<int, int, QString>> errors;
    std::vector<Token> t;
    try {
        t = significant(source);
    } catch (const EOracleError &e) {
        errors.push_back({e.ErrorLine(), e.ErrorPosition(), QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\"")});
        return errors;
    }
    int paren = 0, blocks = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].op("("))
            ++paren;
        else if (t[i].op(")"))
            --paren;
        else if (t[i].word("BEGIN") || (t[i].word("IF") && !(i > 0 && t[i - 1].word("END"))) ||
                 (t[i].word("LOOP") && !(i > 0 && t[i - 1].word("END"))) ||
                 (t[i].word("CASE") && !(i > 0 && t[i - 1].word("END"))))
            ++blocks;
        else if (t[i].word("END") && !(i + 1 < t.size() && (t[i + 1].word("IF") || t[i + 1].word("LOOP") || t[i + 1].word("CASE"))))
            --blocks;
        else if (t[i].word("END"))
            --blocks;
        if (paren < 0) {
            int line, col;
            lineAndColumn(source, t[i].pos, line, col);
            errors.push_back({line, col, QStringLiteral("PLS-00103: Encountered the symbol \")\"")});
            return errors;
        }
    }
    bool endsWithEnd = false;
    for (size_t i = t.size(); i-- > 0;) {
        if (t[i].op(";"))
            continue;
        endsWithEnd = t[i].word("END") || (i > 0 && t[i - 1].word("END"));
        break;
    }
    if (paren != 0 || !endsWithEnd) {
        int line, col;
        lineAndColumn(source, int(source.size()), line, col);
        errors.push_back({line, col, QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: ;")});
    }
    return errors;
}

void storeStatus(LocalConnection &c, const QString &owner, const QString &name, const QString &type, bool valid) {
    double now = toDays(QDateTime::currentDateTime());
    Stmt q(c.catalog(), QStringLiteral(
        "insert into objects(owner, object_name, object_type, status, created, last_ddl_time) values(?,?,?,?,?,?) "
        "on conflict(owner, object_name, object_type) do update set last_ddl_time=excluded.last_ddl_time, status=excluded.status"));
    q.bind(1, owner).bind(2, name).bind(3, type).bind(4, valid ? QStringLiteral("VALID") : QStringLiteral("INVALID"))
        .bind(5, now).bind(6, now);
    q.run();
}
}

void storePlsqlUnit(LocalConnection &c, const std::vector<Token> &sig, const QString &text) {
    size_t k;
    QString type = unitType(sig, k);
    QString owner = c.user(), name = sig[k].name().toUpper();
    int nameAt = k < sig.size() ? sig[k].pos : 0;
    if (k + 2 < sig.size() && sig[k + 1].op(".")) {
        owner = name;
        name = sig[k + 2].name().toUpper();
        if (!c.isSchema(owner))
            c.fail(1918, QStringLiteral("user '%1' does not exist").arg(owner), sig[k].pos);
    }
    // the source starts at the unit's type, as Oracle keeps it
    int from = 0;
    {
        size_t t = 1;
        if (sig[t].word("OR"))
            t += 2;
        while (sig[t].word("EDITIONABLE") || sig[t].word("NONEDITIONABLE"))
            ++t;
        from = sig[t].pos;
    }
    Q_UNUSED(nameAt);
    QString source = text.mid(from);
    // a trailing "/" line ends the unit in scripts
    static const QRegularExpression slash(QStringLiteral("\\n\\s*/\\s*$"));
    source.remove(slash);
    source = source.trimmed();
    QStringList lines = source.split(QLatin1Char('\n'));
    Stmt d(c.catalog(), QStringLiteral("delete from source where owner=? and name=? and type=?"));
    d.bind(1, owner).bind(2, name).bind(3, type);
    d.run();
    exec(c.catalog(), QStringLiteral("begin"));
    for (int i = 0; i < lines.size(); ++i) {
        Stmt ins(c.catalog(), QStringLiteral("insert into source(owner, name, type, line, text) values(?,?,?,?,?)"));
        ins.bind(1, owner).bind(2, name).bind(3, type).bind(4, i + 1).bind(5, lines[i] + QLatin1Char('\n'));
        ins.run();
    }
    exec(c.catalog(), QStringLiteral("commit"));
    auto errors = check(source);
    setErrors(c, owner, name, type, errors);
    storeStatus(c, owner, name, type, errors.empty());
    if (!errors.empty() && type != QLatin1String("TRIGGER"))
        c.fail(24344, QStringLiteral("success with compilation error"));
}

void dropPlsqlUnit(LocalConnection &c, const QString &type, const QString &owner, const QString &name) {
    QStringList types{type};
    if (type == QLatin1String("PACKAGE"))
        types << QStringLiteral("PACKAGE BODY");
    bool any = false;
    for (const QString &t : types) {
        Stmt o(c.catalog(), QStringLiteral("delete from objects where owner=? and object_name=? and object_type=?"));
        o.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
        o.run();
        any |= sqlite3_changes(c.catalog()) > 0;
        for (const char *table : {"source", "errors"}) {
            Stmt d(c.catalog(), QStringLiteral("delete from %1 where owner=? and name=? and type=?").arg(QLatin1String(table)));
            d.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
            d.run();
        }
    }
    if (!any && type != QLatin1String("VIEW"))
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
}

void compileUnit(LocalConnection &c, const QString &type, const QString &owner, const QString &name) {
    if (type == QLatin1String("VIEW")) {
        Stmt q(c.catalog(), QStringLiteral("update objects set status='VALID' where owner=? and object_name=? and object_type='VIEW'"));
        q.bind(1, owner).bind(2, name.toUpper());
        q.run();
        return;
    }
    QStringList types{type};
    if (type == QLatin1String("PACKAGE"))
        types << QStringLiteral("PACKAGE BODY");
    bool any = false, failed = false;
    for (const QString &t : types) {
        Stmt s(c.catalog(), QStringLiteral("select text from source where owner=? and name=? and type=? order by line"));
        s.bind(1, owner).bind(2, name.toUpper()).bind(3, t);
        QString source;
        while (s.step())
            source += s.text(0);
        if (source.isEmpty())
            continue;
        any = true;
        auto errors = check(source.trimmed());
        setErrors(c, owner, name.toUpper(), t, errors);
        Stmt u(c.catalog(), QStringLiteral("update objects set status=?, last_ddl_time=? where owner=? and object_name=? and object_type=?"));
        u.bind(1, errors.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID"))
            .bind(2, toDays(QDateTime::currentDateTime())).bind(3, owner).bind(4, name.toUpper()).bind(5, t);
        u.run();
        failed |= !errors.empty();
    }
    if (!any)
        c.fail(4043, QStringLiteral("object %1 does not exist").arg(name.toUpper()));
    if (failed)
        c.fail(24344, QStringLiteral("success with compilation error"));
}

// GRANT priv[, priv] ON [owner.]object TO grantee[, ...] [WITH GRANT OPTION]
// GRANT sysprivilege|role[, ...] TO grantee [WITH ADMIN OPTION]; REVOKE ... FROM ...
void grantOrRevoke(LocalConnection &c, const std::vector<Token> &sig) {
    bool grant = sig[0].word("GRANT");
    size_t k = 1;
    QStringList privs;
    QString cur;
    for (; k < sig.size() && !sig[k].word("ON") && !sig[k].word("TO") && !sig[k].word("FROM"); ++k) {
        if (sig[k].op(",")) {
            privs << cur.trimmed();
            cur.clear();
        } else {
            cur += sig[k].upper() + QLatin1Char(' ');
        }
    }
    privs << cur.trimmed();
    QString owner, object;
    bool directory = false;  // directory objects belong to SYS
    if (k < sig.size() && sig[k].word("ON")) {
        ++k;
        owner = c.user();
        if (k + 1 < sig.size() && sig[k].word("DIRECTORY") && !sig[k + 1].word("TO") && !sig[k + 1].word("FROM")) {
            directory = true;
            ++k;
        }
        object = sig[k].name().toUpper();
        if (k + 2 < sig.size() && sig[k + 1].op(".")) {
            owner = object;
            object = sig[k + 2].name().toUpper();
            k += 2;
        }
        ++k;
    }
    if (k >= sig.size() || !(sig[k].word(grant ? "TO" : "FROM")))
        c.fail(grant ? 905 : 905, QStringLiteral("missing keyword"), k < sig.size() ? sig[k].pos : -1);
    ++k;
    QStringList grantees;
    bool option = false;
    for (; k < sig.size(); ++k) {
        if (sig[k].word("WITH")) {
            option = true;
            break;
        }
        if (!sig[k].op(","))
            grantees << sig[k].name().toUpper();
    }
    for (const QString &g : grantees) {
        Stmt u(c.catalog(), QStringLiteral("select 1 from users where username=?"));
        u.bind(1, g);
        if (!u.step() && g != QLatin1String("PUBLIC") && g != QLatin1String("DBA") && g != QLatin1String("CONNECT") &&
            g != QLatin1String("RESOURCE"))
            c.fail(1917, QStringLiteral("user or role '%1' does not exist").arg(g));
    }
    if (directory) {
        owner = QStringLiteral("SYS");
        Stmt d(c.catalog(), QStringLiteral("select 1 from directories where name=?"));
        d.bind(1, object);
        if (!d.step())
            c.fail(22930, QStringLiteral("directory does not exist"));
    } else if (grant && !object.isEmpty()) {
        // the object must exist: a stored unit in the catalog, or a table, view or sequence of the owner
        Stmt o(c.catalog(), QStringLiteral("select 1 from objects where owner=? and object_name=? union all "
                                           "select 1 from sequences where owner=? and name=?"));
        o.bind(1, owner).bind(2, object).bind(3, owner).bind(4, object);
        bool found = o.step();
        if (!found) {
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(schemaFile(c.folder(), owner).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                try {
                    Stmt t(db, QStringLiteral("select 1 from sqlite_master where type in ('table','view') and upper(name)=?"));
                    t.bind(1, object);
                    found = t.step();
                } catch (const EOracleError &) {
                }
            }
            sqlite3_close_v2(db);
        }
        if (!found)
            c.fail(942, QStringLiteral("table or view does not exist"));
    }
    static const QStringList roles{QStringLiteral("DBA"), QStringLiteral("CONNECT"), QStringLiteral("RESOURCE"),
                                   QStringLiteral("SELECT_CATALOG_ROLE")};
    for (const QString &g : grantees)
        for (const QString &p : privs) {
            if (!object.isEmpty()) {
                QStringList each = p == QLatin1String("ALL") || p == QLatin1String("ALL PRIVILEGES")
                                       ? (directory ? QStringList{QStringLiteral("READ"), QStringLiteral("WRITE")}
                                                    : QStringList{QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                                                  QStringLiteral("UPDATE"), QStringLiteral("DELETE")})
                                       : QStringList{p};
                for (const QString &e : each) {
                    Stmt d(c.catalog(), QStringLiteral("delete from tab_privs where grantee=? and owner=? and table_name=? and privilege=?"));
                    d.bind(1, g).bind(2, owner).bind(3, object).bind(4, e);
                    d.run();
                    if (!grant && sqlite3_changes(c.catalog()) == 0 && each.size() == 1)
                        c.fail(1927, QStringLiteral("cannot REVOKE privileges you did not grant"));
                    if (grant) {
                        Stmt i(c.catalog(), QStringLiteral("insert into tab_privs(grantor, grantee, owner, table_name, privilege, grantable) values(?,?,?,?,?,?)"));
                        i.bind(1, c.user()).bind(2, g).bind(3, owner).bind(4, object).bind(5, e)
                            .bind(6, option ? QStringLiteral("YES") : QStringLiteral("NO"));
                        i.run();
                    }
                }
            } else if (roles.contains(p)) {
                Stmt d(c.catalog(), QStringLiteral("delete from role_privs where grantee=? and granted_role=?"));
                d.bind(1, g).bind(2, p);
                d.run();
                if (grant) {
                    Stmt i(c.catalog(), QStringLiteral("insert into role_privs(grantee, granted_role, admin_option) values(?,?,?)"));
                    i.bind(1, g).bind(2, p).bind(3, option ? QStringLiteral("YES") : QStringLiteral("NO"));
                    i.run();
                    if (p == QLatin1String("DBA")) {
                        Stmt u(c.catalog(), QStringLiteral("update users set is_dba=1 where username=?"));
                        u.bind(1, g);
                        u.run();
                    }
                }
            } else {
                Stmt d(c.catalog(), QStringLiteral("delete from sys_privs where grantee=? and privilege=?"));
                d.bind(1, g).bind(2, p);
                d.run();
                if (grant) {
                    Stmt i(c.catalog(), QStringLiteral("insert into sys_privs(grantee, privilege, admin_option) values(?,?,?)"));
                    i.bind(1, g).bind(2, p).bind(3, option ? QStringLiteral("YES") : QStringLiteral("NO"));
                    i.run();
                }
            }
        }
}

// CREATE USER u IDENTIFIED BY p [...]; ALTER USER u IDENTIFIED BY p | ACCOUNT LOCK|UNLOCK; DROP USER u [CASCADE]
void userDdl(LocalConnection &c, const std::vector<Token> &sig) {
    if (sig[1].word("ROLE"))
        c.fail(3001, QStringLiteral("unimplemented feature: roles other than DBA, CONNECT and RESOURCE are not supported by the local database"), sig[1].pos);
    if (sig.size() < 3)
        c.fail(1935, QStringLiteral("missing user or role name"));
    QString name = sig[2].name().toUpper();
    auto password = [&]() -> QString {
        for (size_t k = 3; k + 2 < sig.size(); ++k)
            if (sig[k].word("IDENTIFIED") && sig[k + 1].word("BY"))
                return sig[k + 2].is(Token::Quoted) ? sig[k + 2].name() : sig[k + 2].text;
        return {};
    };
    if (sig[0].word("CREATE")) {
        QString p = password();
        if (p.isEmpty())
            c.fail(2000, QStringLiteral("missing IDENTIFIED keyword"));
        createUser(c.folder(), {name, p, false});
        return;
    }
    Stmt exists(c.catalog(), QStringLiteral("select 1 from users where username=?"));
    exists.bind(1, name);
    if (!exists.step())
        c.fail(1918, QStringLiteral("user '%1' does not exist").arg(name), sig[2].pos);
    if (sig[0].word("ALTER")) {
        QString p = password();
        if (!p.isEmpty()) {
            QString salt = QString::number(QRandomGenerator::global()->generate64(), 16);
            Stmt u(c.catalog(), QStringLiteral("update users set salt=?, hash=? where username=?"));
            u.bind(1, salt).bind(2, passwordHash(salt, p)).bind(3, name);
            u.run();
        }
        for (size_t k = 3; k + 1 < sig.size(); ++k)
            if (sig[k].word("ACCOUNT")) {
                Stmt u(c.catalog(), QStringLiteral("update users set account_status=? where username=?"));
                u.bind(1, sig[k + 1].word("LOCK") ? QStringLiteral("LOCKED") : QStringLiteral("OPEN")).bind(2, name);
                u.run();
            }
        return;
    }
    // DROP USER
    for (const char *sql : {"delete from users where username=?", "delete from sys_privs where grantee=?",
                            "delete from role_privs where grantee=?", "delete from tab_privs where grantee=? or owner=?1",
                            "delete from objects where owner=?", "delete from source where owner=?",
                            "delete from sequences where owner=?"}) {
        Stmt d(c.catalog(), QString::fromLatin1(sql));
        d.bind(1, name);
        d.run();
    }
    QFile::remove(schemaFile(c.folder(), name));
    QFile::remove(schemaFile(c.folder(), name) + QStringLiteral("-wal"));
    QFile::remove(schemaFile(c.folder(), name) + QStringLiteral("-shm"));
}

} // namespace vesk::db::local
