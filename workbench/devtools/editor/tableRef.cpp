/*
 * Shows a tree of either the foreign keys of a table, followed from table to table, or the tables
 * whose foreign keys point at its primary key. The owner and table are read from the two edits,
 * which a show event refills from currUser and currTable, so the opener sets those first. Both
 * buttons clear the tree and query the Oracle dictionary over the main window's session. The
 * recursive walk keeps the table names met so far in tabTabela, which is what ends it on circular
 * keys.
 */
#include "devtools/editor/tableRef.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "db/oracle.h"
#include "shell/toolWidgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

// Returns the result flat, field after field and row after row, so a caller steps by the number of
// fields: two rows of OWNER and TABLE_NAME give four strings. names and values pair up by index,
// and a name without a value is bound as an empty string.
QStringList rows(db::TOracleSession *s, const QString &sql, const QStringList &names, const QStringList &values,
                 const QStringList &fields)
{
    db::TOracleQuery q(s);
    q.SQL = sql;
    for (int i = 0; i < names.size(); ++i) {
        q.DeclareVariable(names[i], db::otString);
        q.SetVariable(names[i], values.value(i));
    }
    QStringList out;
    for (q.Execute(); !q.Eof(); q.Next())
        for (const QString &f : fields)
            out << q.FieldAsString(f);
    return out;
}

} // namespace

TfmRef::TfmRef(TfmMain &main, QWidget *parent) : QDialog(parent), fm(main)
{
    setObjectName(QStringLiteral("fmRef"));
    setWindowTitle(QStringLiteral("REFERENCES/DEPENDENCES"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    typeInCapitals(edUser);
    edTabela = new QLineEdit(this);
    edTabela->setObjectName(QStringLiteral("edTabela"));
    typeInCapitals(edTabela);
    form->addRow(QStringLiteral("User:"), edUser);
    form->addRow(QStringLiteral("Table:"), edTabela);
    v->addLayout(form);
    tvRef = new QTreeWidget(this);
    tvRef->setObjectName(QStringLiteral("tvRef"));
    tvRef->setHeaderHidden(true);
    v->addWidget(tvRef, 1);
    auto *row = new QHBoxLayout;
    btPrikazi = new QPushButton(QStringLiteral("&References"), this);
    btPrikazi->setObjectName(QStringLiteral("btPrikazi"));
    btPrikazi->setDefault(true);
    btDep = new QPushButton(QStringLiteral("&Dependences"), this);
    btDep->setObjectName(QStringLiteral("btDep"));
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(btPrikazi);
    row->addWidget(btDep);
    row->addStretch();
    row->addWidget(btExit);
    v->addLayout(row);
    connect(btPrikazi, &QPushButton::clicked, this, guard(this, &TfmRef::btPrikaziClick));
    connect(btDep, &QPushButton::clicked, this, guard(this, &TfmRef::btDepClick));
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    resize(600, 450);
}

void TfmRef::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edUser->setText(currUser);
    edTabela->setText(currTable);
}

// Ordering by position gives the columns in key order, so a key on A and B reads A,B. No rows give
// an empty string.
QString TfmRef::stolpci(const QString &owner, const QString &constraint)
{
    return rows(fm.osOracle, QStringLiteral("select column_name from all_cons_columns\nwhere owner= :oper and constraint_name= :cons\norder by position"),
                {QStringLiteral("oper"), QStringLiteral("cons")}, {owner, constraint}, {QStringLiteral("COLUMN_NAME")})
        .join(QLatin1Char(','));
}

// Adds a node for each foreign key of the table under parent, or at the top level when parent is
// null.
void TfmRef::razsiri(const QString &owner, const QString &table, QTreeWidgetItem *parent)
{
    struct Ref {
        QString mark, text, owner, table;
    };
    // The keys of this table are all marked before the first is followed. Were each followed at
    // once, a table met deeper down would take the unmarked place from a later key on this level.
    std::vector<Ref> refs;
    const QStringList fks = rows(fm.osOracle,
                                 QStringLiteral("select * from all_constraints\nwhere owner= :oper and table_name= :tabela and constraint_type='R'"),
                                 {QStringLiteral("oper"), QStringLiteral("tabela")}, {owner, table},
                                 {QStringLiteral("R_OWNER"), QStringLiteral("R_CONSTRAINT_NAME")});
    for (int i = 0; i + 1 < fks.size(); i += 2) {
        const QString rOwner = fks[i], rCons = fks[i + 1];
        const QStringList target = rows(fm.osOracle, QStringLiteral("select owner,table_name from all_constraints\nwhere owner= :oper and constraint_name= :cons"),
                                        {QStringLiteral("oper"), QStringLiteral("cons")}, {rOwner, rCons},
                                        {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME")});
        Ref r;
        r.owner = target.value(0);
        r.table = target.value(1);
        // Every table is expanded once; later appearances are marked.
        r.mark = tabTabela.contains(r.table) ? QStringLiteral("*") : QStringLiteral(" ");
        // Entered at once, so that a second key to the same table later in this loop already gets
        // the star.
        if (r.mark == QLatin1String(" "))
            tabTabela << r.table;
        r.text = r.mark + QLatin1Char(' ') + rCons + QStringLiteral("   ") + r.table + QStringLiteral(" (") + r.owner +
                 QStringLiteral(")  ") + stolpci(rOwner, rCons);
        refs.push_back(r);
    }
    for (const Ref &r : refs) {
        auto *node = parent ? new QTreeWidgetItem(parent, {r.text}) : new QTreeWidgetItem(tvRef, {r.text});
        // A starred node stays a leaf. A name enters tabTabela once, so the recursion ends even
        // when A refers to B and B back to A.
        if (r.mark == QLatin1String(" "))
            razsiri(r.owner, r.table, node);
    }
}

void TfmRef::btPrikaziClick()
{
    // The start table counts as met, so a key that leads back to it is starred and not expanded.
    tabTabela = {edTabela->text()};
    tvRef->clear();
    try {
        razsiri(edUser->text(), edTabela->text(), nullptr);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    tvRef->expandAll();
}

// Goes one level deep and leaves tabTabela alone. Without a primary key the tree stays empty, and
// keys that refer to a unique constraint are not found.
void TfmRef::btDepClick()
{
    tvRef->clear();
    try {
        const QStringList pks = rows(fm.osOracle,
                                     QStringLiteral("select owner,constraint_name  from all_constraints\nwhere owner= :oper and table_name= :tabela and constraint_type='P'"),
                                     {QStringLiteral("oper"), QStringLiteral("tabela")}, {edUser->text(), edTabela->text()},
                                     {QStringLiteral("OWNER"), QStringLiteral("CONSTRAINT_NAME")});
        for (int i = 0; i + 1 < pks.size(); i += 2) {
            auto *node = new QTreeWidgetItem(tvRef, {pks[i + 1] + QStringLiteral(" (") + pks[i] + QStringLiteral(")   ") +
                                                     stolpci(pks[i], pks[i + 1])});
            const QStringList deps = rows(fm.osOracle,
                                          QStringLiteral("select owner,table_name from all_constraints\nwhere r_owner= :oper and r_constraint_name= :pk"),
                                          {QStringLiteral("oper"), QStringLiteral("pk")}, {pks[i], pks[i + 1]},
                                          {QStringLiteral("TABLE_NAME")});
            // One node for each referring foreign key, so a table with two keys to this one is
            // listed twice.
            for (const QString &t : deps)
                new QTreeWidgetItem(node, {t});
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    tvRef->expandAll();
}

} // namespace vesk::devtools
