/*
 * Runs the window in which PL/SQL source is loaded, edited, saved and compiled. The constructor
 * builds the widgets and then calls FormCreate, which sets the texts, macros and starting state
 * that the handlers rely on. The editor works with \n line ends, and currCont holds the text as
 * last loaded or saved; comparing the two decides whether saving is offered before a load, a new
 * file or a close. Loading notes the encoding and line ends of the file, and saving restores them.
 * Compiling passes the editor's lines to compilePlsql and keeps the returned errors, which
 * pokaziNapako steps through. Keys for compiling and macros are caught in eventFilter before the
 * editor gets them.
 */
#include "devtools/editor/fmEditPL.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "devtools/editor/plsqlCompile.h"
#include "shell/services.h"
#include "shell/toolWidgets.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

// The current time as a fraction of days, the unit in which macroKeys is given its key times:
// 43,200,000 milliseconds make 0.5.
double nowDays() { return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0; }

QToolButton *speedButton(QWidget *window, QBoxLayout *bar, const char *name, const QString &text,
                         QStyle::StandardPixmap icon)
{
    // The text serves as both caption and tooltip. A caller that wants another hint, as for
    // spFindEQ, must set it after this call.
    QToolButton *b = addToolButton(window, bar, name, icon);
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

QsciScintilla *makeSqlEditor(QWidget *parent, const char *name)
{
    auto *e = new QsciScintilla(parent);
    e->setObjectName(QLatin1String(name));
    // The lexer is a child of the editor because setLexer does not take ownership; this way both
    // are destroyed together.
    auto *lexer = new QsciLexerSQL(e);
    lexer->setFoldComments(false);
    e->setLexer(lexer);
    // UTF-8 mode keeps characters outside Latin-1, which the Slovene texts need.
    e->setUtf8(true);
    // Enter then inserts a bare \n, the form in which currCont is kept. Other line ends would make
    // untouched lines count as changes.
    e->setEolMode(QsciScintilla::EolUnix);
    e->setCaretLineVisible(true);
    // The sample string sets the width of the margin: room for line numbers of six digits.
    e->setMarginWidth(0, QStringLiteral("000000"));
    e->setMarginLineNumbers(0, true);
    return e;
}

TfmEditPL::TfmEditPL(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    // The object deletes itself once a close is accepted, so whoever opened it must not keep using
    // its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Makes it a window of its own even when a parent is given; without the flag it would be
    // embedded in the parent.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("fmEditPL"));
    // The widgets must exist before FormCreate, which fills, hides and resizes them.
    buildUi();
    FormCreate();
}

TfmEditPL::~TfmEditPL() = default;

void TfmEditPL::buildUi()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    spNew = speedButton(this, bar, "spNew", QStringLiteral("New"), QStyle::SP_FileIcon);
    spLoad = speedButton(this, bar, "spLoad", QStringLiteral("Load"), QStyle::SP_DialogOpenButton);
    spSave = speedButton(this, bar, "spSave", QStringLiteral("Save"), QStyle::SP_DialogSaveButton);
    spSaveAs = speedButton(this, bar, "spSaveAs", QStringLiteral("Save As"), QStyle::SP_DriveFDIcon);
    spCompile = speedButton(this, bar, "spCompile", QStringLiteral("Compile"), QStyle::SP_MediaPlay);
    spErrors = speedButton(this, bar, "spErrors", QStringLiteral("Status of objects"), QStyle::SP_MessageBoxWarning);
    spFindEQ = speedButton(this, bar, "spFindEQ", QStringLiteral("Twin"), QStyle::SP_ArrowRight);
    spFindEQ->setToolTip(QStringLiteral("Išči \"dvojčka\" - pri BEGIN.LOOP dodaj še nekaj unikatnega v vrstici"));
    spDataBase = speedButton(this, bar, "spDataBase", QStringLiteral("Tools"), QStyle::SP_FileDialogDetailedView);
    edStatus = new QLineEdit(this);
    edStatus->setObjectName(QStringLiteral("edStatus"));
    edStatus->setReadOnly(true);
    // Room for the longest state, "COMP", at any font: a clipped "NOK" would read as "OK".
    edStatus->setFixedWidth(edStatus->fontMetrics().horizontalAdvance(QStringLiteral("COMP")) + 24);
    bar->addWidget(edStatus);
    cbTranslate = new QCheckBox(QStringLiteral("Menja"), this);
    cbTranslate->setObjectName(QStringLiteral("cbTranslate"));
    bar->addWidget(cbTranslate);
    bar->addStretch();
    spExit = speedButton(this, bar, "spExit", QStringLiteral("Exit"), QStyle::SP_DialogCloseButton);
    v->addLayout(bar);
    connect(spNew, &QToolButton::clicked, this, guard(this, &TfmEditPL::spNewClick));
    connect(spLoad, &QToolButton::clicked, this, guard(this, &TfmEditPL::spLoadClick));
    connect(spSave, &QToolButton::clicked, this, guard(this, &TfmEditPL::spSaveClick));
    connect(spSaveAs, &QToolButton::clicked, this, guard(this, &TfmEditPL::spSaveAsClick));
    connect(spCompile, &QToolButton::clicked, this, guard(this, &TfmEditPL::spCompileClick));
    connect(spErrors, &QToolButton::clicked, this, guard(this, &TfmEditPL::spErrorsClick));
    connect(spFindEQ, &QToolButton::clicked, this, guard(this, &TfmEditPL::spFindEQClick));
    connect(spDataBase, &QToolButton::clicked, this, guard(this, &TfmEditPL::spDataBaseClick));
    connect(spExit, &QToolButton::clicked, this, &QWidget::close);

    auto *split = new QSplitter(Qt::Horizontal, central);
    split->setObjectName(QStringLiteral("splitEdit"));
    split->setChildrenCollapsible(true);
    auto *left = new QWidget(split);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lbHistFile = new QListWidget(left);
    lbHistFile->setObjectName(QStringLiteral("lbHistFile"));
    lbHistFile->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The history list takes no room until spLoadClick asks for it through pokaziZgodovino.
    lbHistFile->hide();
    // The filter hides the list when it loses focus and makes Enter work like a double click.
    lbHistFile->installEventFilter(this);
    lbHistFile->setContextMenuPolicy(Qt::CustomContextMenu);
    pmHist = new QMenu(lbHistFile);
    pmHist->addAction(QStringLiteral("Delete"), this, guard(this, &TfmEditPL::lbHistFileDelete))->setObjectName(QStringLiteral("Delete1"));
    connect(lbHistFile, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmHist->popup(lbHistFile->mapToGlobal(p)); });
    connect(lbHistFile, &QListWidget::itemDoubleClicked, this, guard(this, &TfmEditPL::lbHistFileDblClick));
    lv->addWidget(lbHistFile, 1);
    mePLSQL = makeSqlEditor(left, "mePLSQL");
    mePLSQL->installEventFilter(this);
    mePLSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    pmMacros = new QMenu(mePLSQL);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    connect(mePLSQL, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmMacros->popup(mePLSQL->mapToGlobal(p)); });
    // Keeps the line number in the status bar current for mouse, keyboard and programmed cursor
    // moves alike.
    connect(mePLSQL, &QsciScintilla::cursorPositionChanged, this, guard(this, [this](int, int) { osveziVrstico(); }));
    lv->addWidget(mePLSQL, 3);
    buildErrorPanel(left);
    lv->addWidget(paPLSQLError);
    split->addWidget(left);
    // Must come before the next line, which puts the paPLUtil panel made there into the splitter.
    buildToolsPanel();
    split->addWidget(paPLUtil);
    split->setStretchFactor(0, 1);
    v->addWidget(split, 1);
    setCentralWidget(central);

    sbEdit = new QStatusBar(this);
    sbEdit->setObjectName(QStringLiteral("sbEdit"));
    sbLine = new QLabel(sbEdit);
    sbLine->setObjectName(QStringLiteral("sbLine"));
    sbFile = new QLabel(sbEdit);
    sbFile->setObjectName(QStringLiteral("sbFile"));
    sbEdit->addWidget(sbLine);
    sbEdit->addWidget(sbFile, 1);
    setStatusBar(sbEdit);
}

void TfmEditPL::buildErrorPanel(QWidget *parent)
{
    // The panel is built once and stays in the layout. spCompileClick shows it when there are
    // errors, and zapriNapake hides it.
    paPLSQLError = new QWidget(parent);
    paPLSQLError->setObjectName(QStringLiteral("paPLSQLError"));
    auto *g = new QVBoxLayout(paPLSQLError);
    g->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    laError = new QLabel(paPLSQLError);
    laError->setObjectName(QStringLiteral("laError"));
    laErrors = new QLabel(QStringLiteral("Errors:"), paPLSQLError);
    laAllErr = new QLabel(paPLSQLError);
    laAllErr->setObjectName(QStringLiteral("laAllErr"));
    spbNazaj = addToolButton(this, top, "spbNazaj", QStyle::SP_ArrowLeft);
    btErrCodeNr = new QPushButton(paPLSQLError);
    btErrCodeNr->setObjectName(QStringLiteral("btErrCodeNr"));
    btErrCodeNr->setMaximumWidth(40);
    top->addWidget(btErrCodeNr);
    spbNaprej = addToolButton(this, top, "spbNaprej", QStyle::SP_ArrowRight);
    top->addWidget(laErrors);
    top->addWidget(laAllErr);
    top->addWidget(laError, 1);
    spDebug = addToolButton(this, top, "spDebug", QStyle::SP_FileDialogInfoView);
    // The button is a switch: the compile hook reads its state and releases it after one statement
    // has been shown.
    spDebug->setCheckable(true);
    spDebug->setToolTip(QStringLiteral("Debug"));
    btCloseErrorScreen = new QPushButton(QStringLiteral("&Close Errors"), paPLSQLError);
    btCloseErrorScreen->setObjectName(QStringLiteral("btCloseErrorScreen"));
    top->addWidget(btCloseErrorScreen);
    g->addLayout(top);
    meError = new QLineEdit(paPLSQLError);
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    g->addWidget(meError);
    connect(spbNazaj, &QToolButton::clicked, this, guard(this, &TfmEditPL::spbNazajClick));
    connect(spbNaprej, &QToolButton::clicked, this, guard(this, &TfmEditPL::spbNaprejClick));
    connect(btCloseErrorScreen, &QPushButton::clicked, this, guard(this, &TfmEditPL::btCloseErrorScreenClick));
}

void TfmEditPL::FormCreate()
{
    // The height is the remembered one if a width was stored in this session's settings; otherwise
    // it is 450, or 750 on a primary screen at least 1024 high.
    int height = 450;
    if (fm.currEditWidth > 0)
        height = fm.currEditHeight;
    else if (const QScreen *s = QApplication::primaryScreen(); s && s->size().height() >= 1024)
        height += 300;
    // Must run before the lines below: it fills nizFile for the status bar and sets the window
    // title that formCaption later copies.
    setLanguage();
    sbFile->setText(nizFile);
    wpStatusBar->setText(nizFile);
    // The menu passes a macro number that starts at 1, while the list starts at 0, so macro 3
    // takes entry 2.
    fm.preberiMacroTipke(mePLSQL, pmMacros, [this](int n) { vstaviTekst(brezNL(fm.stMacro.value(n - 1))); });
    macroKeys.keys = fm.mcKeys;
    macroKeys.macros = fm.mcMacro;
    autoOpen = true;
    stNapak = 0;
    trenutnaNapaka = 1;
    zapriNapake();
    paPLUtil->hide();
    edStatus->clear();
    AutoCompile = false;
    CurrentFile.clear();
    currFName.clear();
    mePLSQL->clear();
    meCompare->clear();
    currCont.clear();
    SirinaLeft = 480;
    SirinaAll = 620;
    pozicijaLeft = x();
    resize(SirinaAll, height);
    pcUtil->setCurrentWidget(tabUtilTable);
    // Taken before the connection is added to the title, so that osveziNapis can fall back on the
    // plain caption when no file is open.
    formCaption = windowTitle();
    if (!fm.currEditPLFont.isEmpty()) {
        QFont f;
        // A font string that cannot be parsed is ignored and the lexer keeps its own font.
        if (f.fromString(fm.currEditPLFont))
            mePLSQL->lexer()->setDefaultFont(f);
    }
    setWindowTitle(formCaption + QStringLiteral("  (") + fm.connUser + QLatin1Char('@') + fm.connServer +
                   QLatin1Char(')'));
    // The replacement box is visible and ticked only for installations with currMoreInstall set;
    // elsewhere it is hidden and off, so compiling leaves the text unchanged.
    cbTranslate->setVisible(fm.currMoreInstall);
    cbTranslate->setChecked(fm.currMoreInstall);
}

void TfmEditPL::setLanguage()
{
    const QString &l = fm.currLanguage;
    setWindowTitle(langText(l, "Edit PL/SQL", "PL/SQL Urejevalnik"));
    nizNoActive = langText(l, "NO ACTIVE FILE!  USE \"SAVE AS\" OPTION", "Ni aktivne datoteke!  Izberi \"SHRANI KOT\" OPCIJO");
    nizLine = langText(l, "Line:", "Vrsta:");
    neObstaja = langText(l, "File does not exists", "Datoteka ne obstaja");
    nizFile = langText(l, "File Name:", "Datoteka:");
    nizVTrans = langText(l, "Open transaction. Compiling is not available!", "Odprta transakcija. Prevajanje ni možno!");
    // The English captions come from buildUi, so only Slovene needs the assignments below.
    if (!isSlovene(l))
        return;
    laErrors->setText(QStringLiteral("Napake"));
    spErrors->setToolTip(QStringLiteral("Napake"));
    btCloseErrorScreen->setText(QStringLiteral("Zapri napake"));
    const std::pair<QToolButton *, const char *> hints[] = {
        {spLoad, "Naloži"}, {spNew, "Nova datoteka"}, {spSave, "Shrani"}, {spSaveAs, "Shrani kot"},
        {spCompile, "Prevedi"}, {spDataBase, "Orodja"}, {spExit, "Izhod"}};
    for (auto [b, t] : hints) {
        b->setText(QString::fromUtf8(t));
        b->setToolTip(QString::fromUtf8(t));
    }
    const std::pair<QAbstractButton *, const char *> tools[] = {
        {spUtilStructure, "Tabele(strukture)"}, {spUtilTemplate, "Predefinirani teksti"},
        {spUtilFile, "Odpri datototeko"}, {spUtilBack, "Zapri orodja"}, {spInsert, "Preberi"},
        {btConstraints, "Konstrainti"}, {btRef, "Reference"}, {btNew, "&Nov"}, {btUpdate, "&Popravi"},
        {btCopy, "&Kopiraj"}, {btCancel, "p&Rekini"}, {btSaveTemplate, "&Shrani"}, {btFindTpl, "&Predloga"}};
    for (auto [b, t] : tools)
        b->setText(QString::fromUtf8(t));
    for (QAction *a : pmHist->actions())
        a->setText(QStringLiteral("Briši"));
    // These labels are looked up by object name, and a name that is not found is passed over.
    // Renaming such a label leaves it untranslated without any error.
    if (auto *lab = findChild<QLabel *>(QStringLiteral("laUsers")))
        lab->setText(QStringLiteral("Upor.:"));
    if (auto *lab = findChild<QLabel *>(QStringLiteral("laTables")))
        lab->setText(QStringLiteral("Tabela:"));
    if (auto *lab = findChild<QLabel *>(QStringLiteral("laDesc")))
        lab->setText(QStringLiteral("Opis:"));
}

// ---------------------------------------------------------------- text

QStringList TfmEditPL::editorLines() const
{
    QString t = mePLSQL->text();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

void TfmEditPL::setEditorText(const QString &text)
{
    // Both \r\n and a lone \r become \n. The pair has to be replaced first, or each \r\n would
    // turn into two line breaks.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mePLSQL->setText(t);
}

bool TfmEditPL::spremembe() const
{
    // Brought to the same line ends as currCont before comparing; a difference in \r alone is not
    // a change worth a question.
    QString t = mePLSQL->text();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t != currCont;
}

void TfmEditPL::vstaviTekst(const QString &text)
{
    // Inserts at the cursor in place of any selection and leaves the cursor after the inserted
    // text. Macros and templates both come through here.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.remove(QChar(0));
    // The selection goes first, because removing it moves the cursor; the position is read only
    // afterwards.
    if (mePLSQL->hasSelectedText())
        mePLSQL->removeSelectedText();
    int line = 0, index = 0;
    mePLSQL->getCursorPosition(&line, &index);
    mePLSQL->insertAt(t, line, index);
    const QStringList parts = t.split(QLatin1Char('\n'));
    if (parts.size() == 1)
        mePLSQL->setCursorPosition(line, index + int(parts[0].size()));
    else
        mePLSQL->setCursorPosition(line + int(parts.size()) - 1, int(parts.last().size()));
}

void TfmEditPL::vstaviPredlogo(bool newLine, const QString &templ)
{
    vstaviTekst(fm.prepareInsertTemplate(newLine, templ));
}

void TfmEditPL::osveziVrstico()
{
    int line = 0, index = 0;
    mePLSQL->getCursorPosition(&line, &index);
    // The editor counts lines from 0, the status bar from 1.
    sbLine->setText(nizLine + QLatin1Char(' ') + QString::number(line + 1));
}

void TfmEditPL::osveziNapis()
{
    // The title shows the short name and the status bar the full path, so both members should be
    // set before the call.
    setWindowTitle(currFName.isEmpty() ? formCaption : currFName);
    sbFile->setText(nizFile + QLatin1Char(' ') + CurrentFile);
}

// ---------------------------------------------------------------- files

bool TfmEditPL::naloziFile(const QString &fileName)
{
    const QString path = resolvePath(fileName);
    QFile f(path);
    // Everything that can fail is checked before any state changes, so a failed load leaves the
    // text, CurrentFile and currCont as they were.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        ShowMsgBox(neObstaja, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    const QByteArray bytes = f.readAll();
    CurrentFile = path;
    // Windows line ends are assumed if one \r\n occurs or there is no \n at all. "a\nb" gives
    // false, "a\r\nb" and "abc" give true; a mixed file is therefore saved with \r\n throughout.
    fileCrLf = bytes.contains("\r\n") || !bytes.contains('\n');
    QString text = decodeTextFile(bytes, &fileUtf8);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mePLSQL->clear();
    mePLSQL->setText(text);
    // The loaded text becomes the reference for spremembe, in the \n form that it compares with.
    currCont = text;
    // Here currFName still belongs to the previous file. The callers set it after a successful
    // load and call osveziNapis again.
    osveziNapis();
    return true;
}

bool TfmEditPL::shraniFile(const QString &fileName)
{
    QString text = mePLSQL->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A separate copy takes the line ends of the file, since text is needed unchanged in \n form
    // for currCont below.
    QString out = text;
    if (fileCrLf)
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QFile f(resolvePath(fileName));
    // The file gets the encoding it was loaded with, or ANSI for a new one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fileUtf8 ? out.toUtf8() : toAnsi(out)) < 0) {
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + fileName, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    // Reached only after a successful write. After a failure the text still counts as changed, so
    // the user is asked again before it is lost.
    currCont = text;
    return true;
}

bool TfmEditPL::ponudiShranjevanje()
{
    // True means the caller may replace or close the text: nothing changed, the user declined, or
    // the save worked. False comes from a failed save or a cancelled Save As, and the caller must
    // then stop.
    if (!spremembe())
        return true;
    if (ShowMsgBox(QStringLiteral("Save Changes"), mtConfirmation, msgButtons({mbYes, mbNo}), 0, fm.currLanguage) != mrYes)
        return true;
    if (!CurrentFile.isEmpty())
        return shraniFile(CurrentFile);
    return spSaveAsClick();
}

QString TfmEditPL::historyFile()
{
    return QDir(appDir()).filePath(QStringLiteral("PL_SQL.INI"));
}

void TfmEditPL::preberiZgodovino()
{
    aDatoteke.clear();
    ProfileFile ini(historyFile());
    // Entries are numbered from 1 without gaps, and the default "X" marks the first missing one.
    // With HFILE1, HFILE2 and HFILE4 present, reading stops after two.
    for (int i = 1; i <= kHistoryMax; ++i) {
        const QString v = ini.readString(QStringLiteral("EDITPL"), QStringLiteral("HFILE%1").arg(i), QStringLiteral("X"));
        if (v == QLatin1String("X"))
            break;
        aDatoteke.append(historyEntry(v));
    }
    sortHistory(aDatoteke);
}

void TfmEditPL::zapisiZgodovino()
{
    ProfileFile ini(historyFile());
    // The section is emptied first, otherwise a shortened list would leave its old last entries in
    // the file and they would be read again.
    ini.eraseSection(QStringLiteral("EDITPL"));
    for (int i = 0; i < aDatoteke.size(); ++i)
        ini.writeString(QStringLiteral("EDITPL"), QStringLiteral("HFILE%1").arg(i + 1), historyValue(aDatoteke[i]));
}

void TfmEditPL::touchZgodovina(const QString &name, const QString &folder)
{
    // Reads the file again first, so the change is applied to what is stored now, not to an older
    // list in memory. aDatoteke is rebuilt by this, and references into it do not survive the
    // call.
    preberiZgodovino();
    touchHistory(aDatoteke, name, folder, historyDate(QDateTime::currentDateTime()));
    zapisiZgodovino();
}

void TfmEditPL::spLoadClick()
{
    // The question comes before either way of choosing a file, because lbHistFileDblClick loads
    // without asking again.
    if (!ponudiShranjevanje())
        return;
    preberiZgodovino();
    // The first click shows the history if there is any. With an empty history, or with the list
    // already open, the file dialog comes instead.
    if (aDatoteke.isEmpty() || lbHistFile->isVisible()) {
        lbHistFile->hide();
        const QString start = fm.TmpCurrentEditInitDir.isEmpty() ? fm.CurrentEditInitDir : fm.TmpCurrentEditInitDir;
        const QString file = QFileDialog::getOpenFileName(this, QString(), nativePath(start),
                                                          QStringLiteral("SQL FILES (*.sql *.SQL)"));
        if (file.isEmpty() || !naloziFile(file))
            return;
        QString name, folder;
        TfmMain::FileDirName(file, name, folder);
        currFName = name;
        // Kept in the main window rather than here, so the folder also serves as the starting
        // point for other editors and for Save As.
        fm.TmpCurrentEditInitDir = folder;
        touchZgodovina(name, folder);
        osveziNapis();
        return;
    }
    pokaziZgodovino(0);
}

void TfmEditPL::pokaziZgodovino(int row)
{
    lbHistFile->clear();
    // Rows are added in the order of aDatoteke, and the handlers use the row number directly as
    // the index into it.
    for (const Tdatoteke &e : aDatoteke)
        lbHistFile->addItem(historyItem(e));
    // Deleting the last entry leaves the wanted row one too high. After row 3 of four entries is
    // deleted, min(3, 2) selects row 2.
    lbHistFile->setCurrentRow(std::min(row, int(aDatoteke.size()) - 1));
    lbHistFile->show();
    lbHistFile->setFocus();
}

void TfmEditPL::lbHistFileDblClick()
{
    const int i = lbHistFile->currentRow();
    if (i < 0 || i >= aDatoteke.size())
        return;
    // A copy, not a reference: touchZgodovina rebuilds the list while the name and folder are
    // still needed.
    const Tdatoteke e = aDatoteke[i];
    lbHistFile->hide();
    touchZgodovina(e.name, e.folder);
    QString folder = e.folder;
    // Either separator is accepted at the end of the stored folder, and one is added only if both
    // are absent.
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    if (naloziFile(folder + e.name)) {
        currFName = e.name;
        osveziNapis();
    }
}

void TfmEditPL::lbHistFileDelete()
{
    const int i = lbHistFile->currentRow();
    if (i < 0 || i >= aDatoteke.size())
        return;
    aDatoteke.remove(i);
    zapisiZgodovino();
    // The list again, without a new question: the editor's text was not touched.
    if (aDatoteke.isEmpty())
        lbHistFile->hide();
    else
        pokaziZgodovino(i);
}

void TfmEditPL::spSaveClick()
{
    if (CurrentFile.isEmpty()) {
        ShowMsgBox(nizNoActive, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // The result can be ignored here: shraniFile has shown any error, and the text stays marked as
    // changed.
    shraniFile(CurrentFile);
}

bool TfmEditPL::spSaveAsClick()
{
    const QString start = fm.TmpCurrentEditInitDir.isEmpty() ? fm.CurrentEditInitDir : fm.TmpCurrentEditInitDir;
    QString file = QFileDialog::getSaveFileName(this, QString(), nativePath(start), QStringLiteral("SQL Files (*.sql)"));
    if (file.isEmpty())
        return false;
    // A name without an extension gets one: "report" becomes "report.sql", while "report.pkb"
    // stays as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    // CurrentFile and the captions change only after the write succeeded, so a failed Save As
    // leaves the window tied to its former file.
    if (!shraniFile(file))
        return false;
    QString name, folder;
    TfmMain::FileDirName(file, name, folder);
    fm.TmpCurrentEditInitDir = folder;
    CurrentFile = file;
    currFName = name;
    osveziNapis();
    return true;
}

void TfmEditPL::spNewClick()
{
    if (!ponudiShranjevanje())
        return;
    CurrentFile.clear();
    currFName.clear();
    mePLSQL->clear();
    currCont.clear();
    // A new text belongs to no file whose format could be kept, so it starts as ANSI with Windows
    // line ends, whatever the previous file had.
    fileUtf8 = false;
    fileCrLf = true;
    osveziNapis();
}

void TfmEditPL::spErrorsClick()
{
    // The object status window belongs to the script tools: the main window opens it.
    if (QAction *a = fm.action(QStringLiteral("mmStatus")))
        a->trigger();
}

// ---------------------------------------------------------------- compile

void TfmEditPL::spCompileClick()
{
    // Compiling is refused while the session has uncommitted work, since DDL in Oracle commits the
    // open transaction.
    if (fm.SessionInTransaction()) {
        ShowMsgBox(nizVTrans, mtWarning, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    spCompile->setEnabled(false);
    edStatus->clear();
    stNapak = 0;
    zapriNapake();
    edStatus->setText(QStringLiteral("COMP"));
    // Lets the window paint "COMP" and the hidden error panel before the compile call occupies the
    // thread.
    QApplication::processEvents();
    if (cbTranslate->isChecked()) {
        mePLSQL->setUpdatesEnabled(false);
        int line = 0, index = 0;
        // Replacing the whole text resets the cursor, so its position is saved and put back;
        // updates are off meanwhile to avoid flicker.
        mePLSQL->getCursorPosition(&line, &index);
        // The replacements are made in the editor itself, not in a copy. The lines in the errors
        // therefore match what the user sees, and the text may afterwards count as changed.
        setEditorText(fm.zamenjave(mePLSQL->text(), QStringLiteral("SKRIPTA")));
        mePLSQL->setCursorPosition(line, index);
        mePLSQL->setUpdatesEnabled(true);
    }
    CompileHooks hooks;
    hooks.blockFailed = [this](const QString &message) {
        edStatus->setText(QStringLiteral("NOK"));
        ShowMsgBox(message, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    };
    hooks.beforeExecute = [this](const QString &sql) {
        // Debug works for one statement: the first one is shown and the switch is released, so a
        // long script does not open a box for every block.
        if (!spDebug->isChecked())
            return;
        ShowMsgBox(sql, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        spDebug->setChecked(false);
    };
    CompileOutcome r;
    if (fm.osOracle)
        r = compilePlsql(*fm.osOracle, editorLines(), fm.connUser, hooks);
    lastnik = r.owner;
    // The errors are moved into the member and counted from there; stNapak must always match
    // ListaNapak, because pokaziNapako checks its range against it.
    ListaNapak = std::move(r.errors);
    stNapak = int(ListaNapak.size());
    if (stNapak > 0) {
        laAllErr->setText(QString::number(stNapak));
        paPLSQLError->show();
        pokaziNapako(1);
        edStatus->setText(QStringLiteral("NOK"));
        spCompile->setEnabled(true);
        if (cbTranslate->isChecked()) {
            // With replacements on, the text that failed is also written to a file in the current
            // folder, with Windows line ends. If it cannot be opened, the copy is skipped
            // silently.
            QFile z(QStringLiteral("ZOLBA"));
            if (z.open(QIODevice::WriteOnly | QIODevice::Truncate))
                z.write(toAnsi(mePLSQL->text().replace(QLatin1Char('\n'), QLatin1String("\r\n"))));
        }
        return;
    }
    spCompile->setEnabled(true);
    // A block can fail without giving entries in the error list. The hook has already shown its
    // message, so only the state is set.
    if (r.anyFailed) {
        edStatus->setText(QStringLiteral("NOK"));
        return;
    }
    edStatus->setText(QStringLiteral("OK"));
    if (AutoCompile) {
        // The flag is cleared before closing, so a close that the user stops does not make the
        // next compile close the window. close() still goes through closeEvent and its question
        // about unsaved text.
        AutoCompile = false;
        close();
    }
}

void TfmEditPL::zapriNapake()
{
    paPLSQLError->hide();
}

void TfmEditPL::btCloseErrorScreenClick()
{
    zapriNapake();
}

void TfmEditPL::pokaziNapako(int n)
{
    // Numbers run from 1 to stNapak, and anything outside is ignored. The previous and next
    // buttons can therefore pass their number without a check, also when there are no errors.
    if (n < 1 || n > stNapak)
        return;
    trenutnaNapaka = n;
    const TNapake &e = ListaNapak[n - 1];
    meError->setText(QString::number(e.line) + QLatin1Char('/') + QString::number(e.position) + QStringLiteral("   ") +
                     e.text);
    laError->setText(e.object);
    const int line = std::clamp(e.line - 1, 0, std::max(0, mePLSQL->lines() - 1));
    const int len = int(mePLSQL->text(line).size());
    mePLSQL->setCursorPosition(line, std::clamp(e.position - 1, 0, std::max(0, len)));
    mePLSQL->ensureLineVisible(line);
    btErrCodeNr->setText(QString::number(n));
    spbNazaj->setEnabled(n > 1);
    spbNaprej->setEnabled(n < stNapak);
}

void TfmEditPL::spbNazajClick()
{
    pokaziNapako(trenutnaNapaka - 1);
}

void TfmEditPL::spbNaprejClick()
{
    pokaziNapako(trenutnaNapaka + 1);
}

// ---------------------------------------------------------------- window

void TfmEditPL::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    mePLSQL->setFocus();
}

void TfmEditPL::closeEvent(QCloseEvent *e)
{
    // The size is stored before the question, so it is remembered even if the close is then
    // refused. With the tools panel open 140 is taken off the width: 900 is kept as 760.
    fm.currEditHeight = height();
    fm.currEditWidth = paPLUtil->isVisible() ? width() - 140 : width();
    // Text that could not be saved keeps its window.
    if (!ponudiShranjevanje()) {
        e->ignore();
        return;
    }
    // Sent only when the window really closes, after any saving is done.
    emit closed();
    e->accept();
}

bool TfmEditPL::eventFilter(QObject *o, QEvent *e)
{
    if (o == lbHistFile && e->type() == QEvent::FocusOut) {
        // A pop-up menu of the list takes the focus without leaving it.
        if (!pmHist || !pmHist->isVisible())
            lbHistFile->hide();
        return false;
    }
    // The click may arrive at the viewport rather than the widget itself, since scroll areas
    // receive mouse events there; both are checked.
    if (meTemplate && (o == meTemplate || o == meTemplate->viewport()) && e->type() == QEvent::MouseButtonDblClick) {
        dbgTemplate->hide();
        return false;
    }
    if (o == lbHistFile && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            lbHistFileDblClick();
            return true;
        }
        return false;
    }
    if (o != mePLSQL || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease &&
                         e->type() != QEvent::ShortcutOverride))
        return QMainWindow::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    // Keys of the number pad carry an extra modifier. Without removing it, Ctrl with the pad's
    // Enter would not equal plain Ctrl and would not compile.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool compileKey = k->key() == Qt::Key_F9 ||
                            (mods == Qt::ControlModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter));
    if (e->type() == QEvent::ShortcutOverride) {
        if (compileKey) {
            // Accepting the override tells Qt to deliver the key as an ordinary key press instead
            // of running a shortcut bound to it. The compile itself starts on that press, not
            // here.
            e->accept();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        if (compileKey) {
            spCompileClick();
            return true;
        }
        bool consumed = false;
        // The macro text and the key are separate results: out is inserted if not empty, while
        // consumed decides whether the typed key still reaches the editor.
        if (const QString out = macroKeys.editorKeyPress(k->text(), nowDays(), consumed); !out.isEmpty())
            vstaviTekst(out);
        return consumed;
    }
    // Key release
    if (compileKey)
        return true;
    // A held key sends repeated releases marked as auto-repeat; only the real one may finish a
    // waiting macro.
    if (!k->isAutoRepeat() && macroKeys.waiting()) {
        // The argument is true only if Alt or Ctrl is held alone. Ctrl with Shift, or both
        // together, gives false.
        const QString out = macroKeys.keyRelease(mods == Qt::AltModifier || mods == Qt::ControlModifier);
        if (!out.isEmpty())
            vstaviTekst(out);
    }
    osveziVrstico();
    return false;
}

} // namespace vesk::devtools
