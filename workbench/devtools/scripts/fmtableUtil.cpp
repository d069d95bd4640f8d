/*
 * Shows a window that lists an owner's tables with their row counts and, on a second tab, their
 * dictionary timestamps; a separate pair of functions reads and stores the last version for the
 * connected server and user. Session, connection names, language and version text all come from
 * the shared main window, so the database and version code returns early without it. A refresh
 * checks the number field, clears both lists, then fills them one after the other. The button for
 * the application schemas ignores the filter fields and appends its totals to the first list.
 */
#include "devtools/scripts/fmtableUtil.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/iKript.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/ident.h"
#include "db/oracle.h"
#include "devtools/scripts/lastVer.h"
#include "shell/fmMain.h"
#include "shell/queryBind.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace vesk {

using devtools::guard;

namespace {

// The lists put three tabs between a table name (at most 30 characters) and its
// value: in a fixed-pitch font with stops just past the longest name every value
// starts in the same column.
void tableListMemo(QPlainTextEdit *memo)
{
    // The font has to be set before the width is measured below, because the tab stops are
    // multiples of one character of this font.
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A wrapped line would continue at the left edge and break the value column.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    const qreal w = QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char('0'));
    QTextOption option = memo->document()->defaultTextOption();
    // Stops are in pixels. A 30-character name ends at 30w, so its three tabs go to 31w, 32w and
    // 33w; a 5-character name takes the same three stops, and both values start at 33w. A name
    // longer than 30 characters would pass the first stop and push its value to the right.
    option.setTabArray({31 * w, 32 * w, 33 * w});
    memo->document()->setDefaultTextOption(option);
}

} // namespace

// Passes the whole stored text through storeLastVer, which sets `changed` when there is something
// to save. Memory and the ini file are then updated together, so GetLastVer, which reads the copy
// in memory, sees the new version at once.
void TfmtableUtil::ShraniLastVer(const QString &version)
{
    if (!fmMain)
        return;
    bool changed = false;
    const QString v = devtools::storeLastVer(fmMain->currLastVer, fmMain->connServer, fmMain->connUser, version, changed);
    if (!changed)
        return;
    fmMain->currLastVer = v;
    ProfileFile ini(TKript::iniFileName());
    ini.writeString(QStringLiteral("PL/SQL"), QStringLiteral("VER_LAST"), v);
}

// Looks up the version by server and user in the text held by the main window, without reading the
// ini file. Without a main window the result is an empty string.
QString TfmtableUtil::GetLastVer()
{
    if (!fmMain)
        return QString();
    return devtools::lastVerOf(fmMain->currLastVer, fmMain->connServer, fmMain->connUser);
}

// Qt::Window makes this a separate top-level window even when it has a parent, which still owns
// it. The texts set here are the English ones; setLanguage replaces them for Slovene.
TfmtableUtil::TfmtableUtil(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmtableUtil"));
    setWindowTitle(QStringLiteral("Tables-Utilities"));
    pcTabUtil = new QTabWidget(this);
    tabReccounts = new QWidget;
    meReccounts = new QPlainTextEdit;
    meReccounts->setReadOnly(true);
    tableListMemo(meReccounts);
    edRecc = new QLineEdit(QStringLiteral("0"));
    btVseh = new QPushButton(QStringLiteral("Vseh vrstic"));
    auto *rl = new QGridLayout(tabReccounts);
    rl->addWidget(meReccounts, 0, 0, 1, 3);
    rl->addWidget(new QLabel(QStringLiteral("Records >= :")), 1, 0);
    rl->addWidget(edRecc, 1, 1);
    rl->addWidget(btVseh, 1, 2);
    tabLastUpdates = new QWidget;
    meLastUpdates = new QPlainTextEdit;
    meLastUpdates->setReadOnly(true);
    tableListMemo(meLastUpdates);
    (new QVBoxLayout(tabLastUpdates))->addWidget(meLastUpdates);
    pcTabUtil->addTab(tabReccounts, QStringLiteral("Reccounts"));
    pcTabUtil->addTab(tabLastUpdates, QStringLiteral("Last Updates"));

    edOwner = new QLineEdit;
    edTable = new QLineEdit;
    btRefresh = new QPushButton(QStringLiteral("Refresh"));
    btRefresh->setDefault(true);
    btExit = new QPushButton(QStringLiteral("Exit"));
    auto *lay = new QGridLayout(this);
    lay->addWidget(pcTabUtil, 0, 0, 1, 6);
    lay->addWidget(new QLabel(QStringLiteral("Owner:")), 1, 0);
    lay->addWidget(edOwner, 1, 1);
    lay->addWidget(new QLabel(QStringLiteral("Table:")), 1, 2);
    lay->addWidget(edTable, 1, 3);
    lay->addWidget(btRefresh, 1, 4);
    lay->addWidget(btExit, 1, 5);
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmtableUtil::btRefreshClick));
    connect(btVseh, &QPushButton::clicked, this, guard(this, &TfmtableUtil::btVsehClick));
    connect(btExit, &QPushButton::clicked, this, guard(this, &TfmtableUtil::btExitClick));
    // Qt's default button answers Enter only inside a QDialog. This is a plain QWidget, so each
    // input field starts the refresh itself.
    connect(edRecc, &QLineEdit::returnPressed, this, guard(this, &TfmtableUtil::btRefreshClick));
    connect(edOwner, &QLineEdit::returnPressed, this, guard(this, &TfmtableUtil::btRefreshClick));
    connect(edTable, &QLineEdit::returnPressed, this, guard(this, &TfmtableUtil::btRefreshClick));
    if (fmMain)
        edOwner->setText(fmMain->currOwner);
    // Has to run after the tabs, labels and buttons exist, since it changes their texts in place.
    setLanguage();
    resize(560, 480);
}

// Only Slovene needs replacements; for other languages the constructor's texts stay. The error
// text is set in both cases because btRefreshClick shows it.
void TfmtableUtil::setLanguage()
{
    const QString lang = fmMain ? fmMain->currLanguage : QString();
    errNumber = langText(lang, "Number is incorrect", "Številka je napačna");
    if (isSlovene(lang)) {
        pcTabUtil->setTabText(0, QStringLiteral("Št.Zapisov"));
        pcTabUtil->setTabText(1, QString::fromUtf8("Zadnja ažuriranja"));
        btExit->setText(QStringLiteral("Konec"));
        setWindowTitle(QStringLiteral("Tabele- pomožni programi"));
        // The labels are not kept in fields, so they are found by their English text: a label
        // reworded in the constructor must be reworded here too. The search is recursive and so
        // also reaches the label on the first tab page.
        const auto labels = findChildren<QLabel *>();
        for (QLabel *l : labels) {
            if (l->text() == QLatin1String("Owner:"))
                l->setText(QStringLiteral("Lastnik:"));
            else if (l->text() == QLatin1String("Table:"))
                l->setText(QStringLiteral("Tabela:"));
            else if (l->text() == QLatin1String("Records >= :"))
                l->setText(QStringLiteral("Zapisov >:"));
        }
    }
}

// Fills both lists for the owner and optional table prefix. The number is checked before anything
// is cleared, so a wrong entry leaves the previous lists on screen.
void TfmtableUtil::btRefreshClick()
{
    if (!fmMain)
        return;
    bool ok = false;
    // An empty field, text or a value outside the int range gives ok = false.
    const int minimum = edRecc->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMsgBox(errNumber, mtError, msgButtons({mbOK}), 0, fmMain->currLanguage);
        edRecc->setFocus();
        return;
    }
    // Oracle stores unquoted names in upper case. The owner is compared with the dictionary and
    // later quoted, and both are case-sensitive, so "scott" must become "SCOTT".
    const QString owner = edOwner->text().trimmed().toUpper();
    const QString table = edTable->text().trimmed().toUpper();
    meReccounts->clear();
    meLastUpdates->clear();
    // Both lists take the owner's tables, those starting with `table` when given.
    auto bindOwnerTable = [&](db::TOracleQuery &q) {
        bindString(q, QStringLiteral("upor"), owner);
        // The condition must match the one that adds :tabela to each statement, so that the
        // variable is bound exactly when the SQL contains it.
        if (!table.isEmpty())
            bindString(q, QStringLiteral("tabela"), table + QLatin1Char('%'));
    };
    try {
        db::TOracleQuery quTmp(fmMain->osOracle);
        quTmp.SQL = QStringLiteral("select table_name from all_tables where owner=:upor") +
                    (table.isEmpty() ? QString() : QStringLiteral(" and table_name like :tabela")) +
                    QStringLiteral(" order by table_name");
        bindOwnerTable(quTmp);
        quTmp.Execute();
        for (; !quTmp.Eof(); quTmp.Next()) {
            const QString name = quTmp.FieldAsString(0);
            try {
                // The outer query is still being fetched, so each count needs its own query object
                // on the same session.
                db::TOracleQuery quTmp1(fmMain->osOracle);
                // Names from the dictionary are quoted: no table name can change the statement.
                quTmp1.SQL = QStringLiteral("select count(*) stevec from ") + db::quoteIdentifier(owner) +
                             QLatin1Char('.') + db::quoteIdentifier(name);
                quTmp1.Execute();
                const qlonglong n = quTmp1.FieldAsInteger(0);
                // With the initial 0 empty tables are listed too; 1 hides them. Padding to 10
                // characters aligns the digits: 1234 gets six leading spaces, and a longer number
                // is not cut.
                if (n >= minimum)
                    meReccounts->appendPlainText(name + QStringLiteral("\t\t\t") +
                                                 QString::number(n).rightJustified(10, QLatin1Char(' ')));
            } catch (const db::EOracleError &e) {
                // A table that cannot be counted shows its error in the value column, whatever the
                // minimum, and the loop goes on with the next table.
                meReccounts->appendPlainText(name + QStringLiteral("\t\t\t") + e.Message());
            }
            // The loop runs in the GUI thread; handling events here lets the new line appear
            // before the next count starts.
            QApplication::processEvents();
        }
        db::TOracleQuery quLast(fmMain->osOracle);
        // The minimum does not apply to this list. The timestamp belongs to the dictionary object,
        // so it does not show when rows were last changed.
        quLast.SQL = QStringLiteral("select object_name,timestamp cas from all_OBJECTS where object_type='TABLE' and owner=:upor") +
                     (table.isEmpty() ? QString() : QStringLiteral(" and object_name like :tabela")) +
                     QStringLiteral("  order by timestamp desc");
        bindOwnerTable(quLast);
        quLast.Execute();
        for (; !quLast.Eof(); quLast.Next())
            meLastUpdates->appendPlainText(quLast.FieldAsString(0) + QStringLiteral("\t\t\t") + quLast.FieldAsString(1));
    } catch (const db::EOracleError &e) {
        // Reached when one of the two list queries fails; lines already added stay visible.
        fmMain->sporociloNapaka(e.Message());
    }
}

void TfmtableUtil::btVsehClick()
{
    if (!fmMain)
        return;
    // Counts every table of the application schemas; a table that cannot be
    // counted adds -1, as the server-side count does.
    qlonglong sum = 0;
    int tables = 0;
    try {
        db::TOracleQuery q(fmMain->osOracle);
        // The schemas are fixed here, and dba_tables needs dictionary privileges. If this query
        // fails, the outer handler reports it and returns before any totals are written.
        q.SQL = QStringLiteral("select owner,table_name from dba_tables where owner in ('TLVR','ZENTOR') order by owner,table_name");
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            ++tables;
            try {
                db::TOracleQuery c(fmMain->osOracle);
                c.SQL = QStringLiteral("select count(*) from ") + db::quoteIdentifier(q.FieldAsString(0)) +
                        QLatin1Char('.') + db::quoteIdentifier(q.FieldAsString(1));
                c.Execute();
                sum += c.FieldIsNull(0) ? 1 : c.FieldAsInteger(0) + 1;
            } catch (const db::EOracleError &) {
                sum += -1;
            }
            QApplication::processEvents();
        }
    } catch (const db::EOracleError &e) {
        fmMain->sporociloNapaka(e.Message());
        return;
    }
    // Appended without clearing, so the totals stand below the current list until the next refresh
    // removes them.
    meReccounts->appendPlainText(QStringLiteral("Tabel   : ") + QString::number(tables));
    meReccounts->appendPlainText(QStringLiteral("Zapisov : ") + QString::number(sum));
}

void TfmtableUtil::btExitClick()
{
    // Hiding keeps the window object, so its lists and entries are still there when it is shown
    // again.
    hide();
}

} // namespace vesk
