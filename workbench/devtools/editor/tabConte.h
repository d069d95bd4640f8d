#pragma once
// The constraint tree of one table: primary key, indexes, foreign keys,
// unique and check constraints and triggers, each with its columns. The
// opener sets cUpor and cTabela and shows it modally; it fills on activation.
#include "shell/fmMain.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk::devtools {

class TfmTableContent : public QDialog {
    Q_OBJECT
public:
    explicit TfmTableContent(TfmMain &main, QWidget *parent = nullptr);

    QTreeWidget *TvTable;
    QPushButton *btShowExit;
    // The six roots, in their order.
    QTreeWidgetItem *tnPK, *tnIndices, *tnRef, *tnUnique, *tnCheck, *tnTriggers;

    QString cUpor, cTabela;
    QString cDBL;   // placed after each dictionary view's name (a database link)

    // Fills the tree; a dictionary error keeps what was added so far.
    void FormActivate();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TfmMain &fm;
    bool m_filled = false;
};

} // namespace vesk::devtools
