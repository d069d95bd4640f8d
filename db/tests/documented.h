#pragma once
// Oracle's documented examples as data: db/tests/documented/*.txt hold the
// statements, the documented result and the source of each example, grouped
// as the documentation groups them; fixtures.txt holds the sample-schema rows
// they need. One runner plays an example on a session and says how it went:
//   for (const Example &e : documented::examples()) { Outcome o = documented::play(*session, e, false); ... }
// The file format is described at the top of db/tests/documented/README.txt.
#include "db/oracle.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace documented {

struct Example {
    QString file;
    int line = 0;
    QString group;
    QString source;
    QString name;
    QStringList fixtures;
    QStringList setup;    // run before, must succeed
    QStringList sql;      // the documented statements, in order
    QString check;        // a query read after them (DML, PL/SQL); empty: the last statement's rows
    QStringList cleanup;  // run after, errors ignored
    bool rowsGiven = false;
    QStringList rows;     // fields joined by '|'
    bool outputGiven = false;
    QStringList output;   // DBMS_OUTPUT lines
    int error = 0;        // the documented error of the example itself
    int refused = 0;      // the local database refuses it by name with this code
    QString refusedWhy;
    QString pending;      // not yet as documented locally: who mends it, and what
    QString where() const { return file + QLatin1Char(':') + QString::number(line) + QStringLiteral(" ") + name; }
};

struct Fixture {
    QStringList create;
    QStringList drop;
};

enum class Verdict { Passed, Refused, Pending, Different };

struct Outcome {
    Verdict verdict = Verdict::Different;
    QString detail;  // what came instead of the documented result
};

inline QString folder() { return QStringLiteral(VESK_SOURCE_DIR "/db/tests/documented"); }

namespace detail {

// A directive line: "key: value"; lines indented by two blanks continue the value.
struct Reader {
    QStringList lines;
    int at = 0;
    bool next(QString &key, QString &value, int &lineNo) {
        while (at < lines.size()) {
            const QString l = lines[at++];
            if (l.trimmed().isEmpty() || l.startsWith(QLatin1Char('#')))
                continue;
            const int colon = int(l.indexOf(QLatin1Char(':')));
            if (colon <= 0 || l[0].isSpace())
                throw std::runtime_error(QStringLiteral("line %1: not \"key: value\": %2").arg(at).arg(l).toStdString());
            lineNo = at;
            key = l.left(colon).trimmed().toLower();
            value = l.mid(colon + 1);
            if (value.startsWith(QLatin1Char(' ')))
                value.remove(0, 1);
            while (at < lines.size() && lines[at].startsWith(QLatin1String("  ")) && !lines[at].trimmed().isEmpty())
                value += QLatin1Char('\n') + lines[at++].mid(2);
            return true;
        }
        return false;
    }
};

inline QStringList readLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// A row or output line as written: "..." keeps leading and trailing blanks.
inline QString unquote(const QString &v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

inline int oraCode(const QString &v) {
    const QString t = v.trimmed();
    if (!t.startsWith(QLatin1String("ORA-")))
        throw std::runtime_error(("an ORA code is wanted, not: " + t).toStdString());
    return t.mid(4, 5).toInt();
}

} // namespace detail

inline QMap<QString, Fixture> fixtures() {
    QMap<QString, Fixture> out;
    detail::Reader r{detail::readLines(folder() + QStringLiteral("/fixtures.txt"))};
    QString key, value, current;
    int line = 0;
    while (r.next(key, value, line)) {
        if (key == QLatin1String("fixture"))
            current = value.trimmed();
        else if (key == QLatin1String("create"))
            out[current].create << value;
        else if (key == QLatin1String("drop"))
            out[current].drop << value;
        else
            throw std::runtime_error(QStringLiteral("fixtures.txt:%1: unknown key %2").arg(line).arg(key).toStdString());
    }
    return out;
}

inline std::vector<Example> examples() {
    std::vector<Example> out;
    const QStringList files = QDir(folder()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name == QLatin1String("fixtures.txt") || name == QLatin1String("README.txt"))
            continue;
        detail::Reader r{detail::readLines(folder() + QLatin1Char('/') + name)};
        QString key, value, group, source;
        int line = 0;
        while (r.next(key, value, line)) {
            if (key == QLatin1String("group")) {
                group = value.trimmed();
                continue;
            }
            if (key == QLatin1String("source")) {
                source = value.trimmed();
                continue;
            }
            if (key == QLatin1String("example")) {
                Example e;
                e.file = name;
                e.line = line;
                e.group = group;
                e.source = source;
                e.name = value.trimmed();
                out.push_back(e);
                continue;
            }
            if (out.empty() || out.back().file != name)
                throw std::runtime_error(QStringLiteral("%1:%2: %3 before any example").arg(name).arg(line).arg(key).toStdString());
            Example &e = out.back();
            if (key == QLatin1String("fixture"))
                e.fixtures << value.trimmed();
            else if (key == QLatin1String("setup"))
                e.setup << value;
            else if (key == QLatin1String("sql"))
                e.sql << value;
            else if (key == QLatin1String("check"))
                e.check = value;
            else if (key == QLatin1String("cleanup"))
                e.cleanup << value;
            else if (key == QLatin1String("row")) {
                e.rowsGiven = true;
                e.rows << detail::unquote(value);
            } else if (key == QLatin1String("rows") && value.trimmed() == QLatin1String("none"))
                e.rowsGiven = true;
            else if (key == QLatin1String("output")) {
                e.outputGiven = true;
                e.output << detail::unquote(value);
            } else if (key == QLatin1String("error"))
                e.error = detail::oraCode(value);
            else if (key == QLatin1String("refused")) {
                e.refused = detail::oraCode(value);
                e.refusedWhy = value.trimmed().mid(9).trimmed();
            } else if (key == QLatin1String("pending"))
                e.pending = value.trimmed();
            else
                throw std::runtime_error(QStringLiteral("%1:%2: unknown key %3").arg(name).arg(line).arg(key).toStdString());
        }
    }
    return out;
}

namespace detail {

inline void run(vesk::db::TOracleSession &s, const QString &sql) {
    vesk::db::TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

inline void tryRun(vesk::db::TOracleSession &s, const QString &sql) {
    try {
        run(s, sql);
    } catch (const vesk::db::EOracleError &) {
        // cleanup of what may not be there
    }
}

// The rows as SQL*Plus shows them: dates in the session's DD-MON-RR, numbers
// as Oracle writes them.
inline QStringList rowsOf(vesk::db::TOracleQuery &q) {
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList f;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const auto type = q.FieldType(i);
            QString v = q.FieldAsString(i);
            if (type == vesk::db::otDate && !q.FieldIsNull(i))
                v = QLocale::c().toString(q.FieldAsDate(i), QStringLiteral("dd-MMM-yy")).toUpper();
            else if ((type == vesk::db::otFloat || type == vesk::db::otInteger) && v.startsWith(QLatin1String("0.")))
                v.remove(0, 1);  // Oracle writes .5, the drivers 0.5
            else if ((type == vesk::db::otFloat || type == vesk::db::otInteger) && v.startsWith(QLatin1String("-0.")))
                v.remove(1, 1);
            f << v;
        }
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

inline QString shown(const QStringList &rows) {
    QStringList q;
    for (const QString &r : rows)
        q << QLatin1Char('"') + r + QLatin1Char('"');
    return q.isEmpty() ? QStringLiteral("(no rows)") : q.join(QLatin1Char(' '));
}

} // namespace detail

// Plays one example on a session of the test user. `oracle`: the session is a
// real Oracle, where every example must answer as documented.
inline Outcome play(vesk::db::TOracleSession &s, const Example &e, const QMap<QString, Fixture> &fx, bool oracle) {
    using namespace vesk::db;
    detail::run(s, QStringLiteral("alter session set nls_date_format = 'DD-MON-RR'"));
    for (const QString &name : e.fixtures)
        for (const QString &d : fx.value(name).drop)
            detail::tryRun(s, d);
    for (const QString &c : e.cleanup)
        detail::tryRun(s, c);
    int code = 0;
    QString message;
    QStringList rows, output;
    try {
        for (const QString &name : e.fixtures) {
            if (!fx.contains(name))
                return {Verdict::Different, QStringLiteral("no fixture ") + name};
            for (const QString &c : fx.value(name).create)
                detail::run(s, c);
        }
        for (const QString &c : e.setup)
            detail::run(s, c);
        if (e.outputGiven)
            s.EnableServerOutput(100000);
        for (int i = 0; i < e.sql.size(); ++i) {
            TOracleQuery q(&s);
            q.SQL = e.sql[i];
            q.Execute();
            if (i == e.sql.size() - 1 && e.check.isEmpty() && e.rowsGiven)
                rows = detail::rowsOf(q);
        }
        if (!e.check.isEmpty()) {
            TOracleQuery q(&s);
            q.SQL = e.check;
            q.Execute();
            rows = detail::rowsOf(q);
        }
        if (e.outputGiven)
            for (QString line; s.GetServerOutputLine(line);)
                output << line;
    } catch (const EOracleError &err) {
        code = err.ErrorCode();
        message = err.Message();
    }
    try {
        s.Rollback();
    } catch (const EOracleError &) {
        // the session may have failed; the cleanup below is what matters
    }
    if (e.outputGiven)
        s.DisableServerOutput();
    for (const QString &c : e.cleanup)
        detail::tryRun(s, c);
    for (const QString &name : e.fixtures)
        for (const QString &d : fx.value(name).drop)
            detail::tryRun(s, d);

    QString got;
    bool asDocumented = false;
    if (e.error) {
        asDocumented = code == e.error;
        got = code ? message : QStringLiteral("no error");
    } else if (code) {
        got = message;
    } else {
        asDocumented = (!e.rowsGiven || rows == e.rows) && (!e.outputGiven || output == e.output);
        got = e.outputGiven ? QStringLiteral("output ") + detail::shown(output) + QStringLiteral(", rows ") + detail::shown(rows)
                            : detail::shown(rows);
    }
    if (asDocumented)
        return {Verdict::Passed, {}};
    if (!oracle && e.refused && code == e.refused)
        return {Verdict::Refused, message};
    if (!oracle && !e.pending.isEmpty())
        return {Verdict::Pending, got};
    return {Verdict::Different, got};
}

} // namespace documented
