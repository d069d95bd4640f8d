/*
 * Runs a SQL script statement by statement on the main window's Oracle session, showing query rows
 * in a grid and other outcomes as text. Offsets into the text of mePart mark out a statement,
 * izberi selects it and izvediTrenutni runs it through quDyn, with dsDyn carrying the rows to
 * dgResult. The session comes from fm and is shared with worksheets, so a click on Commit or
 * Rollback ends with transactionChanged. When pAuto is set before the window is shown, a timer
 * loads pFile, runs its statements, writes the collected text to pShraniFile and closes the
 * window.
 */
#include "devtools/worksheet/fmSQLPart.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"
#include "devtools/worksheet/partText.h"
#include "shell/CThemedDBGrid.h"
#include "shell/toolWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

// Both the script and the result text use this. The fixed-width font and the missing line wrap
// keep columns of text aligned, which matters once spShraniVTextClick prints rows into the result.
QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
}

QToolButton *speedButton(QWidget *parent, QBoxLayout *bar, const char *name, const QString &hint,
                         QStyle::StandardPixmap icon)
{
    QToolButton *b = addToolButton(parent, bar, name, icon);
    b->setToolTip(hint);
    return b;
}

} // namespace

// The order matters: setLanguage and the calls after it work on widgets that buildUi creates.
// pAuto starts false, so a caller wanting an unattended run must set it between construction and
// the first show, where showEvent looks at it. The window deletes itself on close, so nobody may
// keep using the pointer afterwards.
TfmSQLPart::TfmSQLPart(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("fmSQLPart"));
    buildUi();
    // FormCreate
    pAuto = false;
    setLanguage();
    lLastPoz = -1;
    lIzvediVse = false;
    pcPart->setCurrentWidget(tabMemo);
    setWindowTitle(QStringLiteral("WorkSheet-SCRIPT  (") + fm.connUser + QLatin1Char('@') + fm.connServer +
                   QLatin1Char(')'));
    if (!fm.CurrentPartFile.isEmpty())
        naloziDatoteko(resolvePath(fm.CurrentPartInitDir + QLatin1Char('\\') + fm.CurrentPartFile));
    nastaviUrejanje(true);
    nastaviTransakcijo();
    mePart->setFocus();
}

TfmSQLPart::~TfmSQLPart()
{
    // The model is a child QObject and is destroyed by the base class, after quDyn as a member has
    // already gone. Detaching it here keeps it from holding a dangling dataset in between.
    dsDyn->setDataSet(nullptr);
}

void TfmSQLPart::buildUi()
{
    auto *menu = menuBar();
    QMenu *mFile = menu->addMenu(QStringLiteral("&File"));
    mFile->setObjectName(QStringLiteral("mmFile"));
    mmLoad = mFile->addAction(QStringLiteral("&Load"), this, guard(this, &TfmSQLPart::mmLoadClick));
    mmSaveAs = mFile->addAction(QStringLiteral("&Save As"), this, guard(this, &TfmSQLPart::mmSaveAsClick));
    mmNew = mFile->addAction(QStringLiteral("&New"), this, guard(this, &TfmSQLPart::mmNewClick));
    mmExecute = menu->addAction(QStringLiteral("&Execute"), this, guard(this, &TfmSQLPart::mmExecuteClick));
    mmExit = menu->addAction(fm.nizExit.isEmpty() ? QStringLiteral("E&xit") : fm.nizExit, this, &QWidget::close);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *bar = new QHBoxLayout;
    spExe = speedButton(this, bar, "spExe", QStringLiteral("Execute Current Statement"), QStyle::SP_MediaPlay);
    spBack = speedButton(this, bar, "spBack", QStringLiteral("Previous"), QStyle::SP_ArrowUp);
    spNext = speedButton(this, bar, "spNext", QStringLiteral("Next"), QStyle::SP_ArrowDown);
    spAll = speedButton(this, bar, "spAll", QStringLiteral("Execute all scripts"), QStyle::SP_MediaSeekForward);
    spEdit = speedButton(this, bar, "spEdit", QStringLiteral("Edit SQL Statements"), QStyle::SP_FileDialogDetailedView);
    spEdit->setCheckable(true);
    spClearMemo = speedButton(this, bar, "spClearMemo", QStringLiteral("Clear Text"), QStyle::SP_TrashIcon);
    bar->addStretch();
    v->addLayout(bar);
    connect(spExe, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spExeClick));
    connect(spBack, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spBackClick));
    connect(spNext, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spNextClick));
    connect(spAll, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spAllClick));
    connect(spEdit, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spEditClick));
    connect(spClearMemo, &QToolButton::clicked, this, guard(this, &TfmSQLPart::spClearMemoClick));

    auto *split = new QSplitter(Qt::Vertical, central);
    mePart = memo(split, "mePart");
    // Two filters are needed because Qt sends key presses to the editor itself but mouse events to
    // its viewport; eventFilter tells them apart by the watched object.
    mePart->installEventFilter(this);
    mePart->viewport()->installEventFilter(this);

    pcPart = new QStackedWidget(split);
    pcPart->setObjectName(QStringLiteral("pcPart"));
    tabResult = new QWidget;
    tabResult->setObjectName(QStringLiteral("tabResult"));
    {
        auto *l = new QVBoxLayout(tabResult);
        l->setContentsMargins(0, 0, 0, 0);
        dgResult = TThemedDBGrid::Create(tabResult);
        dgResult->setObjectName(QStringLiteral("dgResult"));
        quDyn = std::make_unique<db::TOracleDataSet>(fm.osOracle);
        quDyn->ReadBuffer = 50;
        // Rows are fetched as they are needed instead of all at once, so a large SELECT shows its
        // first rows without reading the rest.
        quDyn->QueryAllRecords = false;
        dsDyn = new db::DataSetModel(this);
        dgResult->setModel(dsDyn);
        connect(dsDyn, &db::DataSetModel::errorOccurred, this,
                [this](const QString &m) { ShowMsgBox(m, mtError, msgButtons({mbOK}), 0, fm.currLanguage); });
        // Starting to edit or insert a row enables both buttons directly, without asking the
        // session whether a transaction is open. The lambda uses btCommit and btRollback, which
        // are created further down, so the dataset must not change state before buildUi has
        // finished.
        quDyn->AddListener([this](const db::TDataSetEvent &e) {
            if (e.kind == db::TDataSetEvent::StateChanged &&
                (quDyn->State() == db::TOracleDataSet::dsEdit || quDyn->State() == db::TOracleDataSet::dsInsert)) {
                btCommit->setEnabled(true);
                btRollback->setEnabled(true);
            }
        });
        spShraniVText = new QPushButton(QStringLiteral("Text"), tabResult);
        spShraniVText->setObjectName(QStringLiteral("spShraniVText"));
        connect(spShraniVText, &QPushButton::clicked, this, guard(this, &TfmSQLPart::spShraniVTextClick));
        l->addWidget(dgResult, 1);
        auto *row = new QHBoxLayout;
        row->addWidget(spShraniVText);
        row->addStretch();
        l->addLayout(row);
    }
    tabMemo = new QWidget;
    tabMemo->setObjectName(QStringLiteral("tabMemo"));
    {
        auto *l = new QVBoxLayout(tabMemo);
        l->setContentsMargins(0, 0, 0, 0);
        MeResult = memo(tabMemo, "MeResult");
        l->addWidget(MeResult);
    }
    pcPart->addWidget(tabResult);
    pcPart->addWidget(tabMemo);
    split->addWidget(mePart);
    split->addWidget(pcPart);
    v->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    btCommit = new QPushButton(fm.nizCommit.isEmpty() ? QStringLiteral("Commit") : fm.nizCommit, central);
    btCommit->setObjectName(QStringLiteral("btCommit"));
    btRollback = new QPushButton(fm.nizRollback.isEmpty() ? QStringLiteral("Rollback") : fm.nizRollback, central);
    btRollback->setObjectName(QStringLiteral("btRollback"));
    btRollback->setEnabled(false);
    connect(btCommit, &QPushButton::clicked, this, guard(this, &TfmSQLPart::btCommitClick));
    connect(btRollback, &QPushButton::clicked, this, guard(this, &TfmSQLPart::btRollbackClick));
    oNavigator = new QWidget(central);
    oNavigator->setObjectName(QStringLiteral("oNavigator"));
    auto *nav = new QHBoxLayout(oNavigator);
    nav->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"Insert", "Delete", "Edit", "Refresh"}) {
        auto *b = new QToolButton(oNavigator);
        b->setObjectName(QStringLiteral("nb") + QLatin1String(name));
        b->setText(QLatin1String(name));
        nav->addWidget(b);
        // The name is copied into the lambda, which outlives the loop. It serves as caption, as
        // part of the object name and as the command oNavigatorClick compares, so translating it
        // here would break that comparison.
        const QString n = QLatin1String(name);
        connect(b, &QToolButton::clicked, this, guard(this, [this, n] { oNavigatorClick(n); }));
    }
    bottom->addWidget(btCommit);
    bottom->addWidget(btRollback);
    bottom->addWidget(oNavigator);
    bottom->addStretch();
    v->addLayout(bottom);
    setCentralWidget(central);

    tiStart = new QTimer(this);
    tiStart->setInterval(1000);
    connect(tiStart, &QTimer::timeout, this, guard(this, &TfmSQLPart::tiStartTimer));
    resize(760, 600);
}

// The prompts are set for either language, while the English captions come from buildUi and only
// the Slovene branch replaces them. It must run after buildUi, since it dereferences the buttons
// and actions.
void TfmSQLPart::setLanguage()
{
    const QString &lang = fm.currLanguage;
    nizClear = langText(lang, "Clear text buffer?", "Brisanje teksta ?");
    nizCommit = langText(lang, "Commit current transaction?", "Potrdi transakcijo?");
    nizEnd = langText(lang, "END", "KONEC");
    if (isSlovene(lang)) {
        spExe->setToolTip(QStringLiteral("Izvedi"));
        spBack->setToolTip(QStringLiteral("Prejšnji ukaz"));
        spNext->setToolTip(QStringLiteral("Naslednji ukaz"));
        spEdit->setToolTip(QStringLiteral("Ažuriranje"));
        spClearMemo->setToolTip(QStringLiteral("Brisanje"));
        spAll->setToolTip(QStringLiteral("Izvajanje vseh ukazov"));
        mmLoad->setText(QStringLiteral("Naloži"));
        mmSaveAs->setText(QStringLiteral("Shrani kot"));
        mmNew->setText(QStringLiteral("Nova"));
        mmExecute->setText(QStringLiteral("&Izvedi"));
        if (auto *m = findChild<QMenu *>(QStringLiteral("mmFile")))
            m->setTitle(QStringLiteral("&Datoteka"));
    }
}

QString TfmSQLPart::text() const { return mePart->toPlainText(); }

void TfmSQLPart::dodaj(const QStringList &lines)
{
    for (const QString &l : lines)
        MeResult->appendPlainText(l);
}

// Selects from start to end and leaves the caret at end, which is where the next step forward
// begins. Both offsets are clamped because QTextCursor ignores a position outside the document: in
// a text of 40 characters, 35 to 50 becomes 35 to 40.
void TfmSQLPart::izberi(int start, int end)
{
    QTextCursor c = mePart->textCursor();
    c.setPosition(qBound(0, start, int(text().size())));
    c.setPosition(qBound(0, end, int(text().size())), QTextCursor::KeepAnchor);
    mePart->setTextCursor(c);
}

// Edit mode and statement mode are opposites: read-only text is what lets eventFilter treat the
// arrows, F9 and double clicks as commands. Setting the check mark from code does not emit
// clicked, so spEditClick is not called back.
void TfmSQLPart::nastaviUrejanje(bool on)
{
    spEdit->setChecked(on);
    mePart->setReadOnly(!on);
    spClearMemo->setVisible(on);
}

// Takes the state of both buttons from the session itself. A null or disconnected session, or one
// that throws, leaves them disabled.
void TfmSQLPart::nastaviTransakcijo()
{
    bool on = false;
    try {
        on = fm.osOracle && fm.osOracle->Connected() && fm.osOracle->InTransaction();
    } catch (const db::EOracleError &) {
        // A lost session has no transaction to offer.
    }
    btCommit->setEnabled(on);
    btRollback->setEnabled(on);
}

// Runs the selected text if it qualifies as a statement, otherwise the statement around the caret,
// which it also selects. It returns false only when Oracle reports an error; that error is already
// shown by then, and during a full run it is also kept in m_napakeVsi. Empty text counts as
// success.
bool TfmSQLPart::izvediTrenutni()
{
    const QString all = text();
    // Qt separates lines in selectedText with U+2029 rather than a newline, so a statement
    // selected over several lines would otherwise reach the parser and the server with the wrong
    // character.
    const QString selected = mePart->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QString sql;
    if (selectionIsStatement(selected)) {
        sql = leftTrimmed(selected);
    } else {
        const StatementSpan s = oznaciStavek(all, mePart->textCursor().position());
        izberi(s.start, s.end);
        sql = leftTrimmed(s.text(all));
    }
    // After the last "/" there is no statement: the server would only say ORA-00900.
    if (sql.trimmed().isEmpty())
        return true;
    db::TOracleSession &session = *fm.osOracle;
    if (pAuto)
        dodaj(unattendedFraming(sql));
    // The model lets go before the dataset closes, so the grid cannot ask for rows of a closed
    // query. It is attached again only after a successful Open, which leaves the grid empty after
    // a failure or a statement without rows.
    dsDyn->setDataSet(nullptr);
    quDyn->Close();
    quDyn->SQL = sql;
    try {
        // Server output has to be on before the statement runs, or the loop that drains it below
        // would find no lines.
        session.EnableServerOutput(100000);
        // The first six characters decide the path, in any case: "select * from dual" is opened
        // and shown in the grid, while "begin ... end;" goes to ExecSQL and shows its server
        // output, or "Done" when it printed nothing. This relies on the leading blanks having been
        // stripped above.
        if (sql.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0) {
            quDyn->Open();
            dsDyn->setDataSet(quDyn.get());
            pcPart->setCurrentWidget(tabResult);
        } else {
            quDyn->ExecSQL();
            // In an unattended run the text must build up over all statements, because it is saved
            // as one result at the end. Interactively each statement replaces the text of the one
            // before.
            if (!pAuto)
                MeResult->clear();
            QString line;
            bool printed = false;
            while (session.GetServerOutputLine(line)) {
                MeResult->appendPlainText(line);
                printed = true;
            }
            if (!printed)
                MeResult->appendPlainText(QStringLiteral("Done"));
            pcPart->setCurrentWidget(tabMemo);
        }
    } catch (const db::EOracleError &e) {
        quDyn->Close();
        if (!pAuto)
            MeResult->clear();
        const QStringList block = errorBlock(e.Message(), sql);
        dodaj(block);
        pcPart->setCurrentWidget(tabMemo);
        if (lIzvediVse)
            m_napakeVsi << block;
        nastaviTransakcijo();
        return false;
    }
    // F9, Ctrl+Enter, a double click and the menu leave a DML's transaction open as Execute does.
    nastaviTransakcijo();
    return true;
}

// The button stays disabled until after processEvents, so clicks queued while the statement was
// running are delivered to a disabled button and dropped instead of running it again. Afterwards
// the window is in statement mode.
void TfmSQLPart::spExeClick()
{
    spExe->setEnabled(false);
    izvediTrenutni();
    QApplication::processEvents();
    nastaviTransakcijo();
    nastaviUrejanje(false);
    // Unattended, nobody sees the grid, so the rows are added to the text, followed by two blank
    // lines. A failed statement has closed the dataset and prints no rows.
    if (pAuto && quDyn->Active() && quDyn->FieldCount() > 0) {
        spShraniVTextClick();
        dodaj({QString(), QString()});
    }
    spExe->setEnabled(true);
}

void TfmSQLPart::mmExecuteClick() { izvediTrenutni(); }

// Steps to the neighbouring statement, +1 forward or -1 back, and selects it without running it.
// The result tells whether the step landed somewhere other than last time; with lLastPoz at -1 the
// first step counts as a move, since the clamped caret is at least 0.
bool TfmSQLPart::premakniNaStavek(int direction)
{
    const QString all = text();
    const int caret = qBound(0, korakNaStavek(all, mePart->textCursor().position(), direction), int(all.size()));
    const StatementSpan s = oznaciStavek(all, caret);
    izberi(s.start, s.end);
    const bool moved = caret != lLastPoz;
    lLastPoz = caret;
    return moved;
}

void TfmSQLPart::spBackClick()
{
    premakniNaStavek(-1);
    nastaviUrejanje(false);
}

void TfmSQLPart::spNextClick()
{
    premakniNaStavek(+1);
    nastaviUrejanje(false);
}

// Selects each statement and runs it as a click on Execute would, going on after failures. The
// spans are worked out once from the text and caret at the start, so the later selections do not
// disturb the walk, but the text must stay unchanged meanwhile. lIzvediVse makes izvediTrenutni
// gather the error blocks.
void TfmSQLPart::spAllClick()
{
    lIzvediVse = true;
    lLastPoz = -1;
    m_napakeVsi.clear();
    const QString all = text();
    // The statements from the caret on, as the step-by-step walk reaches them.
    for (const StatementSpan &s : vsiStavkiOd(all, mePart->textCursor().position())) {
        izberi(s.start, s.end);
        spExeClick();
        lLastPoz = s.end;
    }
    lIzvediVse = false;
    if (pAuto)
        return;  // every statement's error is already in the result text
    if (m_napakeVsi.isEmpty()) {
        ShowMsgBox(nizEnd, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // Each statement's output replaced the one before: the failures are put back in
    // front, or the run would end as if all had gone well.
    if (pcPart->currentWidget() != tabMemo)
        MeResult->clear();
    else
        MeResult->appendPlainText(QString());
    for (const QStringList &block : std::as_const(m_napakeVsi))
        dodaj(block);
    pcPart->setCurrentWidget(tabMemo);
    const int failed = int(m_napakeVsi.size());
    // With two failures the English message reads "END", an empty line and "Failed statements: 2".
    ShowMsgBox(nizEnd + QStringLiteral("\n\n") +
                   langText(fm.currLanguage, "Failed statements: ", "Neuspešnih ukazov: ") + QString::number(failed),
               mtWarning, msgButtons({mbOK}), 0, fm.currLanguage);
    m_napakeVsi.clear();
}

void TfmSQLPart::spEditClick() { nastaviUrejanje(spEdit->isChecked()); }

void TfmSQLPart::spClearMemoClick()
{
    if (ShowMsgBox(nizClear, mtConfirmation, msgButtons({mbYes, mbNo}), 0, fm.currLanguage) == mrYes)
        mePart->clear();
}

// Replaces the script text with the file's. On failure the text stays as it was, the user gets a
// message and jobError keeps the reason for an unattended run.
bool TfmSQLPart::naloziDatoteko(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        jobError = file + QStringLiteral(": ") + f.errorString();
        ShowMsgBox(jobError, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Files of the Windows programs are in the ANSI code page; UTF-8 files are read as such.
    QStringDecoder dec(QStringDecoder::Utf8);
    QString t = dec.decode(bytes);
    // Bytes that are not valid UTF-8 set the decoder's error flag, and the same bytes are then
    // read again as ANSI. Plain ASCII decodes identically either way.
    if (dec.hasError())
        t = fromAnsi(bytes);
    mePart->setPlainText(normaliseLineEnds(t));
    return true;
}

void TfmSQLPart::mmLoadClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), nativePath(fm.CurrentPartInitDir),
                                                      QStringLiteral("SQL (*.SQL *.sql)"));
    if (file.isEmpty() || !naloziDatoteko(file))
        return;
    // The folder and name are remembered only after a successful load; a new window opens the
    // remembered file from its constructor.
    fm.CurrentPartInitDir = QFileInfo(file).absolutePath();
    fm.CurrentPartFile = QFileInfo(file).fileName();
}

namespace {

// Lines as the Windows programs write them: CR LF, ANSI unless the text needs more.
bool writeLines(const QString &file, const QStringList &lines, QString &error)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file + QStringLiteral(": ") + f.errorString();
        return false;
    }
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    // Converting to ANSI and back shows whether a character was lost. If the round trip gives the
    // same text, the ANSI bytes are written, otherwise the whole file is UTF-8, which
    // naloziDatoteko tries first when reading.
    const QByteArray ansi = toAnsi(text);
    const QByteArray bytes = fromAnsi(ansi) == text ? ansi : text.toUtf8();
    // A short write and a failed flush both count as errors, so a full disk is reported here
    // rather than lost when the file closes.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        error = file + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

} // namespace

void TfmSQLPart::mmSaveAsClick()
{
    QString file = QFileDialog::getSaveFileName(this, QString(), nativePath(fm.CurrentPartInitDir),
                                                QStringLiteral("SQL (*.sql)"));
    if (file.isEmpty())
        return;
    // A name typed without an extension gets one: "report" becomes "report.sql", while
    // "report.txt" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    QString error;
    if (!writeLines(file, text().split(QLatin1Char('\n')), error)) {
        ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    fm.CurrentPartInitDir = QFileInfo(file).absolutePath();
    fm.CurrentPartFile = QFileInfo(file).fileName();
}

// Forgetting the file name keeps the next window from loading the old script; the folder is kept
// for the file dialogs.
void TfmSQLPart::mmNewClick()
{
    mePart->clear();
    fm.CurrentPartFile.clear();
}

// Appends the open result to the text, column names included. It rewinds first, since the user may
// have moved in the grid, then walks to the end, which fetches the remaining rows and holds them
// all in memory. Without an open query it does nothing.
void TfmSQLPart::spShraniVTextClick()
{
    if (!quDyn->Active())
        return;
    quDyn->First();
    QStringList titles;
    for (int i = 0; i < quDyn->FieldCount(); ++i)
        titles << quDyn->FieldName(i);
    std::vector<QStringList> rows;
    for (; !quDyn->Eof(); quDyn->Next()) {
        QStringList r;
        for (int i = 0; i < quDyn->FieldCount(); ++i)
            r << quDyn->FieldAsString(i);
        rows.push_back(r);
    }
    dodaj(rowsAsText(titles, rows, fm.pretvoriDescriptor()));
}

void TfmSQLPart::btCommitClick()
{
    try {
        // Cached row changes must reach the server before the commit to be part of it. If applying
        // them fails, the exception skips the commit and the transaction stays open for the user
        // to correct or roll back.
        if (quDyn->Active() && quDyn->CachedUpdates)
            quDyn->ApplyUpdates();
        fm.osOracle->Commit();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    nastaviTransakcijo();
    emit fm.transactionChanged(fm.osOracle);  // worksheets on the main session follow
}

void TfmSQLPart::btRollbackClick()
{
    try {
        if (quDyn->Active())
            quDyn->CancelUpdates();
        fm.osOracle->Rollback();
    } catch (const db::EOracleError &) {
        // As the worksheet: a rollback that fails leaves nothing to undo.
    }
    nastaviTransakcijo();
    emit fm.transactionChanged(fm.osOracle);  // worksheets on the main session follow
}

void TfmSQLPart::oNavigatorClick(const QString &button)
{
    try {
        // This return leaves the whole method, so without an open result the Commit and Rollback
        // buttons keep their state.
        if (!quDyn->Active())
            return;
        // Without a current cell the row is -1, which becomes 0, the first record. The dataset is
        // moved to the grid's row because its own position need not follow the selection.
        const int row = qMax(0, dgResult->currentIndex().row());
        quDyn->SetRecNo(row);
        if (button == QLatin1String("Insert"))
            quDyn->Insert();
        else if (button == QLatin1String("Delete"))
            quDyn->Delete();
        else if (button == QLatin1String("Edit"))
            quDyn->Edit();
        else {
            // Refresh reads the rows again.
            dsDyn->setDataSet(nullptr);
            quDyn->Close();
            quDyn->Open();
            dsDyn->setDataSet(quDyn.get());
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    if (button == QLatin1String("Refresh"))
        nastaviTransakcijo();
    else {
        // An edit may not have opened a transaction yet, in which case nastaviTransakcijo would
        // switch the buttons off and the change could not be committed from here.
        btCommit->setEnabled(true);
        btRollback->setEnabled(true);
    }
}

void TfmSQLPart::tiStartTimer()
{
    // The timer repeats every second, and message boxes keep the event loop running, so without
    // this stop the job could start again on top of itself.
    tiStart->stop();
    if (naloziDatoteko(pFile)) {
        fm.userVhodniParametri();
        dodaj(fm.meVhod);
        QTextCursor c = mePart->textCursor();
        // The run covers the statements from the caret on, so the caret has to be at the start for
        // the whole file to be executed.
        c.setPosition(0);
        mePart->setTextCursor(c);
        spAllClick();
        QString error;
        if (writeLines(pShraniFile, MeResult->toPlainText().split(QLatin1Char('\n')), error)) {
            // The signal goes out before close, while the window and its fields can still be read.
            // The return then keeps jobFinished from being emitted a second time below.
            emit jobFinished();
            close();
            return;
        }
        jobError = error;
        ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    // A file error keeps the window open for the user.
    emit jobFinished();
}

// Starts the unattended job one second after the window appears; showing it again while the timer
// is pending does not restart the wait.
void TfmSQLPart::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (pAuto && !tiStart->isActive())
        tiStart->start();
}

// An open transaction is settled before the window goes: Yes commits, and any other answer rolls
// back, because the session itself lives on in the main window. A null or disconnected session
// skips the question.
void TfmSQLPart::closeEvent(QCloseEvent *e)
{
    try {
        if (fm.osOracle && fm.osOracle->Connected() && fm.osOracle->InTransaction()) {
            if (ShowMsgBox(nizCommit, mtConfirmation, msgButtons({mbYes, mbNo}), 0, fm.currLanguage) == mrYes)
                fm.osOracle->Commit();
            else
                fm.osOracle->Rollback();
        }
    } catch (const db::EOracleError &) {
        // The window closes whatever the session says.
    }
    dsDyn->setDataSet(nullptr);
    quDyn->Close();
    e->accept();
}

// Acts only while the text is read-only; in edit mode keys and double clicks keep their normal
// meaning. Returning true consumes the event, so Up and Down select the previous or next statement
// instead of moving the caret by a line.
bool TfmSQLPart::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == mePart && e->type() == QEvent::KeyPress && mePart->isReadOnly()) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            premakniNaStavek(k->key() == Qt::Key_Down ? +1 : -1);
            return true;
        }
        if (k->key() == Qt::Key_F9 ||
            ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier))) {
            runGuarded([this] { izvediTrenutni(); });
            return true;
        }
    }
    // In edit mode a double click selects a word, as in any editor; it runs nothing.
    if (watched == mePart->viewport() && e->type() == QEvent::MouseButtonDblClick && mePart->isReadOnly()) {
        // The cursor found under the mouse has no selection, so setting it drops any earlier one
        // and the statement that was double-clicked is run.
        QTextCursor c = mePart->cursorForPosition(static_cast<QMouseEvent *>(e)->pos());
        mePart->setTextCursor(c);
        runGuarded([this] { izvediTrenutni(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace vesk::devtools
