/*
 * Lists the database sessions that logged on before a moment typed as a date, an hour and a
 * minute. The constructor prepares the query, then the widgets, then the texts, and each step uses
 * what the one before it made. No query runs until the refresh button is pressed; btRefreshClick
 * then joins the three fields into one bind, reopens the dataset and reveals the grid, which reads
 * through loginiModel.
 */
#include "admin/logs/longLog.h"

#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/defaultButton.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Empty when there is no main form, so the window can be built without one.
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmLongLogins::TfmLongLogins(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmLongLogins"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The dataset gets no parent, so the destructor has to delete it. Without a main form it has
    // no session.
    quLongLogins = new db::TOracleDataSet(fmMain ? fmMain->osOracle : nullptr);
    quLongLogins->SQL = QStringLiteral(
        "select substr(username,1,15) username,logon_time , sid, status,osUser,program from v$session where username is not "
        "null and osUser is NOT NULL and logon_time<to_date(:datum,'DD.MM.YYYY HH24:MI')");
    quLongLogins->ReadOnly = true;
    quLongLogins->DeclareVariable(QStringLiteral("datum"), db::otString);
    // buildUi hands quLongLogins to the model, so the dataset must exist by now; FormCreate sets
    // texts on the widgets and so comes last.
    buildUi();
    FormCreate();
}

TfmLongLogins::~TfmLongLogins()
{
    // The model is a child of the window and outlives this destructor's body, so it must let go of
    // the dataset before that is deleted.
    loginiModel->setDataSet(nullptr);
    delete quLongLogins;
}

void TfmLongLogins::buildUi()
{
    resize(720, 420);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    laDatum = new QLabel(this);
    laDatum->setObjectName(QStringLiteral("laDatum"));
    edDatum = new QLineEdit(this);
    edDatum->setObjectName(QStringLiteral("edDatum"));
    edDatum->setMaximumWidth(100);
    laHint = new QLabel(this);
    laHint->setObjectName(QStringLiteral("laHint"));
    // With 23 and 59 preset, a date alone covers nearly the whole of that day: the comparison is
    // strict, so a logon at 23:59:00 or later is left out.
    edUra = new QLineEdit(QStringLiteral("23"), this);
    edUra->setObjectName(QStringLiteral("edUra"));
    edUra->setMaximumWidth(36);
    edMin = new QLineEdit(QStringLiteral("59"), this);
    edMin->setObjectName(QStringLiteral("edMin"));
    edMin->setMaximumWidth(36);
    btRefresh = new QPushButton(this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    setDefaultButton(this, btRefresh);
    for (QWidget *w : std::initializer_list<QWidget *>{laDatum, edDatum, laHint, edUra, new QLabel(QStringLiteral(":"), this),
                                                       edMin, btRefresh})
        bar->addWidget(w);
    bar->addStretch();
    root->addLayout(bar);
    dbLogini = new TThemedDBGrid(this);
    dbLogini->setObjectName(QStringLiteral("dbLogini"));
    loginiModel = new db::DataSetModel(this);
    loginiModel->setDataSet(quLongLogins);
    dbLogini->setModel(loginiModel);
    dbLogini->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hidden until a query has succeeded, so no empty grid stands there at the start.
    dbLogini->hide();
    root->addWidget(dbLogini, 1);
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmLongLogins::btRefreshClick));
}

void TfmLongLogins::setLanguage()
{
    const QString l = lang();
    setWindowTitle(langText(l, "Logins smaller than...", "Prijave daljše kot..."));
    laDatum->setText(langText(l, "Logins smaller from :", "Prijave manjše od:"));
    laHint->setText(langText(l, "(DD.MM.YYYY)", "DD.MM.LLLL"));
    btRefresh->setText(QStringLiteral("&Refresh"));
    // Kept as a member because btRefreshClick shows it later.
    nizNepraviDatum = langText(l, "Incorrect date (DD.MM.YYYY  HH:MI)!", "Napačen datum (DD.MM.LLLL  UU:MI)!");
}

void TfmLongLogins::FormCreate() { setLanguage(); }

void TfmLongLogins::btRefreshClick()
{
    try {
        // The old result is closed first, so that Open runs the query again with the new value.
        quLongLogins->Close();
        // The parts are joined to fit the mask 'DD.MM.YYYY HH24:MI' in the SQL: the date, a blank,
        // then for example 23:59. Nothing is checked here; a text that does not fit makes to_date
        // fail in Open.
        quLongLogins->SetVariable(QStringLiteral("datum"),
                                  edDatum->text() + QLatin1Char(' ') + edUra->text() + QLatin1Char(':') + edMin->text());
        quLongLogins->Open();
        dbLogini->show();
    } catch (const std::exception &) {
        // Whatever failed, the date is what the user can mend.
        ShowMsgBox(nizNepraviDatum, mtError, msgButtons({mbOK}), 0, lang());
    }
}

} // namespace vesk
