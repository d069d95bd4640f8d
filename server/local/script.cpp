/*
 * Cuts an install script into single statements and runs them in order on one session. splitScript
 * gathers lines until a statement's end mark; runScript has the whole text split before the first
 * statement runs and stops at the first database error. scriptText supplies such a text, or an
 * empty one when the resource can't be opened.
 */
#include "server/local/script.h"

#include "db/oracle.h"

#include <QFile>
#include <QRegularExpression>

namespace vesk::server {

namespace {
bool isPlsqlStart(const QString &statement) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(begin|declare|create\\s+(or\\s+replace\\s+)?(package|procedure|function|trigger|type)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}
}

QStringList splitScript(const QString &text) {
    QStringList out;
    QString cur;
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QString t = line.trimmed();
        if (cur.isEmpty() && (t.isEmpty() || t.startsWith(QLatin1String("--"))))
            continue;
        if (t == QLatin1String("/")) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += line + QLatin1Char('\n');
        // The test looks at the whole statement so far, not just this line, so a semicolon inside
        // a PL/SQL body doesn't cut it.
        if (!isPlsqlStart(cur) && t.endsWith(QLatin1Char(';'))) {
            QString s = cur.trimmed();
            s.chop(1);
            out << s.trimmed();
            cur.clear();
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

void runScript(db::TOracleSession &session, const QString &text) {
    for (const QString &statement : splitScript(text)) {
        db::TOracleQuery q(&session);
        q.SQL = statement;
        try {
            q.Execute();
        } catch (const db::EOracleError &e) {
            // Code, line and position pass through unchanged; at most 200 characters of the
            // statement are added.
            throw db::EOracleError(e.ErrorCode(), e.Message() + QStringLiteral("\n") + statement.left(200),
                                   e.ErrorLine(), e.ErrorPosition());
        }
    }
}

QString scriptText(const QString &resource) {
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace vesk::server
