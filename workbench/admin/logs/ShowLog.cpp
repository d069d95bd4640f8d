/*
 * Fills a grid with login records read through the main window's session. btShowClick turns the
 * controls into a filter, the filter into a query and the result into grid lines. A click on a
 * line with status P tests whether its database session still exists; btCheckClick does this for
 * the lines of a fresh listing, marks the vanished ones K and logs them out. The window keeps no
 * other copy of the records, so these checks take their keys from the cell texts. Without a
 * session, showing and checking do nothing.
 */
#include "admin/logs/ShowLog.h"

#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/defaultButton.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Looked up on each call, so messages follow the current language; without a main window the
// language is empty.
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
// Null without a main window, so callers test it before dereferencing.
db::TOracleSession *session() { return fmMain ? fmMain->osOracle : nullptr; }

void errorBox(const QString &text) { ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, lang()); }

} // namespace

TfmShowLog::TfmShowLog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmShowLog"));
    // Closing deletes the window, so it must be created on the heap and pointers to it must not be
    // used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // The widgets must exist before FormCreate, which writes their captions and starting values.
    buildUi();
    FormCreate();
}

void TfmShowLog::buildUi()
{
    resize(980, 560);
    auto *root = new QVBoxLayout(this);
    auto *panel = new QHBoxLayout;
    auto *edits = new QGridLayout;
    // The label and edit are references to the member pointers, so each call also sets the members
    // that the rest of the class uses.
    auto row = [&](int r, QLabel *&label, const char *labelName, QLineEdit *&edit, const char *editName) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(editName));
        edits->addWidget(label, r, 0);
        edits->addWidget(edit, r, 1);
    };
    row(0, laIpl, "laIpl", edIpl, "edIpl");
    row(1, laDatum, "laDatum", edDatum, "edDatum");
    row(2, laPostaja, "laPostaja", edPostaja, "edPostaja");
    row(3, laModul, "laModul", edModul, "edModul");
    row(4, laDolgo, "laDolgo", edDolgo, "edDolgo");
    cbUser = new QCheckBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbPostaja = new QCheckBox(this);
    cbPostaja->setObjectName(QStringLiteral("cbPostaja"));
    edits->addWidget(cbUser, 0, 2);
    edits->addWidget(cbPostaja, 2, 2);
    panel->addLayout(edits);

    gbStatus = new QGroupBox(this);
    gbStatus->setObjectName(QStringLiteral("gbStatus"));
    auto *st = new QVBoxLayout(gbStatus);
    auto radio = [&](const char *name) {
        auto *b = new QRadioButton(gbStatus);
        b->setObjectName(QLatin1String(name));
        st->addWidget(b);
        return b;
    };
    rbX = radio("rbX");
    rbK = radio("rbK");
    rbO = radio("rbO");
    rbP = radio("rbP");
    rbVsi = radio("rbVsi");
    // Radio buttons under one parent exclude each other, so checking this one at the start means
    // that one status is selected from then on.
    rbVsi->setChecked(true);
    panel->addWidget(gbStatus);

    auto *right = new QVBoxLayout;
    cbEQ = new QCheckBox(this);
    cbEQ->setObjectName(QStringLiteral("cbEQ"));
    laSort = new QLabel(this);
    laSort->setObjectName(QStringLiteral("laSort"));
    cbSort = new QComboBox(this);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->addItems({QStringLiteral("UPORABNIK"), QStringLiteral("POSTAJA"), QStringLiteral("DATUMOD"),
                      QStringLiteral("DATUMDO"), QStringLiteral("MODUL")});
    btShow = new QPushButton(this);
    btShow->setObjectName(QStringLiteral("btShow"));
    setDefaultButton(this, btShow);
    btCheck = new QPushButton(this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btClose = new QPushButton(this);
    btClose->setObjectName(QStringLiteral("btClose"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbEQ, laSort, cbSort, btShow, btCheck, btClose})
        right->addWidget(w);
    right->addStretch();
    panel->addLayout(right);
    panel->addStretch();
    root->addLayout(panel);

    sgTerminate = new QTableWidget(1, logs::lcColumnCount, this);
    sgTerminate->setObjectName(QStringLiteral("sgTerminate"));
    // The cells stay read-only because their texts are later used as keys for the session check
    // and the logout.
    sgTerminate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTerminate->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTerminate->setSelectionMode(QAbstractItemView::SingleSelection);
    sgTerminate->verticalHeader()->hide();
    root->addWidget(sgTerminate, 1);

    connect(btShow, &QPushButton::clicked, this, safeSlot(this, &TfmShowLog::btShowClick));
    connect(btCheck, &QPushButton::clicked, this, safeSlot(this, &TfmShowLog::btCheckClick));
    connect(btClose, &QPushButton::clicked, this, safeSlot(this, &TfmShowLog::btCloseClick));
    connect(cbUser, &QCheckBox::clicked, this, safeSlot(this, &TfmShowLog::cbUserClick));
    connect(cbPostaja, &QCheckBox::clicked, this, safeSlot(this, &TfmShowLog::cbPostajaClick));
    connect(sgTerminate, &QTableWidget::cellClicked, this, safeSlot(this, &TfmShowLog::sgTerminateClick));
    // QLineEdit has no clicked signal, so mouse presses on this field are caught through
    // eventFilter.
    edDolgo->installEventFilter(this);
}

void TfmShowLog::setLanguage()
{
    const QString l = lang();
    setWindowTitle(QStringLiteral("Prijava/Odjava"));
    laIpl->setText(QStringLiteral("Uporabnik (IPL) :"));
    laDatum->setText(QStringLiteral("Datum od: "));
    laPostaja->setText(QStringLiteral("Postaja: "));
    laModul->setText(QStringLiteral("Modul:"));
    laDolgo->setText(QStringLiteral("Neprijav.OD:"));
    edDolgo->setToolTip(QStringLiteral("Prikaz nedejavnih uporabnikov"));
    cbUser->setText(QStringLiteral("Sum"));
    cbUser->setToolTip(QStringLiteral("Sumarno po uporabniku"));
    cbPostaja->setText(QStringLiteral("Sum"));
    cbPostaja->setToolTip(QStringLiteral("sumarno po postaji"));
    gbStatus->setTitle(QStringLiteral("Satus"));
    rbX->setText(QStringLiteral("sistemsko odjavljeni"));
    rbK->setText(QStringLiteral("nasilno odjavljeni"));
    rbO->setText(QStringLiteral("normalno odjavljeni"));
    rbP->setText(QStringLiteral("prijavljeni"));
    rbVsi->setText(QStringLiteral("vsi"));
    cbEQ->setText(QStringLiteral("#"));
    laSort->setText(QStringLiteral("Sortiranje:"));
    btShow->setText(QStringLiteral("&Prikaži"));
    btCheck->setText(langText(l, "Check connections", "&Preveri prijavljene"));
    btClose->setText(QStringLiteral("Zapri"));
    sgTerminate->setHorizontalHeaderLabels(logs::loginHeaders(l));
    // Chosen once while the window is being built and shown later by sgTerminateClick, so it keeps
    // the language of that moment.
    nNoConnection = langText(l, "CONNECTION CHANGED", "POVEZAVA NI AKTIVNA");
}

void TfmShowLog::FormCreate()
{
    setLanguage();
    edDatum->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    cbSort->setCurrentText(QStringLiteral("UPORABNIK"));
}

bool TfmShowLog::eventFilter(QObject *o, QEvent *e)
{
    if (o == edDolgo && e->type() == QEvent::MouseButtonPress)
        edDolgoClick();
    // The press is passed on, so the edit still takes focus and places its cursor as usual.
    return QWidget::eventFilter(o, e);
}

void TfmShowLog::edDolgoClick()
{
    // Only an empty field is filled, so a typed date survives further clicks. The default is 365
    // days back: on 15.03.2025 it gives 15.03.2024.
    if (edDolgo->text().isEmpty())
        edDolgo->setText(QDate::currentDate().addDays(-365).toString(QStringLiteral("dd.MM.yyyy")));
}

void TfmShowLog::cbUserClick()
{
    // The two sums exclude each other, but both may be off. setChecked does not emit clicked, so
    // this handler and cbPostajaClick do not call each other.
    if (cbUser->isChecked())
        cbPostaja->setChecked(false);
}

void TfmShowLog::cbPostajaClick()
{
    if (cbPostaja->isChecked())
        cbUser->setChecked(false);
}

logs::LoginFilter TfmShowLog::filter() const
{
    logs::LoginFilter f;
    f.user = edIpl->text();
    f.dateFrom = edDatum->text();
    f.station = edPostaja->text();
    f.module = edModul->text();
    f.inactiveSince = edDolgo->text();
    f.sumPerUser = cbUser->isChecked();
    f.sumPerStation = cbPostaja->isChecked();
    // One letter per radio button; A is what remains when none of the first four is checked, which
    // is the case for rbVsi.
    f.status = rbX->isChecked() ? QLatin1Char('X') : rbK->isChecked() ? QLatin1Char('K') : rbO->isChecked() ? QLatin1Char('O')
             : rbP->isChecked() ? QLatin1Char('P') : QLatin1Char('A');
    f.notEqual = cbEQ->isChecked();
    f.sort = cbSort->currentText();
    return f;
}

void TfmShowLog::fill(const logs::LoginLines &lines)
{
    sgTerminate->clearContents();
    // At least one line stays even for an empty result. That line has no items after
    // clearContents, so code reading the grid must expect item() to return null.
    sgTerminate->setRowCount(qMax(1, int(lines.lines.size())));
    for (int r = 0; r < lines.lines.size(); ++r)
        for (int c = 0; c < logs::lcColumnCount; ++c)
            sgTerminate->setItem(r, c, new QTableWidgetItem(lines.lines[r][c]));
    sgTerminate->resizeColumnsToContents();
}

void TfmShowLog::btShowClick()
{
    if (!session())
        return;
    const logs::LoginQuery q = logs::loginQuery(filter());
    logs::LoginLines lines;
    // Reading and summing finish before the grid is touched, so an Oracle error leaves the
    // previous listing in place.
    try {
        lines = logs::aggregateLogins(logs::readLogins(*session(), q), q.mode);
    } catch (const db::EOracleError &e) {
        errorBox(e.Message());
        return;
    }
    fill(lines);
    // Shown after the grid is filled, one box per entry, with only the number as its text.
    for (int line : lines.failedSums)
        ShowMsgBox(QString::number(line), mtError, msgButtons({mbOK}), 0, lang());
}

// The caller must have made sure that session() is not null, and must catch EOracleError. A
// missing cell counts as empty text.
bool TfmShowLog::jePrijavljen(int line)
{
    auto cell = [&](int c) {
        const QTableWidgetItem *i = sgTerminate->item(line, c);
        return i ? i->text() : QString();
    };
    return logs::sessionAlive(*session(), cell(logs::lcConn), cell(logs::lcOsUser), cell(logs::lcLoginFrom));
}

void TfmShowLog::sgTerminateClick()
{
    const int line = sgTerminate->currentRow();
    // currentRow is -1 when no cell is current, and an empty grid line has no item; both end in a
    // null stat and an early return.
    const QTableWidgetItem *stat = line >= 0 ? sgTerminate->item(line, logs::lcStat) : nullptr;
    // Lines with another status, including those btCheckClick has just set to K, are not tested.
    if (!session() || !stat || stat->text() != QLatin1String("P"))
        return;
    try {
        if (!jePrijavljen(line))
            ShowMsgBox(nNoConnection, mtInformation, msgButtons({mbOK}), 0, lang());
    } catch (const db::EOracleError &e) {
        errorBox(e.Message());
    }
}

void TfmShowLog::btCheckClick()
{
    // A user text in the first line serves as the sign that a listing has been shown; on an unused
    // or empty grid the check does not start.
    const QTableWidgetItem *first = sgTerminate->item(0, logs::lcUser);
    if (!session() || !first || first->text().isEmpty())
        return;
    // The grid is read again as single open logins, because the loop below needs one counter and
    // one session per line. Setting the boxes from code does not run their click handlers, so both
    // are cleared here.
    rbP->setChecked(true);
    cbUser->setChecked(false);
    cbPostaja->setChecked(false);
    btShowClick();
    // One try surrounds the whole loop, so the first Oracle error ends the run and the lines after
    // it stay unchecked.
    try {
        for (int line = 0; line < sgTerminate->rowCount(); ++line) {
            const QTableWidgetItem *counter = sgTerminate->item(line, logs::lcCounter);
            // The counter is tested first, so the database is asked only about lines that can be
            // logged out.
            if (!counter || counter->text().isEmpty() || jePrijavljen(line))
                continue;
            // No null test is needed: fill creates all cells of a line, so one with a counter also
            // has a status item.
            sgTerminate->item(line, logs::lcStat)->setText(QStringLiteral("K"));
            logs::logOut(*session(), counter->text(), QStringLiteral("K"));
        }
    } catch (const db::EOracleError &e) {
        errorBox(e.Message());
    }
}

void TfmShowLog::btCloseClick() { close(); }

} // namespace vesk
