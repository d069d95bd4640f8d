#pragma once
// Pieces shared by the fixed transfer families: DBF field texts, bind values
// from DBF texts, the error question and the common end of a refresh run.
#include "transfer/app/grupeInit.h"
#include "transfer/app/Dodatki.h"
#include "transfer/app/qmtContext.h"

#include "common/IDialogs.h"
#include "db/oracle.h"
#include "transfer/dbf/xbase.h"

#include <QVariant>

#include <functional>
#include <span>

namespace vesk::qmt {

// Text of a DBF field (trailing blanks removed by the engine), read by the
// field's type as other dBase tools write it (dbfv::typedText): a date field's
// YYYYMMDD as "DD.MM.YYYY", a NULL number, date or logical as empty. The
// program's own sets keep their dates in text fields, which read as they stand.
QString polje(const TXBase &t, const char *name);
void zapisiPolje(TXBase &t, const char *name, const QString &value);
// A date of the database ("DD.MM.YYYY HH:MM:SS") for the groups' sets: a
// date field (D) takes its day as dBase defines it, a text field the
// program's own "DDMMYYYY[ HH:MM:SS]" (datumZaDBF).
void zapisiDatum(TXBase &t, const char *name, const QString &datum);
// The same for a prepare: a value longer than its field is cut to fit (the
// field keeps its size) and, with `odrezane`, listed: the file, the row it
// belongs to (`vrstica`) and the field, with both lengths.
void zapisiPolje(TXBase &t, const char *name, const QString &value, const QString &vrstica, QStringList *odrezane);
// Appends a record with the named fields copied from the query's current row,
// marked "POPRAVI" = "*" so that a refresh may update from it.
// A value longer than its field is cut to fit (the field keeps its size): each
// such value adds a line to `odrezane` naming the file, the row (its first
// field) and the field.
void prepisiZaPopravek(TXBase &t, db::TOracleQuery &q, std::span<const char *const> fields,
                       QStringList *odrezane = nullptr);
// The reading and writing of a family prepare: an error closes the ten
// tables, is shown ("NAPAKA pri pripravi " + what) and gives false.
bool pripraviVarno(QmtContext &c, const QString &kaj, const std::function<void()> &delo);
// The end of a prepare that cut values: counted and listed in one message.
void porociOdrezane(QmtContext &c, const QStringList &odrezane);

// The files of a set in the save folder, as DbfSetAside takes them.
QStringList datotekeShrambe(const QmtContext &c, std::span<const char *const> imena);

// Bind value of an integer column from a DBF text: NULL when empty, the number
// when it is one, else the text itself (the statement then fails and is counted).
QVariant celoStevilo(const QString &text);
// The same for a decimal column (decimal point or comma).
QVariant realnoStevilo(const QString &text);
// NULL for an empty text.
QVariant besedilo(const QString &text);

// A query prepared with its text rewritten for the hosted installation and its
// variables declared.
void pripravi(QmtContext &c, db::TOracleQuery &q, const QString &sql,
              std::initializer_list<std::pair<const char *, db::TOracleType>> vars = {});

// The error question of a failed write: true to go on.
bool nadaljujPoNapaki(QmtContext &c, const QString &text, TMsgDlgType type);

// True when the file exists in the save folder (any case); the message
// "Datoteka ... ne obstaja" otherwise.
bool datotekaObstaja(QmtContext &c, const QString &name);

// The end of a refresh run of the common code lists, forms, parameters and
// analyses: error message and flag, log lines, result file closed, then the
// bookkeeping row (its failure is shown after the rest is safe), then the
// closing question or message.
struct KonecOsvezevanja {
    QString vrsta;             // bookkeeping kind
    bool napaka = false;       // an error counter holds a number
    QString napakaText;
    bool napakaVedno = false;  // the error message shows also in unattended runs
    QVector<RefreshLogTable> log;
    bool zPopravki = true;     // log lines carry "  UPD:"
    bool spremenjeno = false;
    QString konecText;         // end text (its check-only variant chosen by the caller)
    QString brezSprememb;      // text of a run without changes
};
// Returns the error flag written ("N" or "D").
QString koncajOsvezevanje(QmtContext &c, ResultFile &rez, const KonecOsvezevanja &k);

} // namespace vesk::qmt

namespace vesk::qmt {

// Executes and commits one prepared write. On a database error: roll back,
// count it (shown in the edit `polje`), ask `vprasanje` + message (Yes / No;
// No clears `nadaljuj`) and add the asked text to `memo` when there is one.
// True when the write went through.
bool izvediInPotrdi(QmtContext &c, db::TOracleQuery &q, Stevec &napak, const QString &polje,
                    const QString &vprasanje, bool &nadaljuj, QStringList *memo = nullptr);

// Opens the named files of the save folder into taDBF(prvi), taDBF(prvi + 1)
// and on, emptied first with `prazni`, each at its first record. Throws
// EXBaseException when one is missing.
void odpriDBFDruzine(QmtContext &c, int prvi, std::span<const char *const> datoteke, bool prazni);

// Saves lines to a text file of the current folder (ANSI, CR LF); false when it cannot.
bool shraniVrstice(const QString &fileName, const QStringList &lines);

// First column of the first row as an integer, `manjka` when there is no row.
qlonglong prviKljuc(db::TOracleQuery &q, qlonglong manjka = 0);

} // namespace vesk::qmt
