#pragma once
// Structure validation without widgets: ANALYZE TABLE ... VALIDATE STRUCTURE
// over the tables of an owner, the errors the server reports for each, and the
// rows it collects in INVALID_ROWS of the session user.
//
//   health::prepareInvalidRows(session);
//   for (const QString &t : health::listTables(session, "TLVR", ""))
//       if (const QString e = health::analyzeTable(session, "TLVR", t, false); !e.isEmpty())
//           ...
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::health {

QString analyzeStatement(const QString &owner, const QString &table, bool cascade);
// Empties INVALID_ROWS, creating it when it cannot be emptied. Throws when
// neither works.
void prepareInvalidRows(db::TOracleSession &session);
// Table names of the owner that begin with `prefix`, by name.
QStringList listTables(db::TOracleSession &session, const QString &owner, const QString &prefix);
// The server's message when the analysis fails, empty when it succeeds.
QString analyzeTable(db::TOracleSession &session, const QString &owner, const QString &table, bool cascade);

struct RowSet {
    QStringList columns;
    QVector<QStringList> rows;
};
// Every column of INVALID_ROWS.
RowSet invalidRows(db::TOracleSession &session);

} // namespace vesk::health
