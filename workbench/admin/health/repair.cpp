/*
 * Drives the repair of one table from a window: btOsveziClick loads the table into m_repair, and
 * the other buttons work on that object until the next refresh replaces it. The copy tab goes in
 * three steps: find the first unreadable row, create a new table from the rows before it, then add
 * the rest through an index. The edits carry values from one step to the next, and the user may
 * change them on the way. The slots check the input, and m_repair does the database work behind
 * them.
 */
#include "admin/health/repair.h"

#include "admin/health/healthUi.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

using health::lang;
using health::message;

namespace {

// The object name matters beyond looks: setLanguage finds the labels that have no member of their
// own by it.
QLabel *named(const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

// Names typed by the user go into statements as they stand: only plain
// (optionally owner-qualified) names are taken.
bool plainName(const QString &name)
{
    // At most one dot, and each part starts with a letter: TLVR.KUPCI passes, while 1A, "A B",
    // A.B.C and a quoted name fail. An empty text fails too, so refused tests for that first.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)?$"));
    return re.match(name).hasMatch();
}

} // namespace

// Builds the widgets first, then the layouts, the connections and the start state. The order
// counts at the end: setLanguage and setMethodTabs need the finished widgets and tabs.
TfmRepairTable::TfmRepairTable(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmRepairTable"));
    edUser = new QLineEdit;
    edTabela = new QLineEdit;
    health::upperCase(edUser);
    health::upperCase(edTabela);
    btOsvezi = new QPushButton;
    btOsvezi->setDefault(true);
    btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btKonec = new QPushButton(QStringLiteral("End"));
    laTrenutna = named(QStringLiteral("laTrenutna"));
    laPK = named(QStringLiteral("laPK"));
    laPKKljuc = named(QStringLiteral("laPKKljuc"));
    laZapisi = named(QStringLiteral("laZapisi"));
    laNapaka = named(QStringLiteral("laNapaka"));
    laStatus = named(QStringLiteral("laStatus"));
    laRepaired = named(QStringLiteral("laRepaired"), QStringLiteral("Repaired records : "));
    laPoprZap = named(QStringLiteral("laPoprZap"));
    laPoprIndex = named(QStringLiteral("laPoprIndex"));
    laUseIndex = named(QStringLiteral("laUseIndex"), QStringLiteral("Use Index:"));
    btFIndErrorRepair = new QPushButton(QStringLiteral("&Find Error"));
    btFix = new QPushButton(QStringLiteral("&FIX_CORRUPT_BLOCKS"));
    btFindError = new QPushButton(QStringLiteral("&Find Error"));
    edRownum = new QLineEdit;
    edNewTable = new QLineEdit;
    btCreateNew = new QPushButton(QStringLiteral("Create New Table"));
    // Enabled by btFindErrorClick once a row number is there, and disabled again by each refresh,
    // as that number belongs to one table.
    btCreateNew->setEnabled(false);
    edUseIndex = new QLineEdit;
    edIndexFields = new QLineEdit;
    btAddRec = new QPushButton(QStringLiteral("Add  Records"));

    auto *top = new QGridLayout;
    top->addWidget(named(QStringLiteral("laOwner"), QStringLiteral("Owner:")), 0, 0);
    top->addWidget(edUser, 0, 1);
    top->addWidget(named(QStringLiteral("laTabela"), QStringLiteral("Table:")), 0, 2);
    top->addWidget(edTabela, 0, 3);
    top->addWidget(btOsvezi, 0, 4);
    top->addWidget(btKonec, 0, 5);
    // The table's facts in a grid of their own, so their lengths leave the edits alone.
    auto *info = new QGridLayout;
    info->addWidget(laTrenutna, 0, 0);
    info->addWidget(laPK, 0, 1);
    info->addWidget(laPKKljuc, 0, 2);
    info->addWidget(laZapisi, 1, 0);
    info->addWidget(laNapaka, 1, 1, 1, 2);
    info->addWidget(laStatus, 2, 0, 1, 3);
    info->setColumnStretch(2, 1);

    TabPrazno = new QWidget;
    tabDBMS = new QWidget;
    auto *d = new QGridLayout(tabDBMS);
    d->addWidget(laRepaired, 0, 0);
    d->addWidget(laPoprZap, 0, 1);
    d->addWidget(laPoprIndex, 1, 0, 1, 2);
    d->addWidget(btFIndErrorRepair, 2, 0);
    d->addWidget(btFix, 2, 1);
    d->setRowStretch(3, 1);
    tabRocno = new QWidget;
    auto *r = new QGridLayout(tabRocno);
    r->addWidget(btFindError, 0, 0);
    r->addWidget(named(QStringLiteral("laRownum"), QStringLiteral("Rownum< :")), 0, 1);
    r->addWidget(edRownum, 0, 2);
    r->addWidget(named(QStringLiteral("laNovaTabela"), QStringLiteral("New table: ")), 1, 1);
    r->addWidget(edNewTable, 1, 2);
    r->addWidget(btCreateNew, 1, 3);
    r->addWidget(laUseIndex, 2, 1);
    r->addWidget(edUseIndex, 2, 2);
    r->addWidget(edIndexFields, 3, 1, 1, 2);
    r->addWidget(btAddRec, 3, 3);
    r->setRowStretch(4, 1);
    pcRepair = new QTabWidget;
    pcRepair->addTab(TabPrazno, QString());
    pcRepair->addTab(tabDBMS, QStringLiteral("DBMS_REPAIR method"));
    pcRepair->addTab(tabRocno, QStringLiteral("COPY method"));

    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addLayout(info);
    l->addWidget(pcRepair, 1);

    connect(btOsvezi, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btOsveziClick));
    connect(edTabela, &QLineEdit::returnPressed, this, safeSlot(this, &TfmRepairTable::btOsveziClick));
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    connect(btFindError, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btFindErrorClick));
    connect(btCreateNew, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btCreateNewClick));
    connect(btAddRec, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btAddRecClick));
    connect(btFIndErrorRepair, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btFIndErrorRepairClick));
    connect(btFix, &QPushButton::clicked, this, safeSlot(this, &TfmRepairTable::btFixClick));

    // FormCreate
    resize(560, 360);
    // Must come after the layouts: they give the labels their parent, and findChild reaches a
    // label only as a descendant of this window. Its result is used without a null test.
    setLanguage();
    p_tabelaOK = p_pkOK = true;
    if (fmMain)
        edUser->setText(fmMain->currOwner.toUpper());
    setMethodTabs(false);
    // The block for the DBMS_REPAIR admin tables is run for SYS alone, each time the window is
    // created. Other users, and a window without fmMain, get the Find Error button of that tab
    // disabled.
    if (fmMain && fmMain->connUser.toUpper() == QLatin1String("SYS")) {
        try {
            db::TOracleQuery q(fmMain->osOracle);
            q.SQL = health::adminTablesBlock();
            q.Execute();
        } catch (const db::EOracleError &) {
            // The repair tables exist already, or the package cannot make them: Find Error says which.
        }
    } else {
        btFIndErrorRepair->setEnabled(false);
    }
}

TfmRepairTable::~TfmRepairTable() = default;

// Fills the message texts for either language. The widgets already carry their English texts from
// the constructor, so only Slovene goes on past the early return.
void TfmRepairTable::setLanguage()
{
    const QString lg = lang();
    auto t = [&lg](const char *eng, const char *slo) { return langText(lg, eng, slo); };
    nizNotExists = t("Table does not exists", "Tabela ne obstaja");
    nizCount = t("Counting", "Štetje zapisov");
    nizDel = t("Deleting records", "Brisanje zapisov");
    nizNiNi = t("No parameters", "Pomanjkljivi podatki");
    nizIme = t("Invalid name: ", "Neveljavno ime: ");
    nizCopy = t("Copying records", "Kopiranje ostalih zapisov");
    nizCopyEnd = t("End of copying records", "Kopiranje zapisov končano");
    nizCrEnd = t("End of creating table", "Tabela je kreirana");
    nizPoprIndex = t("Some of indexes are broken !", "Nekateri indexi na tabeli so pokvarjeni !");
    setWindowTitle(t("Repair table", "Popravi tabelo"));
    if (!isSlovene(lg))
        return;
    findChild<QLabel *>(QStringLiteral("laOwner"))->setText(QStringLiteral("Lastnik:"));
    findChild<QLabel *>(QStringLiteral("laTabela"))->setText(QStringLiteral("Tabela:"));
    findChild<QLabel *>(QStringLiteral("laNovaTabela"))->setText(QStringLiteral("Nova tabela:"));
    btKonec->setText(QStringLiteral("Konec"));
    btFindError->setText(QStringLiteral("Išči napake"));
    btFIndErrorRepair->setText(QStringLiteral("Išči napake"));
    // Looked up by page rather than by number, so the titles stay right if tabs are added or
    // moved.
    pcRepair->setTabText(pcRepair->indexOf(tabRocno), QStringLiteral("Ročna metoda"));
    pcRepair->setTabText(pcRepair->indexOf(tabDBMS), QStringLiteral("DBMS_REPAIR metoda"));
    btCreateNew->setText(QStringLiteral("Kreiranje nove tabele"));
    laUseIndex->setText(QStringLiteral("Uporabi index:"));
    btAddRec->setText(QStringLiteral("Dodaj zapise"));
    laRepaired->setText(QStringLiteral("Popravljenih zapisov:"));
}

// Shows either the two method tabs or the blank page, never both. A loaded table opens on the
// DBMS_REPAIR tab, whichever tab was used before. The tab bar goes as well when the blank page
// shows, since that page has no title.
void TfmRepairTable::setMethodTabs(bool visible)
{
    pcRepair->setTabVisible(pcRepair->indexOf(tabDBMS), visible);
    pcRepair->setTabVisible(pcRepair->indexOf(tabRocno), visible);
    pcRepair->setTabVisible(pcRepair->indexOf(TabPrazno), !visible);
    pcRepair->setCurrentWidget(visible ? tabDBMS : TabPrazno);
    pcRepair->tabBar()->setVisible(visible);
}

// Stops at the first bad name, so the user sees one message at a time. Empty names pass here: the
// two copy steps test for them beforehand, and btOsveziClick hands them on to load.
bool TfmRepairTable::refused(const QStringList &names)
{
    for (const QString &n : names)
        if (!n.isEmpty() && !plainName(n)) {
            message(nizIme + n, mtError);
            return true;
        }
    return false;
}

// The slots block the event loop while the database works, so the label is painted here, before
// the long call starts.
void TfmRepairTable::status(const QString &text)
{
    laStatus->setText(text);
    QApplication::processEvents();
}

// Starts over for the table in the edits: the results of the previous one are cleared, a new
// TableRepair is made, and the method tabs come back only if the table is found.
void TfmRepairTable::btOsveziClick()
{
    if (!fmMain)
        return;
    btCreateNew->setEnabled(false);
    P_nizPK.clear();
    p_nizPKKljuc.clear();
    edUseIndex->clear();
    edIndexFields->clear();
    laNapaka->clear();
    m_repair = std::make_unique<health::TableRepair>(*fmMain->osOracle);
    const QString owner = edUser->text().trimmed().toUpper(), table = edTabela->text().trimmed().toUpper();
    // Emptied before the checks, so that btFindErrorClick does nothing after a refused name or a
    // failed load, although m_repair already exists.
    p_trenTabela.clear();
    setMethodTabs(false);
    if (refused({owner, table}))
        return;
    status(nizCount);
    bool found = false;
    try {
        // Two ways to fail: false means there is no such table and gets its own message, while an
        // exception shows the database error. In both cases the "Counting" status is taken away
        // first.
        found = m_repair->load(owner, table);
    } catch (const std::exception &e) {
        status(QString());
        message(db::errorText(e), mtError);
        return;
    }
    p_trenTabela = m_repair->table();
    setMethodTabs(found);
    if (!found) {
        status(QString());
        message(nizNotExists);
        return;
    }
    P_nizPK = m_repair->indexName();
    // Each column gets a blank in front, so ID and LETO become " ID LETO". btAddRecClick splits at
    // blanks and skips empty parts, which gives the same two names back.
    for (const QString &c : m_repair->indexColumns())
        p_nizPKKljuc += QLatin1Char(' ') + c;
    edUseIndex->setText(P_nizPK);
    edIndexFields->setText(p_nizPKKljuc);
    p_zapisov = m_repair->rows();
    p_tabelaOK = m_repair->tableOk();
    p_pkOK = m_repair->keyOk();
    QString text;
    // A damaged table with a good key is reported as the table; with a bad key the index is named
    // instead. For a sound table the text stays empty, and status(text) then just removes
    // "Counting".
    if (!p_tabelaOK)
        text = p_pkOK ? QStringLiteral("POKVARJENA TABELA") : QStringLiteral("POKVARJEN PRIMARY KEY: ") + P_nizPK;
    // The number of rows is shown only while the key is good; otherwise the label is left blank.
    laZapisi->setText(p_pkOK ? QString::number(p_zapisov) : QString());
    status(text);
    laTrenutna->setText(p_trenTabela);
    laPK->setText(P_nizPK);
    laPKKljuc->setText(p_nizPKKljuc);
}

// Finds where reading breaks off and passes it on: a result of 1201 is shown and also put into
// edRownum, from where btCreateNewClick takes it as its limit.
void TfmRepairTable::btFindErrorClick()
{
    if (!m_repair || p_trenTabela.isEmpty())
        return;
    {
        // The block ends the wait cursor before the results are shown, also when the search
        // throws.
        const WaitCursor wait;
        p_napaka = m_repair->findFirstUnreadable();
    }
    laNapaka->setText(QStringLiteral("Napaka se začne pri zapisu : ") + QString::number(p_napaka));
    edRownum->setText(QString::number(p_napaka));
    btCreateNew->setEnabled(true);
}

// First half of the copy: makes the new table from the rows before the given number. That number
// is read from the edit, so the user can choose a lower one than the search found.
void TfmRepairTable::btCreateNewClick()
{
    bool number = false;
    // number turns false for an empty text, for letters and for a value too large for int. Zero
    // and negative numbers are refused below, so copyBefore gets 1 or more.
    const int before = edRownum->text().trimmed().toInt(&number);
    const QString newTable = edNewTable->text().trimmed();
    if (!m_repair || newTable.isEmpty() || !number || before < 1) {
        message(nizNiNi);
        return;
    }
    if (refused({newTable}))
        return;
    status(nizDel);
    try {
        m_repair->copyBefore(newTable, before);
    } catch (const std::exception &e) {
        status(QString());
        message(db::errorText(e), mtError);
        return;
    }
    status(QString());
    message(nizCrEnd);
}

// Second half of the copy: brings in the remaining rows through the index. It reads the target
// from the same edit as btCreateNewClick, so the name has to stay unchanged between the two steps.
void TfmRepairTable::btAddRecClick()
{
    const QString index = edUseIndex->text().trimmed();
    const QStringList columns = edIndexFields->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString newTable = edNewTable->text().trimmed();
    if (!m_repair || index.isEmpty() || columns.isEmpty() || newTable.isEmpty()) {
        message(nizNiNi);
        return;
    }
    // The index and its columns are checked like the table names, because the user can edit them
    // after btOsveziClick filled them in. A column entered as UPPER(IME) is refused, and nothing
    // is copied then.
    if (refused(QStringList{newTable, index} + columns))
        return;
    status(nizCopy);
    try {
        m_repair->copyRest(newTable, index, columns);
    } catch (const std::exception &e) {
        status(QString());
        message(db::errorText(e), mtError);
        return;
    }
    status(QString());
    message(nizCopyEnd);
}

void TfmRepairTable::btFIndErrorRepairClick()
{
    if (!m_repair)
        return;
    try {
        laNapaka->setText(QString::number(m_repair->fixCorruptBlocks()));
    } catch (const std::exception &e) {
        message(db::errorText(e), mtError);
    }
}

// Repairs the table in place and shows how many blocks the first pass dealt with. An exception in
// a later step leaves that number on the window and skips the steps after it.
void TfmRepairTable::btFixClick()
{
    if (!m_repair)
        return;
    try {
        const int fixed = m_repair->fixCorruptBlocks();
        laPoprZap->setText(QString::number(fixed));
        // With nothing fixed the table is left as it is: neither the freelists nor the skip
        // setting are touched.
        if (fixed > 0) {
            if (m_repair->fixCorruptBlocks() > 0)
                laPoprIndex->setText(nizPoprIndex);
            m_repair->rebuildFreelists();
            m_repair->skipCorruptBlocks();
        }
    } catch (const std::exception &e) {
        message(db::errorText(e), mtError);
    }
}

} // namespace vesk
