#pragma once
// The foreign-key chain of a table followed recursively (References), or the
// tables that refer to its primary key (Dependences). The opener sets
// currUser and currTable and shows it modally.
#include "shell/fmMain.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

class TfmRef : public QDialog {
    Q_OBJECT
public:
    explicit TfmRef(TfmMain &main, QWidget *parent = nullptr);

    QLineEdit *edUser, *edTabela;
    QPushButton *btPrikazi, *btDep, *btExit;
    QTreeWidget *tvRef;
    QString currUser, currTable;
    QStringList tabTabela;   // tables already shown in the reference tree

public slots:
    void btPrikaziClick();
    void btDepClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void razsiri(const QString &owner, const QString &table, QTreeWidgetItem *parent);
    QString stolpci(const QString &owner, const QString &constraint);
    TfmMain &fm;
};

} // namespace vesk::devtools
