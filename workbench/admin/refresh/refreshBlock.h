#pragma once
// The refresh block generator: turns the refresh window's settings into one
// PL/SQL block (or the text of a stored procedure) that copies the rows of a
// read table S into a written table D of the same structure, matching rows by
// a unique key: missing rows are inserted, matched rows updated, and on
// request rows of D without a partner in S deleted.
//
//   admin::RefreshSettings s;
//   s.source = "TLVR.KT@DORLIN"; s.dest = "TLVR.KT";
//   s.key = {{"ID", "NUMBER"}}; s.columns = {{"ID"}, {"NAZIV", true}};
//   const QStringList block = admin::buildRefreshBlock(s);
//
// Progress and row errors go to the pipe "REFRESH" (sendtoPipe), or without
// the pipe to f_error (VESK_UTIL.VESK_ERR or the server output). No database
// and no widgets here: the window collects the settings and runs the text.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk::admin {

struct RefreshKeyItem {
    QString name, type;
};

// One item of the key list: the column name, a blank and its data type (the
// type up to 30 characters). Split at the first blank.
RefreshKeyItem parseKeyItem(const QString &item);

struct RefreshColumn {
    QString name;
    bool marked = false;  // " + " in the column grid
};

struct RefreshSettings {
    QString source;  // S: owner.table, with "@" + link when read through one
    QString dest;    // D: owner.table
    QVector<RefreshKeyItem> key;
    QVector<RefreshColumn> columns;  // in grid order
    bool updates = true;
    bool deletes = false;
    bool sequence = false;
    QString seqField, seqName;
    QString procedure;  // not empty: the text creates a stored procedure of this name
    bool pipe = true;
    bool saveErrors = true;
};

// The lists the block is made of (texts as they go into it).
struct RefreshLists {
    QString parameters;      // sUnique1 NUMBER,sUnique2 VARCHAR2
    QString condition;       // ID=sUnique1 and KODA=sUnique2
    QString sourceArgs;      // rS.ID,rS.KODA
    QString destArgs;        // rD.ID,rD.KODA
    QString sourceKeyText;   // to_char(rS.ID)||'  '||rS.KODA
    QString destKeyText;
    QString insertText;      // "     (cols)\n    values \n     (values);"
    QString updateCondition; // "IF ((...) )\n      or ...\n             THEN", "" or "#" (updates off)
    QString updateSet;       // A=rS.A,B=rS.B,...
};

RefreshLists prepareRefreshLists(const RefreshSettings &s);

// The block, line by line.
QStringList buildRefreshBlock(const RefreshSettings &s, const RefreshLists &lists);
inline QStringList buildRefreshBlock(const RefreshSettings &s) { return buildRefreshBlock(s, prepareRefreshLists(s)); }

} // namespace vesk::admin
