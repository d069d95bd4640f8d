/*
 * Runs the console of the daily table-size count, with job control and settings on one page and
 * the growth overview on the other. The constructor builds the widgets, sets the texts and calls
 * RefreshJobs, which reads the job row and the settings. A submitted start and a stop request both
 * end in RefreshJobs, so the buttons follow what the database holds. btOsveziClick works apart
 * from the job: it turns the two dates into a range of count indexes, reads the counts and puts
 * the lines made by jobs::growthOverview into sgRez.
 */
#include "admin/jobs/fmDT.h"

#include "admin/jobs/jobPanel.h"
#include "admin/jobs/jobRules.h"
#include "admin/jobs/tableSize.h"
#include "admin/jobs/vmonParam.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QDate>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace vesk {

TFmDolTabel::TFmDolTabel(QWidget *parent) : TJobWindow(parent)
{
    setObjectName(QStringLiteral("FmDolTabel"));
    setWindowTitle(QStringLiteral("Calculate Tables size"));
    buildUi();
    // setLanguage relabels widgets that buildUi has made, and RefreshJobs writes into them and may
    // show an error, so this order must stay.
    setLanguage();
    RefreshJobs();
}

void TFmDolTabel::buildUi()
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
    btStart = paJob->addButton("btStart", QStringLiteral("&Start Job"));
    btStop = paJob->addButton("btStop", QStringLiteral("&Stop Job"));
    btJobRefresh = paJob->addButton("btJobRefresh", QStringLiteral("Refresh"));
    paJob->setParent(settings);
    sv->addWidget(paJob);
    laSetup = new QLabel(QStringLiteral("SETUP"), settings);
    laSetup->setObjectName(QStringLiteral("laSetup"));
    QFont bold = laSetup->font();
    bold.setBold(true);
    laSetup->setFont(bold);
    sv->addWidget(laSetup);
    onParam = new VmonParamEditor(session(), settings);
    onParam->addEdit(QStringLiteral("DT_OWNERS"), QStringLiteral("Owners:"));
    onParam->addCombo(QStringLiteral("DT_DAY"), QStringLiteral("Day:"),
                      {QStringLiteral("PONEDELJEK"), QStringLiteral("TOREK"), QStringLiteral("SREDA"), QStringLiteral("ČETRTEK"),
                       QStringLiteral("PETEK"), QStringLiteral("SOBOTA"), QStringLiteral("NEDELJA")});
    onParam->addEdit(QStringLiteral("DT_TIMEFROM"), QStringLiteral("From  (hour): "));
    onParam->addEdit(QStringLiteral("DT_TIMETO"), QStringLiteral("To  (hour) :"));
    onParam->addEdit(QStringLiteral("DT_RECORDS"), QStringLiteral("Records >:"));
    onParam->addMemo(QStringLiteral("DT_VIEW_TABLES"), QStringLiteral("Predefined tables:"));
    // The start hour is stored as the job's first run takes it: an hour of the day or none.
    onParam->check = [this]() -> QString {
        // An empty result accepts the value, any other is the message to show. No hour at all
        // passes here; 23 passes too, while 24 gives nizWrongHour.
        const QString text = onParam->value(QStringLiteral("DT_TIMEFROM")).trimmed();
        if (text.isEmpty())
            return {};
        const std::optional<qlonglong> hour = jobs::wholeNumber(text);
        return hour && *hour <= 23 ? QString() : nizWrongHour;
    };
    sv->addWidget(onParam, 1);
    pcMain->addTab(settings, QStringLiteral("Nastavitve"));
    sgRez = new QTableWidget(this);
    sgRez->setObjectName(QStringLiteral("sgRez"));
    sgRez->setColumnCount(5);
    sgRez->horizontalHeader()->setVisible(false);
    sgRez->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcMain->addTab(sgRez, QStringLiteral("Pregledi"));
    v->addWidget(pcMain, 1);
    auto *bottom = new QHBoxLayout;
    auto edit = [&](const char *name, const QString &label, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        bottom->addWidget(new QLabel(label, this));
        bottom->addWidget(e);
        return e;
    };
    // The default period is the month up to today. addMonths keeps to real days: 31.03.2023 goes
    // back to 28.02.2023.
    const QDate today = QDate::currentDate();
    edDatumOD = edit("edDatumOD", QStringLiteral("Od:"), today.addMonths(-1).toString(QStringLiteral("dd.MM.yyyy")));
    edDatumDo = edit("edDatumDo", QStringLiteral("Do:"), today.toString(QStringLiteral("dd.MM.yyyy")));
    edTabela = edit("edTabela", QStringLiteral("Tabela( X-predef, * vse ):"), QStringLiteral("X"));
    edZapisov = edit("edZapisov", QStringLiteral("Večje Od:"), QString());
    btOsvezi = new QPushButton(QStringLiteral("&Osvezi"), this);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btExit = new QPushButton(QStringLiteral("Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    bottom->addWidget(btOsvezi);
    bottom->addStretch();
    bottom->addWidget(btExit);
    v->addLayout(bottom);
    connect(btStart, &QPushButton::clicked, this, safeSlot(this, &TFmDolTabel::btStartClick));
    connect(btStop, &QPushButton::clicked, this, safeSlot(this, &TFmDolTabel::btStopClick));
    connect(btJobRefresh, &QPushButton::clicked, this, safeSlot(this, &TFmDolTabel::btJobRefreshClick));
    connect(onParam, &VmonParamEditor::clicked, this, safeSlot(this, &TFmDolTabel::RefreshJobs));
    connect(btOsvezi, &QPushButton::clicked, this, safeSlot(this, &TFmDolTabel::btOsveziClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    resize(860, 600);
}

void TFmDolTabel::setLanguage()
{
    // The messages are set for both languages, since the handlers show them later. The captions
    // change only for Slovene; otherwise those given in buildUi stay. The user name is put into
    // nizStartGrant once, here.
    const bool slo = slovene();
    nizStartGrant = slo ? QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico").arg(fmMain->connUser)
                        : QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee").arg(fmMain->connUser);
    nizKillUser = slo ? QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")
                      : QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !");
    nizStartError = slo ? QStringLiteral("Zagon opravila za dolžine tabel NEUSPEŠEN !") : QStringLiteral("Cannot start the table-size job !");
    nizKillMess = slo ? QStringLiteral("ALI ZARES USTAVLJAŠ PROCESS?") : QStringLiteral("STOP THE JOB? ");
    nizStartJobYN = slo ? QStringLiteral("POTRDI ZAGON OPRAVILA ZA DOLŽINE TABEL !") : QStringLiteral("Starting Job?");
    nizWrongHour = slo ? QStringLiteral("Ura OD mora biti celo število med 0 in 23 !")
                       : QStringLiteral("The hour From must be a whole number from 0 to 23 !");
    nizWrongDate = slo ? QStringLiteral("Napačen datum (DD.MM.LLLL) !") : QStringLiteral("Wrong DATE (DD.MM.YYYY) !");
    nizWrongRecords = slo ? QStringLiteral("Večje Od: mora biti celo število !") : QStringLiteral("Večje Od: must be a whole number !");
    if (!slo)
        return;
    laSetup->setText(QStringLiteral("NASTAVITVE"));
    onParam->label(QStringLiteral("DT_OWNERS"))->setText(QStringLiteral("Lastniki:"));
    onParam->label(QStringLiteral("DT_DAY"))->setText(QStringLiteral("Dan:"));
    onParam->label(QStringLiteral("DT_TIMEFROM"))->setText(QStringLiteral("OD  (ura):"));
    onParam->label(QStringLiteral("DT_TIMETO"))->setText(QStringLiteral("DO  (ura):"));
    onParam->label(QStringLiteral("DT_RECORDS"))->setText(QStringLiteral("Zapisov> :"));
    setWindowTitle(QStringLiteral("Izračunaj dolžine tabel"));
    paJob->label(dbeLast)->setText(QStringLiteral("Zadnji datum:"));
    paJob->label(dbeNext)->setText(QStringLiteral("Naslednji datum:"));
    paJob->label(dbeJob)->setText(QStringLiteral("Opravilo:"));
    paJob->label(dbeUser)->setText(QStringLiteral("Uporabnik :"));
    paJob->label(dbeBroken)->setText(QStringLiteral("Ukinjen :"));
    btExit->setText(QStringLiteral("Izhod"));
    btStart->setText(QStringLiteral("Vključi opravilo"));
    btStop->setText(QStringLiteral("Zaključi opravilo"));
    btJobRefresh->setText(QStringLiteral("Osveži"));
}

void TFmDolTabel::RefreshJobs()
{
    readJobRow(jobs::tableSizeJobSql());
    // An empty JOB field converts to 0, so no job row means not running. Only the job number
    // decides: BROKEN is shown but has no effect on which button is enabled.
    p_jobIsRunning = dbeJob->text().toLongLong() > 0;
    btStart->setEnabled(!p_jobIsRunning);
    btStop->setEnabled(p_jobIsRunning);
    // A failed load is reported after the buttons are set, so they match the job row even then.
    try {
        onParam->load();
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

void TFmDolTabel::btJobRefreshClick()
{
    RefreshJobs();
}

void TFmDolTabel::btStartClick()
{
    // The right to start and the hour are checked before the question, so the user confirms only a
    // start that can be sent.
    if (!startAllowed(nizStartGrant))
        return;
    // The hour goes into the job's first run: a text that is no hour is not taken as 0.
    const std::optional<qlonglong> hour = jobs::wholeNumber(onParam->value(QStringLiteral("DT_TIMEFROM")));
    // The settings let an empty hour pass, but there is no such exception here, as the first run
    // is worked out from the number.
    if (!hour || *hour > 23) {
        showError(nizWrongHour);
        return;
    }
    if (!fmMain->sporocilo(nizStartJobYN))
        return;
    try {
        db::TOracleQuery q(session());
        // The first run falls on today's server date at the given hour: 6 adds 6/24 of a day,
        // which is 06:00. If that time has passed, the job is due at once. The interval sysdate+1
        // puts the next run a day later. The commit is needed because the job queue cannot see the
        // job before it.
        q.SQL = QStringLiteral("DECLARE job BINARY_INTEGER; begin dbms_job.submit( job, 'begin VESK_DT_COUNT; end;', "
                               "trunc(sysdate)+:startnaUra/24, 'sysdate+1' ); commit; END;");
        q.DeclareVariable(QStringLiteral("startnaUra"), db::otInteger);
        q.SetVariable(QStringLiteral("startnaUra"), *hour);
        q.Execute();
    } catch (const db::EOracleError &) {
        showError(nizStartError);
    }
    RefreshJobs();
}

void TFmDolTabel::btStopClick()
{
    stopDbmsJob(nizKillUser, nizKillMess, QString(), QString());
    RefreshJobs();
}

void TFmDolTabel::dodajVrstico(const QStringList &cells)
{
    // iTrenutnaVrsta is the last row in use. btOsveziClick sets it to 0, the heading row, so the
    // first line added lands in row 1 and the row count becomes 2. The rows must be extended
    // first, as setItem needs an existing row; the table then owns the items.
    ++iTrenutnaVrsta;
    sgRez->setRowCount(iTrenutnaVrsta + 1);
    for (int c = 0; c < cells.size(); ++c)
        sgRez->setItem(iTrenutnaVrsta, c, new QTableWidgetItem(cells[c]));
}

void TFmDolTabel::btOsveziClick()
{
    // X stands for the predefined list in DT_VIEW_TABLES and * for all tables; other text is
    // itself the list of names.
    const QString tables = edTabela->text().trimmed();
    const jobs::GrowthMode mode = jobs::growthMode(tables);
    const QDate from = QDate::fromString(edDatumOD->text().trimmed(), QStringLiteral("d.M.yyyy"));
    const QDate to = QDate::fromString(edDatumDo->text().trimmed(), QStringLiteral("d.M.yyyy"));
    // The first bad date gets the message and the focus. Nothing has been cleared yet, so an
    // earlier overview stays in the grid.
    for (auto [date, edit] : {std::pair{from, edDatumOD}, std::pair{to, edDatumDo}})
        if (!date.isValid()) {
            showError(nizWrongDate);
            edit->setFocus();
            return;
        }
    // No threshold: every table.
    const std::optional<qlonglong> threshold =
        edZapisov->text().trimmed().isEmpty() ? std::optional<qlonglong>(0) : jobs::wholeNumber(edZapisov->text());
    if (!threshold) {
        showError(nizWrongRecords);
        edZapisov->setFocus();
        return;
    }
    // Row 0 holds the headings as ordinary cells, the real header being hidden. Cutting back to
    // two rows drops the lines of a longer earlier overview; dodajVrstico extends the table again.
    sgRez->clearContents();
    sgRez->setRowCount(2);
    const QStringList header = jobs::growthHeader();
    for (int c = 0; c < header.size(); ++c)
        sgRez->setItem(0, c, new QTableWidgetItem(header[c]));
    iTrenutnaVrsta = 0;
    pcMain->setCurrentWidget(sgRez);
    try {
        db::TOracleQuery range(session());
        // Row '1' is the last count before the period, the base for the growth, and row '2' the
        // last count within it. With counts 10 to 14, of which 12, 13 and 14 fall in the period,
        // start becomes 11 and end 14. This takes the indexes to rise with the date. The vrsta
        // literal keeps the union from merging equal rows and tells the loop below which bound it
        // is reading.
        range.SQL = QStringLiteral(
            "select max(idxOfDT) stevec, '1' vrsta from vesk_util.vesk_dt_main where idxOfDT < (select min(idxOfDT) "
            "from vesk_util.vesk_dt_main where dateofDT between :DatOD and :DatDO) union select max(idxOfDT) stevec,'2' vrsta "
            "from vesk_util.vesk_dt_main where dateofDT between :DatOD and :DatDO");
        range.DeclareVariable(QStringLiteral("DatOD"), db::otDate);
        range.DeclareVariable(QStringLiteral("DatDO"), db::otDate);
        range.SetVariable(QStringLiteral("DatOD"), QDateTime(from, QTime(0, 0)));
        // "Do" takes in the whole day: a count run at noon belongs to it.
        range.SetVariable(QStringLiteral("DatDO"), QDateTime(to, QTime(23, 59, 59)));
        qlonglong start = 0, end = 0;
        for (range.Execute(); !range.Eof(); range.Next())
            (range.FieldAsString(QStringLiteral("VRSTA")) == QLatin1String("1") ? start : end) = range.FieldAsInteger(0);
        db::TOracleQuery q(session());
        // instr looks for the table name anywhere in the text, so the list needs no fixed
        // separator: "A1;B2" and "A1, B2" both take in B2. The order keeps the counts of one table
        // together, lowest index first, for growthOverview.
        q.SQL = QStringLiteral("select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT from vesk_util.vesk_dt_col "
                               "where idxOfDT between :iZacetek and :iKonec and (:cVse='*' or instr( :cTabele,tableOfDT)>0 ) "
                               "order by tableOfDT,idxOfDT");
        q.DeclareVariable(QStringLiteral("iZacetek"), db::otInteger);
        q.DeclareVariable(QStringLiteral("iKonec"), db::otInteger);
        q.DeclareVariable(QStringLiteral("cVse"), db::otString);
        q.DeclareVariable(QStringLiteral("cTabele"), db::otString);
        q.SetVariable(QStringLiteral("iZacetek"), start);
        q.SetVariable(QStringLiteral("iKonec"), end);
        q.SetVariable(QStringLiteral("cVse"), tables == QLatin1String("*") ? QStringLiteral("*") : QStringLiteral("N"));
        // instr minds case, so either list is put in upper case first, the form in which Oracle
        // keeps unquoted names.
        q.SetVariable(QStringLiteral("cTabele"), tables == QLatin1String("X") ? onParam->value(QStringLiteral("DT_VIEW_TABLES")).toUpper()
                                                                               : tables.toUpper());
        std::vector<jobs::TableCount> counts;
        // Fields 1 to 3 are the table name, the count and the count as text with separators,
        // 1234567 becoming 1,234,567. The index in field 0 is not passed on, so the order of the
        // rows alone carries the sequence in time.
        for (q.Execute(); !q.Eof(); q.Next())
            counts.push_back({q.FieldAsString(1), q.FieldAsInteger(2), q.FieldAsString(3)});
        for (const QStringList &line : jobs::growthOverview(counts, mode, *threshold))
            dodajVrstico(line);
    } catch (const db::EOracleError &e) {
        showError(e.Message());
    }
}

} // namespace vesk
