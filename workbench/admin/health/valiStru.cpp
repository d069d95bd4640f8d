/*
 * Lists the tables of an Oracle owner, runs a structure analysis on one or all of them and reports
 * what failed. loadTables() fills the grid, analyse() handles a single table and collects
 * failures, and showResult() reads the invalid rows, decides whether the run was clean and
 * announces it through analysed(). The grid switches between two models, the table list and the
 * invalid rows, and analysis starts only while the table list is in place. The unattended run
 * takes the same path through tiStartTimer(), with pAuto suppressing the end message.
 */
#include "admin/health/valiStru.h"

#include "admin/health/healthUi.h"
#include "admin/health/repair.h"
#include "admin/health/tableValidation.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

using health::lang;
using health::message;

// Captions are built in English and setLanguage() replaces them afterwards for Slovene. The window
// deletes itself on close, so a caller must not use its pointer after that.
TfmValiStru::TfmValiStru(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmValiStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    edUser = new QLineEdit;
    edTabFilter = new QLineEdit;
    health::upperCase(edUser);
    health::upperCase(edTabFilter);
    btRefresh = new QPushButton(QStringLiteral("Refresh"));
    btRefresh->setDefault(true);
    btRepair = new QPushButton(QStringLiteral("&Repair"));
    btExit = new QPushButton(QStringLiteral("&Exit"));
    laEnaTabela = new QLabel(QStringLiteral("ANALYZE TABLE:"));
    laAnalTable = new QLabel;
    cbCascade = new QCheckBox(QStringLiteral("Cascade"));
    btAnal = new QPushButton(QStringLiteral("Analyze selected table"));
    btAnalAll = new QPushButton(QStringLiteral("Analyze all tables"));
    btCancel = new QPushButton(QStringLiteral("Cancel"));
    meNapake = new QPlainTextEdit;
    meNapake->setObjectName(QStringLiteral("meNapake"));
    meNapake->setReadOnly(true);
    quTables = new QStandardItemModel(this);
    quNapake = new QStandardItemModel(this);
    dbgTables = new TThemedDBGrid;
    dbgTables->setObjectName(QStringLiteral("dbgTables"));
    dbgTables->setModel(quTables);
    dbgTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    tiStart = new QTimer(this);
    // Only the interval is set: the unattended run does not begin until start() is called on this
    // timer.
    tiStart->setInterval(500);

    auto *top = new QGridLayout;
    auto *laUser = new QLabel(QStringLiteral("Owner:"));
    laUser->setObjectName(QStringLiteral("laUser"));
    auto *laFilter = new QLabel(QStringLiteral("Table:"));
    laFilter->setObjectName(QStringLiteral("laFilter"));
    top->addWidget(laUser, 0, 0);
    top->addWidget(edUser, 0, 1);
    top->addWidget(laFilter, 0, 2);
    top->addWidget(edTabFilter, 0, 3);
    top->addWidget(btRefresh, 0, 4);
    top->addWidget(btRepair, 0, 5);
    top->addWidget(btExit, 0, 6);

    paGumbi = new QWidget;
    auto *g = new QGridLayout(paGumbi);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(laEnaTabela, 0, 0);
    g->addWidget(laAnalTable, 0, 1, 1, 3);
    g->addWidget(cbCascade, 1, 0);
    g->addWidget(btAnal, 1, 1);
    g->addWidget(btAnalAll, 1, 2);
    g->addWidget(btCancel, 1, 3);

    paValid = new QWidget;
    auto *v = new QVBoxLayout(paValid);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(dbgTables, 3);
    v->addWidget(paGumbi);
    // The analyses' errors stay in sight also when the grid shows invalid rows.
    v->addWidget(meNapake, 1);
    // Hidden until loadTables() has read a list; tiStartTimer() also shows it when the list cannot
    // be read.
    paValid->hide();

    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(paValid, 1);
    // Keeps the owner row at the top while no list is shown.
    l->addStretch(0);

    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmValiStru::btRefreshClick));
    connect(btAnal, &QPushButton::clicked, this, safeSlot(this, &TfmValiStru::btAnalClick));
    connect(btAnalAll, &QPushButton::clicked, this, safeSlot(this, &TfmValiStru::btAnalAllClick));
    connect(btCancel, &QPushButton::clicked, this, safeSlot(this, &TfmValiStru::btCancelClick));
    connect(btRepair, &QPushButton::clicked, this, safeSlot(this, &TfmValiStru::btRepairClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(tiStart, &QTimer::timeout, this, safeSlot(this, &TfmValiStru::tiStartTimer));
    connect(edUser, &QLineEdit::returnPressed, this, safeSlot(this, &TfmValiStru::btRefreshClick));
    connect(edTabFilter, &QLineEdit::returnPressed, this, safeSlot(this, &TfmValiStru::btRefreshClick));

    // FormCreate
    resize(640, 480);
    laAnalTable->clear();
    if (fmMain)
        edUser->setText(fmMain->currOwner.toUpper());
    pAuto = false;
    // Has to follow the layouts: laUser is a local here, and setLanguage() looks it up with
    // findChild(), which finds only widgets already parented to the window.
    setLanguage();
    if (fmMain && fmMain->osOracle->Connected()) {
        try {
            health::prepareInvalidRows(*fmMain->osOracle);
        } catch (const std::exception &e) {
            message(db::errorText(e), mtError);
        }
    }
}

// The title and the two result texts are set for either language, because showResult() needs them
// in both. The early return then leaves the constructor's English captions as they are.
void TfmValiStru::setLanguage()
{
    const QString lg = lang();
    setWindowTitle(langText(lg, "Validacija Struktur", "Validacija Struktur"));
    nizKonec = langText(lg, "END OF ANALYZING TABLES", "KONEC ANALIZIRANJA TABEL");
    nizNapake = langText(lg, "ERRORS FOUND IN:", "NAPAKE V TABELAH:");
    if (!isSlovene(lg))
        return;
    laEnaTabela->setText(QStringLiteral("ANALIZIRANJE TABELE:"));
    if (auto *la = findChild<QLabel *>(QStringLiteral("laUser")))
        la->setText(QStringLiteral("Lastnik:"));
    cbCascade->setText(QStringLiteral("Kaskadno"));
    btAnal->setText(QStringLiteral("Analiza izbrane tabele"));
    btAnalAll->setText(QStringLiteral("Analiza vseh tabel"));
    btExit->setText(QStringLiteral("&Izhod"));
    btCancel->setText(QStringLiteral("Prekini"));
    btRepair->setText(QStringLiteral("&Popravi"));
}

// One normal form of the owner for the list query, the analysis and the error names: " hr "
// becomes "HR".
QString TfmValiStru::owner() const
{
    return edUser->text().trimmed().toUpper();
}

void TfmValiStru::btRefreshClick()
{
    loadTables();
}

// True means the list was read, even if it holds no tables. False covers an empty owner, a missing
// main window and a failed query, so tiStartTimer() tests owner() again to tell the first case
// from the others.
bool TfmValiStru::loadTables()
{
    quNapake->clear();
    // Undoes the swap made by showResult(); with the invalid rows still in the grid, both analysis
    // handlers would return at their model check.
    dbgTables->setModel(quTables);
    paGumbi->show();
    quTables->clear();
    if (owner().isEmpty()) {
        message(QStringLiteral("Owner is empty!"));
        return false;
    }
    if (!fmMain)
        return false;
    try {
        // clear() also removed the header, so the label is set again on each load.
        quTables->setHorizontalHeaderLabels({QStringLiteral("TABLE_NAME")});
        for (const QString &t : health::listTables(*fmMain->osOracle, owner(), edTabFilter->text().trimmed().toUpper()))
            quTables->appendRow(new QStandardItem(t));
        paValid->show();
        if (quTables->rowCount() > 0)
            dbgTables->setCurrentIndex(quTables->index(0, 0));
        return true;
    } catch (const std::exception &e) {
        message(db::errorText(e), mtError);
        return false;
    }
}

// Records a failure twice: the name in m_failed, which decides the verdict and the end box, and
// the full text in the memo. Entries only accumulate here, so the callers clear both before a run,
// and they check fmMain as well.
void TfmValiStru::analyse(const QString &table)
{
    laAnalTable->setText(table);
    // The analysis blocks this thread; without handling events first, the table name would not be
    // painted until the call had returned.
    QApplication::processEvents();
    const QString error = health::analyzeTable(*fmMain->osOracle, owner(), table, cbCascade->isChecked());
    // A failing analysis is what a damaged table reports: it is listed, never ignored.
    if (!error.isEmpty()) {
        m_failed << owner() + QLatin1Char('.') + table;
        meNapake->appendPlainText(owner() + QLatin1Char('.') + table + QStringLiteral(": ") + error);
    }
    laAnalTable->clear();
}

void TfmValiStru::btAnalClick()
{
    // When the grid shows invalid rows, its current row is no index into quTables.
    if (!fmMain || dbgTables->model() != quTables || !dbgTables->currentIndex().isValid())
        return;
    meNapake->clear();
    m_failed.clear();
    {
        // The braces end the wait cursor before showResult(), which may open a message box.
        const WaitCursor wait;
        analyse(quTables->item(dbgTables->currentIndex().row(), 0)->text());
    }
    showResult();
}

void TfmValiStru::btAnalAllClick()
{
    if (!fmMain || dbgTables->model() != quTables)
        return;
    meNapake->clear();
    m_failed.clear();
    // A cancel left over from an earlier run would otherwise end the loop before its first table.
    pKonec = false;
    {
        const WaitCursor wait;
        // Cancel takes effect between tables: a click made while row 2 is analysed is delivered by
        // processEvents() afterwards, so row 2 keeps its result and row 3 is not started.
        // showResult() still follows.
        for (int i = 0; i < quTables->rowCount() && !pKonec; ++i) {
            dbgTables->setCurrentIndex(quTables->index(i, 0));
            analyse(quTables->item(i, 0)->text());
            QApplication::processEvents();
        }
    }
    showResult();
}

void TfmValiStru::btCancelClick()
{
    pKonec = true;
}

void TfmValiStru::showResult()
{
    health::RowSet rows;
    try {
        rows = health::invalidRows(*fmMain->osOracle);
    } catch (const std::exception &e) {
        m_failed << QStringLiteral("INVALID_ROWS");
        meNapake->appendPlainText(db::errorText(e));
    }
    // Both sources must be empty. A failed read of the invalid rows has added its own entry to
    // m_failed, so it cannot pass as a clean run.
    m_clean = rows.rows.isEmpty() && m_failed.isEmpty();
    if (!rows.rows.isEmpty()) {
        quNapake->clear();
        quNapake->setHorizontalHeaderLabels(rows.columns);
        for (const QStringList &r : rows.rows) {
            QList<QStandardItem *> items;
            for (const QString &v : r)
                items << new QStandardItem(v);
            quNapake->appendRow(items);
        }
        dbgTables->setModel(quNapake);
        paGumbi->hide();
    }
    // Emitted before close(), because closing disposes of the window. An unattended run that is
    // not clean leaves the window open with its findings and shows no end box.
    emit analysed(m_clean);
    if (m_clean && pAuto) {
        close();
        return;
    }
    if (pAuto)
        return;
    // Failed analyses are named in the end box: the memo below is easily missed.
    if (!m_failed.isEmpty())
        message(nizKonec + QLatin1Char('\n') + nizNapake + QLatin1Char(' ') + m_failed.join(QStringLiteral(", ")),
                mtWarning);
    else if (rows.rows.isEmpty())
        message(nizKonec);
}

void TfmValiStru::btRepairClick()
{
    // The new window is parented to this window's parent or to the main window, not to this one,
    // so it survives when this window closes and deletes itself.
    auto *w = new TfmRepairTable(parentWidget() ? parentWidget() : static_cast<QWidget *>(fmMain));
    w->edUser->setText(owner());
    if (dbgTables->model() == quTables && dbgTables->currentIndex().isValid())
        w->edTabela->setText(quTables->item(dbgTables->currentIndex().row(), 0)->text());
    w->show();
}

void TfmValiStru::tiStartTimer()
{
    // Stopped first to make it a single shot: the analysis handles events as it goes, and a
    // running timer would start a second run inside the first.
    tiStart->stop();
    // Without an owner the message is shown and the empty list is analysed,
    // which leaves INVALID_ROWS empty: the job ends as a clean one.
    if (loadTables() || owner().isEmpty()) {
        btAnalAllClick();
        return;
    }
    // The list could not be read: the job did not run, so it is not clean.
    paValid->show();
    // showResult() is not reached on this path, so the verdict and the signal are given here; a
    // listener would otherwise hear nothing of the run.
    m_clean = false;
    emit analysed(false);
}

} // namespace vesk
