#pragma once
// Groups 023 (KA023GRP with their HC links PO011HC0 and service links
// PO023GRP): the prepare of the groups listed on the page (kept in
// "xg_023.str") into three DBF files, and the refresh of a schema from them.
#include <QStringList>
#include <string>
#include <vector>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// Field lists (TXBase::DBFCreate lines) of "xgk23grp.dbf", "xgp11hc0.dbf", "xgp23grp.dbf".
std::vector<std::vector<std::string>> grupe023DbfPolja();

// The list of the groups 023 page, "xg_023.str" of the save folder.
QString grupe023InitFile(const QmtContext &c);

// Opens the three files into taDBF1 ... taDBF3; throws EXBaseException when one is missing.
void odpriDBFGrupe023(QmtContext &c, bool prazni);

// The prepare of the listed group codes (one per line); returns -1.
int pripraviGrupe023(QmtContext &c, const QStringList &seznam);

// The refresh. Counters: ed023Vseh, ed023Novih, ed023Popr, ed023Nap and the
// same with Po011, Po023. Returns the result memo (report lines and summary).
QStringList osveziGrupe023(QmtContext &c);

} // namespace vesk::qmt
