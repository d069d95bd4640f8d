/*
 * Runs the monitor console: control of the VESK_ZOVAROD job with its settings, and three query
 * pages for warnings, transactions and long queries. Each query page shows a dataset in a grid;
 * for transactions and long queries a memo adds one column of the current row. The constructor
 * makes the datasets, then the widgets, then reads the job and the settings, while FormActivate
 * fills the query pages. A refresh closes the dataset, rebuilds its SQL where the page has
 * conditions, and opens it again. The models must be detached before the datasets are destroyed.
 */
#include "admin/jobs/fmVeskMon.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "admin/jobs/jobWidgets.h"
#include "admin/jobs/vmonParam.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/defaultButton.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The memo under a grid shows one long column of the current row.
void follow(TThemedDBGrid *g, db::TOracleDataSet *ds, QPlainTextEdit *memo, const QString &column)
{
    // The grid must have its model before this call: a model set later would bring a new selection
    // model without this connection. The memo is the receiver, so the connection ends when the
    // memo is destroyed.
    QObject::connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, memo, safeSlot([ds, memo, column](const QModelIndex &i) {
        // The column is looked up at each change and not once, because the dataset is not open yet
        // when the page is built. A missing column or no current row empties the memo.
        const int c = ds->FieldIndex(column);
        memo->setPlainText(i.isValid() && c >= 0 ? db::variantToString(ds->Value(i.row(), c)) : QString());
    }));
}

} // namespace

TfmVeskZovarod::TfmVeskZovarod(QWidget *parent)
    : TJobWindow(parent), quWarnings(std::make_unique<db::TOracleDataSet>(session())),
      quTrans(std::make_unique<db::TOracleDataSet>(session())), quLongQU(std::make_unique<db::TOracleDataSet>(session()))
{
    setObjectName(QStringLiteral("fmVeskZovarod"));
    setWindowTitle(QStringLiteral("VeskMon"));
    for (auto *ds : {quWarnings.get(), quTrans.get(), quLongQU.get()})
        ds->ReadOnly = true;
    quTrans->SQL = QStringLiteral("select * from vesk_util.vMon_trans");
    // buildUi passes raw pointers to the datasets on to the grids, so the datasets must exist by
    // now.
    buildUi();
    p_poizvedba = QStringLiteral("ALL");
    // Reads only the job page; the three query pages stay empty until FormActivate.
    btJobRefreshClick();
}

TfmVeskZovarod::~TfmVeskZovarod()
{
    // The datasets are members, destroyed after this body but before the QWidget base deletes the
    // child widgets. Without the detach, a model still alive then would point to a dataset already
    // gone.
    for (db::DataSetModel *m : {mdWarnings, mdTrans, mdLongQU})
        m->setDataSet(nullptr);
}

void TfmVeskZovarod::buildUi()
{
    auto *v = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("tabNastavitve"));
    auto *sv = new QVBoxLayout(settings);
    dbeJob = paJob->addField("dbeJob", QStringLiteral("JOB : "), QStringLiteral("JOB"));
    dbeBroken = paJob->addField("dbeBroken", QStringLiteral("Broken :"), QStringLiteral("BROKEN"));
    dbeUser = paJob->addField("dbeUser", QStringLiteral("User : "), QStringLiteral("LOG_USER"));
    dbeLast = paJob->addField("dbeLast", QStringLiteral("Last Date: "), QStringLiteral("LAST_DATE"));
    dbeNext = paJob->addField("dbeNext", QStringLiteral("Next Date: "), QStringLiteral("NEXT_DATE"));
    dbeFailures = paJob->addField("dbeFailures", QStringLiteral("Napak:"), QStringLiteral("FAILURES"));
    btStart = paJob->addButton("btStart", QStringLiteral("&Start Job"));
    btStop = paJob->addButton("btStop", QStringLiteral("&Stop Job"));
    btJobRefresh = paJob->addButton("btJobRefresh", QStringLiteral("Refresh"));
    paJob->setParent(settings);
    sv->addWidget(paJob);
    onParam = new VmonParamEditor(session(), settings);
    auto *ts = onParam->addEdit(QStringLiteral("TS_TABLESPACES"), QStringLiteral("TableSpaces : "));
    // The cast is not checked at run time: it holds only while addEdit makes a QLineEdit for this
    // setting.
    static_cast<QLineEdit *>(ts)->setPlaceholderText(QStringLiteral("(  TLVR_INX; TLVR_KAT; TLVR_PR; .....  )"));
    onParam->addEdit(QStringLiteral("TS_MALAMEJA"), QStringLiteral("Meja za manjše TS: (Mb)"));
    onParam->addEdit(QStringLiteral("TS_VELIKAMEJA"), QStringLiteral("Meja za velike TS: (Mb)"));
    sv->addWidget(onParam, 1);
    pcMain->addTab(settings, QStringLiteral("Nastavitve"));
    pcMain->addTab(buildWarningsPage(), QStringLiteral("Opozorila"));
    pcMain->addTab(buildTransPage(), QStringLiteral("Pregled transakcij"));
    pcMain->addTab(buildLongQueryPage(), QStringLiteral("DolgePoizvedbe"));
    v->addWidget(pcMain, 1);
    connect(btStart, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btStartClick));
    connect(btStop, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btStopClick));
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btJobRefreshClick));
    connect(onParam, &VmonParamEditor::clicked, this, safeSlot(this, &TfmVeskZovarod::btJobRefreshClick));
    resize(900, 620);
}

QWidget *TfmVeskZovarod::buildWarningsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabOpozorila"));
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    cbTip = new QComboBox(page);
    cbTip->setObjectName(QStringLiteral("cbTip"));
    // The chosen text goes unchanged into jobs::monitorWarningFilter, so these entries are filter
    // values and not captions to translate.
    cbTip->addItems({QStringLiteral("*"), QStringLiteral("TS_FREESPACE"), QStringLiteral("DOLGEPOIZVEDBE"), QStringLiteral("TRANSAKCIJE")});
    edDatumOD = new QLineEdit(page);
    edDatumOD->setObjectName(QStringLiteral("edDatumOD"));
    cbBrisani = new QCheckBox(QStringLiteral("tudi brisani"), page);
    cbBrisani->setObjectName(QStringLiteral("cbBrisani"));
    btRFWarnings = jobs::pushButton(page, "btRFWarnings", QStringLiteral("&Osvezi"));
    row->addWidget(new QLabel(QStringLiteral("Tip: "), page));
    row->addWidget(cbTip);
    row->addWidget(new QLabel(QStringLiteral("Od Datuma:"), page));
    row->addWidget(edDatumOD);
    row->addWidget(cbBrisani);
    row->addWidget(btRFWarnings);
    row->addStretch();
    v->addLayout(row);
    dbgWarnings = jobs::dataGrid(page, "dbgWarnings", mdWarnings, quWarnings.get());
    v->addWidget(dbgWarnings, 1);
    connect(btRFWarnings, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btRFWarningsClick));
    return page;
}

QWidget *TfmVeskZovarod::buildTransPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabTrans"));
    auto *v = new QVBoxLayout(page);
    btRefreshTrans = jobs::pushButton(page, "btRefreshTrans", QStringLiteral("&Osveži"));
    v->addWidget(btRefreshTrans, 0, Qt::AlignLeft);
    auto *split = new QSplitter(Qt::Vertical, page);
    dbgTrans = jobs::dataGrid(split, "dbgTrans", mdTrans, quTrans.get());
    meTables = new QPlainTextEdit(split);
    meTables->setObjectName(QStringLiteral("meTables"));
    meTables->setReadOnly(true);
    follow(dbgTrans, quTrans.get(), meTables, QStringLiteral("TABLES"));
    v->addWidget(split, 1);
    connect(btRefreshTrans, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btRefreshTransClick));
    return page;
}

QWidget *TfmVeskZovarod::buildLongQueryPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabDolgePoizvedbe"));
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    edPogoj = new QLineEdit(QStringLiteral("%"), page);
    edPogoj->setObjectName(QStringLiteral("edPogoj"));
    row->addWidget(new QLabel(QStringLiteral("Pogoj:"), page));
    row->addWidget(edPogoj);
    row->addWidget(new QLabel(QStringLiteral("Razvrščeno:"), page));
    // The object names do more than label the buttons: chosenOrder passes them to
    // jobs::longQueryOrder, so renaming a button changes the key its sort order is looked up by.
    const std::pair<QRadioButton **, const char *> orders[] = {{&rbQU, "rbQU"}, {&rbExecutions, "rbExecutions"},
                                                               {&rbRowsperexec, "rbRowsperexec"}, {&rbBufferGets, "rbBufferGets"},
                                                               {&rbRowsProcessed, "rbRowsProcessed"}};
    // Paired with orders by position through i, so both lists must keep the same length and order.
    const char *captions[] = {"QU", "executions", "rowsperexec", "buffergets", "rowsprocessed"};
    int i = 0;
    for (auto [rb, name] : orders) {
        *rb = new QRadioButton(QLatin1String(captions[i++]), page);
        (*rb)->setObjectName(QLatin1String(name));
        row->addWidget(*rb);
        connect(*rb, &QRadioButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btOsveziDQClick));
    }
    // setChecked does not emit clicked, so no query runs while the page is being built. Radio
    // buttons of one parent exclude each other, so from here on one of them is checked.
    rbQU->setChecked(true);
    btOsveziDQ = jobs::pushButton(page, "btOsveziDQ", QStringLiteral("&Osveži"));
    setDefaultButton(this, btOsveziDQ);
    btKonec = jobs::pushButton(page, "btKonec", QStringLiteral("&Konec"));
    row->addWidget(btOsveziDQ);
    row->addStretch();
    row->addWidget(btKonec);
    v->addLayout(row);
    auto *split = new QSplitter(Qt::Vertical, page);
    dbgLongQU = jobs::dataGrid(split, "dbgLongQU", mdLongQU, quLongQU.get());
    meQU = new QPlainTextEdit(split);
    meQU->setObjectName(QStringLiteral("meQU"));
    meQU->setReadOnly(true);
    follow(dbgLongQU, quLongQU.get(), meQU, QStringLiteral("QU"));
    v->addWidget(split, 1);
    connect(btOsveziDQ, &QPushButton::clicked, this, safeSlot(this, &TfmVeskZovarod::btOsveziDQClick));
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

void TfmVeskZovarod::FormActivate()
{
    // Each handler catches its own database error, so a failure on one page does not keep the
    // others from loading.
    btRefreshTransClick();
    btOsveziDQClick();
    btRFWarningsClick();
}

void TfmVeskZovarod::btJobRefreshClick()
{
    readJobRow(jobs::monitorJobSql());
    try {
        onParam->load();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmVeskZovarod::btStartClick()
{
    QString first;
    try {
        db::TOracleQuery q(session());
        // The time comes from the server, whose clock runs the job, and not from the workstation.
        // dual gives one row, so the fields are read without an Eof test. In Oracle's masks MI is
        // the minute and MM the month.
        q.SQL = QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') dat, to_char(sysdate,'HH24') ura, to_char(sysdate,'MI') min from dual");
        q.Execute();
        const QDate day = QDate::fromString(q.FieldAsString(0), QStringLiteral("dd.MM.yyyy"));
        // Seconds are left out: 10:07:40 on the server goes in as 10:07. The text returned must
        // fit the mask DD.MM.YYYY HH24:MI, with which to_date reads it below.
        first = jobs::nextFiveMinuteBoundary(QDateTime(day, QTime(int(q.FieldAsInteger(1)), int(q.FieldAsInteger(2)))));
    } catch (const db::EOracleError &e) {
        showError(e.Message());
        return;
    }
    if (!startAllowed(QStringLiteral("Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE")))
        return;
    try {
        db::TOracleQuery q(session());
        // 1/(24*12) is 1/288 of a day, or 5 minutes, so each run puts the next one five minutes
        // later. Without the commit the job queue would not see the job.
        q.SQL = QStringLiteral("declare job binary_integer; begin dbms_job.submit( job, 'begin VESK_UTIL.VESK_ZOVAROD; end;', "
                               "to_date (:startnaUra,'DD.MM.YYYY HH24:MI'), 'sysdate+1/(24*12)' ); COMMIT; end;");
        q.DeclareVariable(QStringLiteral("startnaUra"), db::otString);
        q.SetVariable(QStringLiteral("startnaUra"), first);
        q.Execute();
    } catch (const db::EOracleError &) {
        showError(QStringLiteral("Opravilo ni zagnano!"));
    }
    // Runs after a failed submit too, so the panel shows the job as the database has it.
    btJobRefreshClick();
}

void TfmVeskZovarod::btStopClick()
{
    stopDbmsJob(QStringLiteral("Prijavite se kot uporabnik, ki je zagnal proces!"), QStringLiteral("Ali res ustavljate opravilo?"),
                QString(), QString());
    btJobRefreshClick();
}

void TfmVeskZovarod::btRFWarningsClick()
{
    try {
        quWarnings->Close();
        // The filter stands between FROM and ORDER BY with nothing added, so it must bring its own
        // WHERE or be empty. The line breaks keep the clauses apart.
        quWarnings->SQL = QStringList{QStringLiteral("select messType,WriteDate, readDate,Priority, deleted, messTxt"),
                                      QStringLiteral("from VESK_UTIL.VMON_WARNING"),
                                      jobs::monitorWarningFilter(cbTip->currentText(), cbBrisani->isChecked(), edDatumOD->text().trimmed()),
                                      QStringLiteral("ORDER BY Priority,writeDate")}
                              .join(QLatin1Char('\n'));
        quWarnings->Open();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TfmVeskZovarod::btRefreshTransClick()
{
    try {
        // The SQL was set once in the constructor; closing first makes Open run the query again
        // for fresh rows.
        quTrans->Close();
        quTrans->Open();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

QString TfmVeskZovarod::chosenOrder() const
{
    for (QRadioButton *rb : {rbQU, rbExecutions, rbRowsperexec, rbBufferGets, rbRowsProcessed})
        if (rb->isChecked())
            return jobs::longQueryOrder(rb->objectName());
    // Reached only when no button is checked; the empty name then leaves the choice of order to
    // longQueryOrder.
    return jobs::longQueryOrder(QString());
}

void TfmVeskZovarod::btOsveziDQClick()
{
    try {
        quLongQU->Close();
        // The condition and the order must bring their own keywords, as only line breaks are put
        // between the parts. The QU column that meQU follows comes in through the select *.
        quLongQU->SQL = QStringList{QStringLiteral("select * from vesk_util.vMon_longQU"), jobs::longQueryCondition(edPogoj->text()),
                                    chosenOrder()}
                            .join(QLatin1Char('\n'));
        quLongQU->Open();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

} // namespace vesk
