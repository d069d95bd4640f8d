#pragma once
// Rules of the master-detail browser: the ".mdq" query file, the master
// query's bind variables, the column-list toggle and the clause that links a
// detail to its master's key. No database and no widgets here.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::devtools {

struct MdqLevel {
    QString owner, master, table;
    QStringList query;  // the query text's lines
    bool empty() const { return owner.isEmpty() && master.isEmpty() && table.isEmpty() && query.isEmpty(); }
};
using MdqFile = std::array<MdqLevel, 3>;

// The file's text: per level the owner, master and table lines, the query
// lines and a line "#", every line ended by CR LF.
QString writeMdq(const MdqFile &file);
// Reads what writeMdq writes (also with LF line ends); missing levels are empty.
MdqFile readMdq(const QString &text);

struct BindVariable {
    QString name;      // upper case, with its type letter
    bool integer = false;
    QString defaultValue() const { return integer ? QStringLiteral("0") : QStringLiteral("%"); }
    QString label() const { return name.mid(1) + QLatin1Char(':'); }
};

// The bind variables of a master query in order of first use. A name runs over
// letters, digits and "_" and begins with I (integer) or S (string); false, with
// `bad` the offending name, when one begins with another letter.
bool scanBindVariables(const QString &query, std::vector<BindVariable> &out, QString &bad);

// The select list with `column` added, or removed when it is there already
// (whole names only); "*" stands for all columns.
QString toggleColumn(const QString &list, const QString &column);

// "WHERE ID=:ID and YEAR=:YEAR" for the master's key columns.
QString linkClause(const QStringList &keyColumns);

// The default query of a level: SELECT, *, FROM owner.table and the link clause.
QStringList defaultQuery(const QString &owner, const QString &table, const QString &where);

} // namespace vesk::devtools
