#pragma once
// "Generate Replace procedure": lists the columns that hold a table's key,
// lets the user remove and add columns (kept per table in a ".rpl" file of
// the current folder) and writes the PL/SQL block that replaces one key value
// by another in all of them (owner_table.sql). The block is never run here.
// Hidden when closed. The lists and the script are fmGenReplProcScript.h.
#include "admin/structure/fmGenReplProcScript.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vesk {

class TfmGenReplProc : public QWidget {
    Q_OBJECT
public:
    explicit TfmGenReplProc(QWidget *parent = nullptr);

    std::vector<admin::ReplColumn> aIzbPlus, aIzbMinus, aIzbvse;

    QLineEdit *edLastnik, *edLastniki, *edTabela, *edPolje, *edPK, *edType, *edLength, *edOldNiz, *edNewNiz, *edFilter;
    QPushButton *btRefresh, *btPripraviProc, *btExit;
    QToolButton *spDelete, *spInsert, *spSaveInsert, *spSave, *btDodat, *spPrenos;
    QTableWidget *sgTab;
    QListWidget *cbDodatno;

public slots:
    void btRefreshClick();
    void edTabelaChange();
    void edTabelaExit();
    void edPoljeEnter();
    void spDeleteClick();
    void spInsertClick();
    void spSaveInsertClick();
    void spSaveClick();
    void btDodatClick();
    void spPrenosClick();
    void btPripraviProcClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setLanguage();
    void keyLookup();
    admin::ReplKey keyOfFields() const;
    QStringList schemas() const;
    void showList();
    // Appends a grid row for aIzbvse[entry] (-1: a row being inserted).
    void addGridRow(const admin::ReplColumn &c, int entry);
    // The aIzbvse entry a grid row shows, or -1.
    int entryOfRow(int row) const;
    void showError(const std::exception &e);
};

} // namespace vesk
