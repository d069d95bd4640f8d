#pragma once
// Groups and activities: the prepare of the ten-file groups set named by the
// group init text "xg_grupe.str", and the refresh of a schema from that set.
#include "transfer/app/grupeInit.h"

#include <QStringList>
#include <string>
#include <vector>

namespace vesk {
class QmtContext;
}

namespace vesk::qmt {

// The files of the groups set in the order of the tables taDBF, taDBF1 ... taDBF9.
extern const char *const kGrupeDatoteke[10];
// Field lists (TXBase::DBFCreate lines) the files placed in the save folder must hold.
std::vector<std::vector<std::string>> grupeDbfPolja();

// "xg_grupe.str" of the save folder.
QString grupeInitFile(const QmtContext &c);

// Opens the ten files of the save folder, emptied when asked, at their first
// record. Throws EXBaseException when one is missing.
void odpriDBFGrupe(QmtContext &c, bool prazni);

// The prepare over the lines of the group init text; returns -1.
int pripraviGrupe(QmtContext &c, const QStringList &init);

struct OsvezitevGrup {
    QString napaka = QStringLiteral("N"); // error flag of the bookkeeping row
    QStringList memo;                     // report and error lines, then the summary
};
// The refresh. Counters: edGrupeVseh ... edNhhNap (see grupe.cpp).
OsvezitevGrup osveziGrupe(QmtContext &c);

} // namespace vesk::qmt
