#pragma once
// Structure-driven transfer of any table described by a ".str" (or, for the
// prepare, ".mst") transfer structure: prepare into its DBF, refresh from it.
#include <QString>

namespace vesk {
class QmtContext;

// Loads the structure file into st.meDyn and parses it into st.str for the
// refresh page (st.currTabela := the table without owner). The parse result:
// number of columns, -1 when a column is unknown, -2 when the file is refused.
int preberiStrukturo(QmtContext &c, const QString &structureFile);

struct GeneralRefreshOptions {
    QString structureFile;    // as the user or the script names it
    bool samoPregled = false; // check only: compare and report, write nothing
};

struct GeneralRefreshResult {
    int stevec = 0;   // records read
    int novih = 0;    // new records found
    int popr = 0;     // differing records found
    int insert = 0;   // rows inserted
    int update = 0;   // rows updated
    int napak = 0;    // failed writes, failed master look-ups
    bool changed = false;
    bool finished = false;  // false when the set-up refused to run
    QString napaka = QStringLiteral("N");
    QString resultFile;
};

// Applies the DBF of the parsed structure (st.str) to its table.
GeneralRefreshResult refreshGeneralTable(QmtContext &c, const GeneralRefreshOptions &o);
// Switches the triggers of a table on or off (replication runs only).
// The messages of what failed (listing the triggers, or switching one; every
// trigger is tried).
QStringList nastaviTrigerje(QmtContext &c, const QString &owner, const QString &table, const QString &action);
// The refresh button: triggers off, refresh, triggers on again (also after a failure).
GeneralRefreshResult osveziSplosno(QmtContext &c, const GeneralRefreshOptions &o);

struct GeneralPrepareOptions {
    QString structureFile;
    bool detail = false;  // a table of a master/detail set (".mst"): no POPRAVI, detail DBF name
    QString filter;       // WHERE and/or ORDER BY; replication runs extend it
};

// Writes the rows of st.str's table into its DBF; returns the rows written,
// -1 when the DBF cannot be opened.
int prepareGeneralTable(QmtContext &c, GeneralPrepareOptions &o);

} // namespace vesk
