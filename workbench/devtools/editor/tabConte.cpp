/*
 * Shows the keys, constraints, indexes and triggers of one table as a tree read from Oracle's
 * dictionary views. The constructor builds six fixed root nodes, and showEvent has FormActivate
 * fill them when the dialog is first shown. cUpor, cTabela and cDBL therefore have to be set
 * before that. Column names are collected first through columnLists and then looked up by
 * constraint or index name while the main rows are read.
 */
#include "devtools/editor/tabConte.h"

#include "common/IDialogs.h"
#include "db/oracle.h"

#include <QHash>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

// Column lists per constraint or index, joined with ",": any number of them.
QHash<QString, QString> columnLists(db::TOracleSession *s, const QString &sql)
{
    QHash<QString, QString> lists;
    db::TOracleQuery q(s);
    q.SQL = sql;
    // The statement must select the name first and the column second, sorted by column position,
    // since columns are joined in the order the rows arrive. Rows (PK_A, ID) and (PK_A, LINE) give
    // "ID,LINE".
    for (q.Execute(); !q.Eof(); q.Next()) {
        QString &list = lists[q.FieldAsString(0)];
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += q.FieldAsString(1);
    }
    return lists;
}

void child(QTreeWidgetItem *root, const QString &text)
{
    // The root passed as parent takes ownership, so the pointer need not be kept.
    new QTreeWidgetItem(root, {text});
}

} // namespace

TfmTableContent::TfmTableContent(TfmMain &main, QWidget *parent) : QDialog(parent), fm(main)
{
    setObjectName(QStringLiteral("fmTableContent"));
    setWindowTitle(QStringLiteral("Show Table Constructors"));
    auto *v = new QVBoxLayout(this);
    TvTable = new QTreeWidget(this);
    TvTable->setObjectName(QStringLiteral("TvTable"));
    TvTable->setHeaderHidden(true);
    v->addWidget(TvTable, 1);
    // The two arrays run in parallel, and their order is the order of the roots in the tree.
    // Addresses of the members are held so that the loop can set them.
    QTreeWidgetItem **roots[] = {&tnPK, &tnIndices, &tnRef, &tnUnique, &tnCheck, &tnTriggers};
    const char *names[] = {"primary key ", "indices", "referential constraint", "unique constraints", "check constraint",
                           "triggers"};
    for (int i = 0; i < 6; ++i)
        *roots[i] = new QTreeWidgetItem(TvTable, {QLatin1String(names[i])});
    btShowExit = new QPushButton(QStringLiteral("&Exit"), this);
    btShowExit->setObjectName(QStringLiteral("btShowExit"));
    btShowExit->setDefault(true);
    v->addWidget(btShowExit, 0, Qt::AlignRight);
    connect(btShowExit, &QPushButton::clicked, this, &QDialog::accept);
    resize(600, 450);
}

// Fills the tree only once: showing the dialog again keeps the old content, so another table needs
// a direct call to FormActivate.
void TfmTableContent::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_filled)
        FormActivate();
}

void TfmTableContent::FormActivate()
{
    // Set before the queries run, so a failed read is not repeated at the next show.
    m_filled = true;
    // Clears only the children and keeps the roots, so a repeated call does not list entries
    // twice.
    for (QTreeWidgetItem *r : {tnPK, tnIndices, tnRef, tnUnique, tnCheck, tnTriggers})
        qDeleteAll(r->takeChildren());
    const QString owner = cUpor, table = cTabela;
    // The values are put into the statement as literals, so apostrophes are doubled: O'X becomes
    // 'O''X'. cDBL goes right behind each view name, where Oracle expects a database link such as
    // @name; left empty, the local views are read.
    auto quoted = [](const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    try {
        db::TOracleQuery q(fm.osOracle);
        // Selected by the owner of the table, not of the trigger. The two can differ, so each
        // entry shows the trigger's own owner.
        q.SQL = QStringLiteral("select owner,trigger_name from all_triggers") + cDBL + QStringLiteral(" where table_owner=") +
                quoted(owner) + QStringLiteral(" and table_name=") + quoted(table);
        for (q.Execute(); !q.Eof(); q.Next())
            child(tnTriggers, q.FieldAsString(0) + QLatin1Char('.') + q.FieldAsString(1));

        // Read before the constraint loop, which looks up each constraint's columns here.
        auto kolone = columnLists(fm.osOracle, QStringLiteral("select constraint_name,column_name from all_cons_columns") + cDBL +
                                                   QStringLiteral(" where table_name=") + quoted(table) +
                                                   QStringLiteral(" and owner=") + quoted(owner) +
                                                   QStringLiteral(" order by constraint_name,position"));
        q.SQL = QStringLiteral("select * from all_constraints") + cDBL + QStringLiteral(" where owner=") + quoted(owner) +
                QStringLiteral(" and table_name=") + quoted(table) + QStringLiteral(" order by constraint_type");
        // CONSTRAINT_TYPE chooses the root: C check, P primary key, R foreign key, U unique; rows
        // of other types are not shown. A foreign key also shows the constraint it refers to and
        // its delete rule, as in "SCOTT.FK_A      (DEPT_ID)   PK_D  (CASCADE)".
        for (q.Execute(); !q.Eof(); q.Next()) {
            const QString name = q.FieldAsString(QStringLiteral("OWNER")) + QLatin1Char('.') +
                                 q.FieldAsString(QStringLiteral("CONSTRAINT_NAME"));
            // A name without collected columns gives an empty string, shown as "()".
            const QString cols = kolone.value(q.FieldAsString(QStringLiteral("CONSTRAINT_NAME")));
            const QString type = q.FieldAsString(QStringLiteral("CONSTRAINT_TYPE"));
            if (type == QLatin1String("C"))
                child(tnCheck, name + QString(8, QLatin1Char(' ')) + q.FieldAsString(QStringLiteral("SEARCH_CONDITION")));
            else if (type == QLatin1String("P"))
                child(tnPK, name + QStringLiteral("    (") + cols + QLatin1Char(')'));
            else if (type == QLatin1String("R"))
                child(tnRef, name + QStringLiteral("      (") + cols + QStringLiteral(")   ") +
                                 q.FieldAsString(QStringLiteral("R_CONSTRAINT_NAME")) + QStringLiteral("  (") +
                                 q.FieldAsString(QStringLiteral("DELETE_RULE")) + QLatin1Char(')'));
            else if (type == QLatin1String("U"))
                child(tnUnique, name + QStringLiteral("  (") + cols + QLatin1Char(')'));
        }

        // The map is reused for index columns, so this must come after the constraint loop has
        // finished with it.
        kolone = columnLists(fm.osOracle, QStringLiteral("select index_name,column_name from all_ind_columns") + cDBL +
                                              QStringLiteral(" where table_name=") + quoted(table) +
                                              QStringLiteral(" and table_owner=") + quoted(owner) +
                                              QStringLiteral(" order by index_name,column_position"));
        q.SQL = QStringLiteral("select owner,index_name,uniqueness from all_indexes") + cDBL + QStringLiteral(" where table_owner=") +
                quoted(owner) + QStringLiteral(" and table_name=") + quoted(table);
        for (q.Execute(); !q.Eof(); q.Next())
            child(tnIndices, q.FieldAsString(0) + QLatin1Char('.') + q.FieldAsString(1) + QStringLiteral("  (") +
                                 kolone.value(q.FieldAsString(1)) + QLatin1Char(')'));
    } catch (const db::EOracleError &e) {
        // One handler covers all the queries: the first error skips the rest, while entries added
        // before it stay in the tree.
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    // Runs after a failure too, so a partly filled tree is also opened out.
    TvTable->expandAll();
}

} // namespace vesk::devtools
