#pragma once
// Transfer structure files (".str" for general tables, ".mst" for tables of a
// master/detail set): the reader, the column check against the dictionary,
// the writers of the two editors with their type mappings, DBF creation, and
// small text helpers of the transfers.
//
// File layout (ANSI code page):
//   TABELA=OWNER.TABLE
//   KLJUC=COL TYPE,COL TYPE          (.str only, optional, at most 6)
//   AUTO=COL numbering statement     (.str only, optional)
//   STRUKTURA
//   name,U,type,length,decimals,,master column,master table     (.str)
//   name,U,type,length,,,,                                      (.mst)
#include "Tipi.h"

#include <QStringList>
#include <QVector>

namespace vesk {
class QmtContext;
class TXBase;

// The column check of a structure: "#####" prepares it for owner and table
// (returns false), any other column is looked up in the prepared table.
bool checkColumnExists(QmtContext &c, const QString &owner, const QString &table, const QString &column,
                       bool showMessage);

// Parses st.meDyn into st.str. Returns the number of body columns, -1 when a
// named column is unknown to the dictionary (reported, parsing goes on), or
// kStructureRefused when the file cannot be used (the reason is shown and in *why).
constexpr int kStructureRefused = -2;
int readTransferStructure(QmtContext &c, QString *why = nullptr);

// Text helpers.
QString padRight(const QString &text, int width);
QString trimBoth(const QString &text);
// Cuts the trimmed text before the first "," off `line` into `item`.
void takeNextCsvItem(QString &line, QString &item);
// A name cut after its first "." for a detail table; unchanged otherwise.
QString detailDbfName(const QString &name, bool detail);

// --- the editors

// One row of an editor's column grid.
struct StructureRow {
    bool pr = false;   // transferred
    bool upd = false;  // updated by a refresh
    QString kolona, tip, dol, dec, nullable, mKolona, mTabela;
};

// A column of all_tab_columns.
struct DictColumn {
    QString name, dataType;
    int length = 0;
    int precision = -1;  // -1: none given
    int scale = -1;
    QString nullable;
};

enum class EditorKind { General, MasterDetail };

// The candidate names of a table: "SIFRA" + three characters, and (general
// editor only) "STAT_" + the same three; "XXXXXXXX" when there is none.
QString autoCandidate(const QString &table, EditorKind kind);
QString statusCandidate(const QString &table);

// Grid rows, key line and numbering statement of a table's columns as the
// editors propose them.
struct EditorProposal {
    QVector<StructureRow> rows;
    QString keyLine;        // "COLUMN TYPE"
    QString autoColumn;     // empty: none
    QStringList autoLines;  // the numbering block
};
EditorProposal proposeStructure(const QString &table, const QVector<DictColumn> &cols, EditorKind kind,
                                bool replication);

// The type written to a structure file: NUMBER without decimals is "INTEGER".
QString writtenType(const QString &tip, const QString &dec);
// A written type, length and decimals mapped to a DBF field (decimals end as 0).
void prirediTip(QString &type, int &length, int &decimals);          // general editor
void prirediTipMaster(QString &type, int &length, int &decimals);    // master/detail editor

// The file text and the DBF field list of a general (".str") structure;
// masters gets the master tables named. Throws QmtConversionError for a
// length or decimals that is no number.
QStringList buildStrText(const QString &owner, const QString &table, const QStringList &keyLines,
                         const QString &autoColumn, const QStringList &autoLines, QVector<StructureRow> &rows,
                         QVector<tipDBFStruktura> &fields, QStringList &masters);
QStringList buildMstText(const QString &owner, const QString &table, const QVector<StructureRow> &rows,
                         QVector<tipDBFStruktura> &fields);

// Creates an empty DBF (the fields as "name=type length"); false after the
// message "Neuspešno kreiranje tabele:" when it cannot be made.
bool createDbfFromStructure(QmtContext &c, const QString &fileName, const QVector<tipDBFStruktura> &fields);
// The DBF of an Oracle table from the dictionary, in the save folder.
bool generirajDBF(QmtContext &c, const QString &owner, const QString &table);

// Reads a text file (ANSI code page, CR LF or LF) into lines; false when it cannot be read.
bool loadTextLines(const QString &fileName, QStringList &lines);
bool saveTextLines(const QString &fileName, const QStringList &lines);

} // namespace vesk
