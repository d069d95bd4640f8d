/*
 * Shows the rows of one project from VESK_UTIL.VESK_PL in a grid, with a memo for a row's long
 * comment and a pane for its file's text. The combo boxes set the active project and type in fm,
 * and odpriProjekt reopens the data set with them. A row reaches its file through dolociDatoteko,
 * which resolves folder aliases into activeFile; preview, compile, search and editor go on from
 * there. Changes are posted into the data set's cache and shrani writes them with a commit, while
 * m_posting holds back the data handlers during the window's own posts.
 */
#include "devtools/editor/fmProject.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"
#include "devtools/editor/fmCreateScript.h"
#include "devtools/editor/fmEditPL.h"
#include "shell/CThemedDBGrid.h"
#include "shell/toolWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

const char *const kTypes[] = {"PROCEDURE", "FUNCTION", "TRIGGER", "PACKAGE", "ALL"};

// DIRECTORY is a project of its own kind: its rows hold folder aliases, not scripts, so posting
// treats them differently and the grid's double click and menu pass them over.
bool isDirectory(const QString &project) { return project == QLatin1String("DIRECTORY"); }

} // namespace

// Returns false with the reason and the name as passed in error; text then keeps its old value.
// The file is opened by its resolved path, and utf8 is handed on to decodeTextFile.
bool preberiDatoteko(const QString &file, QString &text, QString &error, bool *utf8)
{
    QFile f(resolvePath(file));
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString() + QStringLiteral(": ") + file;
        return false;
    }
    text = decodeTextFile(f.readAll(), utf8);
    return true;
}

// Only the laid-out columns, in their order and widths (0: the grid's own).
void TfmProject::postaviStolpce()
{
    static const std::pair<const char *, int> layout[] = {
        {"POSITION", 0}, {"NAME", 134}, {"DESCRIPTION", 265}, {"FILE_DIR", 121}, {"TYPE", 100}};
    QHeaderView *h = dbgProject->horizontalHeader();
    for (int c = 0; c < dsVesk_pl->columnCount(); ++c)
        dbgProject->setColumnHidden(c, true);
    int visual = 0;
    for (const auto &[name, width] : layout) {
        for (int c = 0; c < dsVesk_pl->columnCount(); ++c) {
            if (dsVesk_pl->headerData(c, Qt::Horizontal).toString().compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            dbgProject->setColumnHidden(c, false);
            // moveSection works with visual places, so the logical column c is translated first.
            // Slots below visual are already filled and the column comes from visual or further
            // right, so no placed column is pushed away. A name absent from the data set takes up
            // no slot.
            h->moveSection(h->visualIndex(c), visual++);
            if (width > 0)
                dbgProject->setColumnWidth(c, width);
        }
    }
}

void TfmProject::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // The grid sizes its columns again once it is shown.
    postaviStolpce();
}

// The order of the steps matters: the data set exists before buildUi, which gives it to the model,
// and the labels exist before setLanguage, which finds them by name.
TfmProject::TfmProject(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("fmProject"));
    quVESK_PL = std::make_unique<db::TOracleDataSet>(fm.osOracle);
    // Oracle ignores the case of bind names, so :tip and :TIP take one value. ALL switches the
    // type test off, and a row without a name passes the name filter whatever is searched for.
    quVESK_PL->SQL = QStringLiteral("select proj.*,proj.rowid\nfrom VESK_UTIL.VESK_PL  PROJ\n"
                                    "where PROJECT=:PROJECT and (:tip ='ALL'  or TYPE=:TIP) and\n"
                                    "(name is null   or name like :name)\norder by position,name");
    quVESK_PL->CachedUpdates = true;
    quVESK_PL->UpdatingTable = QStringLiteral("VESK_UTIL.VESK_PL");
    for (const char *v : {"PROJECT", "TIP", "NAME"})
        quVESK_PL->DeclareVariable(QLatin1String(v), db::otString);
    quVESK_PL->AfterPost = [this](db::TOracleDataSet &) { quVESK_PLAfterPost(); };
    // A state change runs both handlers, in this order: a new row gets its defaults first, and
    // then the memo and the preview are set for it.
    quVESK_PL->AddListener([this](const db::TDataSetEvent &e) {
        if (e.kind == db::TDataSetEvent::StateChanged)
            dsVesk_plStateChange();
        if (e.kind == db::TDataSetEvent::StateChanged || e.kind == db::TDataSetEvent::Reset)
            dsVesk_plDataChange();
    });
    buildUi();
    // FormCreate
    setLanguage();
    napolniProjekte();
    activeFile.clear();
    setWindowTitle(windowTitle() + QStringLiteral("  (") + fm.connUser + QLatin1Char('@') + fm.connServer + QLatin1Char(')'));
    // Filling an empty combo box makes its first project current, so the remembered one is written
    // over it here, even if it is empty. setEditText raises neither activated nor editingFinished,
    // hence the direct call of the handler below.
    cbActiveProject->setEditText(fm.CurrentActiveProject);
    cbType->setEditText(fm.CurrentActiveType);
    if (!cbActiveProject->currentText().isEmpty())
        cbActiveProjectChange();
    naloziAliase();
}

TfmProject::~TfmProject()
{
    // quVESK_PL is a member and is destroyed before the model, a child object that QObject deletes
    // after the members. The model has to let go of it first, or it would point to a destroyed
    // data set.
    dsVesk_pl->setDataSet(nullptr);
}

void TfmProject::buildUi()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *bar = new QHBoxLayout;
    const struct {
        QToolButton **button;
        const char *name, *hint;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {&tbInsert, "tbInsert", "Insert records into project", QStyle::SP_FileDialogNewFolder},
        {&tbDelete, "tbDelete", "Delete record from project", QStyle::SP_TrashIcon},
        {&btCompile, "btCompile", "Compile Current Script", QStyle::SP_MediaPlay},
        {&btCompileAll, "btCompileAll", "Compile All Scripts", QStyle::SP_MediaSeekForward},
        {&tbEditPL, "tbEditPL", "Edit/Compile Script", QStyle::SP_FileDialogContentsView},
        {&tbNotCompiled, "tbNotCompiled", "Errors", QStyle::SP_MessageBoxWarning},
        {&tbCreateScript, "tbCreateScript", "Generate Script", QStyle::SP_FileIcon},
        {&tbGrants, "tbGrants", "Grants", QStyle::SP_DialogYesButton},
        {&tbVersion, "tbVersion", "Check Version of PL/SQL blocks", QStyle::SP_FileDialogInfoView},
        {&tbExit, "tbExit", "Exit", QStyle::SP_DialogCloseButton},
    };
    for (const auto &b : buttons) {
        *b.button = addToolButton(this, bar, b.name, b.icon);
        (*b.button)->setToolTip(QLatin1String(b.hint));
    }
    bar->addStretch();
    v->addLayout(bar);
    connect(tbInsert, &QToolButton::clicked, this, guard(this, &TfmProject::tbInsertClick));
    connect(tbDelete, &QToolButton::clicked, this, guard(this, &TfmProject::tbDeleteClick));
    connect(btCompile, &QToolButton::clicked, this, guard(this, &TfmProject::btCompileClick));
    connect(btCompileAll, &QToolButton::clicked, this, guard(this, &TfmProject::btCompileAllClick));
    connect(tbEditPL, &QToolButton::clicked, this, guard(this, &TfmProject::tbEditPLClick));
    connect(tbCreateScript, &QToolButton::clicked, this, guard(this, &TfmProject::tbCreateScriptClick));
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // Windows of the script tools: the main window opens them.
    const std::pair<QToolButton *, const char *> others[] = {
        {tbNotCompiled, "mmStatus"}, {tbGrants, "mmGrantRevokerights"}, {tbVersion, "mmVersionCheck"}};
    for (auto [b, item] : others) {
        QAction *a = fm.action(QLatin1String(item));
        b->setEnabled(a != nullptr);
        if (a)
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
    }

    auto *filters = new QHBoxLayout;
    auto label = [central](const char *name, const char *text) {
        auto *l = new QLabel(QLatin1String(text), central);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    cbActiveProject = new QComboBox(central);
    cbActiveProject->setObjectName(QStringLiteral("cbActiveProject"));
    cbActiveProject->setEditable(true);
    cbActiveProject->setMinimumWidth(140);
    cbType = new QComboBox(central);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    for (const char *t : kTypes)
        cbType->addItem(QLatin1String(t));
    edName = new QLineEdit(central);
    edName->setObjectName(QStringLiteral("edName"));
    edSearch = new QLineEdit(central);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    typeInCapitals(edSearch);
    BitBtn1 = new QPushButton(QStringLiteral("."), central);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMaximumWidth(30);
    filters->addWidget(label("laProject", "PROJECT"));
    filters->addWidget(cbActiveProject);
    filters->addWidget(label("laType", "Type:"));
    filters->addWidget(cbType);
    filters->addWidget(label("laName", "Name:"));
    filters->addWidget(edName);
    filters->addWidget(label("laSearch", "Search:"));
    filters->addWidget(edSearch);
    filters->addWidget(BitBtn1);
    v->addLayout(filters);
    connect(cbActiveProject, &QComboBox::activated, this, guard(this, [this](int) { cbActiveProjectChange(); }));
    // activated covers a choice from the list, editingFinished a typed name when Enter is pressed
    // or the field is left. Leaving the field reopens the project even if nothing was changed.
    connect(cbActiveProject->lineEdit(), &QLineEdit::editingFinished, this, guard(this, &TfmProject::cbActiveProjectChange));
    connect(cbType, &QComboBox::activated, this, guard(this, [this](int) { cbTypeChange(); }));
    connect(cbType->lineEdit(), &QLineEdit::editingFinished, this, guard(this, &TfmProject::cbTypeChange));
    connect(edName, &QLineEdit::textChanged, this, guard(this, &TfmProject::odpriProjekt));
    connect(BitBtn1, &QPushButton::clicked, this, guard(this, &TfmProject::BitBtn1Click));

    auto *split = new QSplitter(Qt::Vertical, central);
    dbgProject = TThemedDBGrid::Create(split);
    dbgProject->setObjectName(QStringLiteral("dbgProject"));
    dsVesk_pl = new db::DataSetModel(this);
    dsVesk_pl->setDataSet(quVESK_PL.get());
    dbgProject->setModel(dsVesk_pl);
    connect(dsVesk_pl, &db::DataSetModel::errorOccurred, this,
            [this](const QString &m) { ShowMsgBox(m, mtError, msgButtons({mbOK}), 0, fm.currLanguage); });
    connect(dbgProject, &QAbstractItemView::clicked, this, guard(this, [this](const QModelIndex &i) {
        // The data set moves to the clicked row first, because the handler reads the file from the
        // current record.
        dsVesk_pl->setCurrentRow(i.row());
        dbgProjectCellClick();
    }));
    connect(dbgProject, &QAbstractItemView::doubleClicked, this, guard(this, [this](const QModelIndex &i) {
        dsVesk_pl->setCurrentRow(i.row());
        if (!isDirectory(fm.CurrentActiveProject))
            odpriUrejevalnik(false);
    }));
    // Connected after the grid's own sizing, so the laid-out widths win.
    connect(dsVesk_pl, &QAbstractItemModel::modelReset, this, guard(this, &TfmProject::postaviStolpce));
    connect(dsVesk_pl, &QAbstractItemModel::rowsInserted, this, guard(this, &TfmProject::postaviStolpce));
    dbgProject->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *pmProject = new QMenu(dbgProject);
    pmProject->setObjectName(QStringLiteral("pmProject"));
    pmProject->addAction(QStringLiteral("Find path"), this, guard(this, &TfmProject::Findpath1Click))->setObjectName(QStringLiteral("Findpath1"));
    connect(dbgProject, &QWidget::customContextMenuRequested, this, guard(this, [this, pmProject](const QPoint &p) {
        if (!isDirectory(fm.CurrentActiveProject))
            pmProject->popup(dbgProject->viewport()->mapToGlobal(p));
    }));
    auto *bottom = new QSplitter(Qt::Horizontal, split);
    dbmOpis = new QPlainTextEdit(bottom);
    dbmOpis->setObjectName(QStringLiteral("dbmOpis"));
    dbmOpis->installEventFilter(this);
    connect(dbmOpis, &QPlainTextEdit::textChanged, this, guard(this, [this] {
        // The long comment is written back when the memo is left.
        if (m_loadingMemo || !quVESK_PL->Active() || quVESK_PL->RecordCount() == 0)
            return;
        dbmOpis->setProperty("changed", true);
    }));
    meFileCont = new QPlainTextEdit(bottom);
    meFileCont->setObjectName(QStringLiteral("meFileCont"));
    meFileCont->setReadOnly(true);
    meFileCont->setLineWrapMode(QPlainTextEdit::NoWrap);
    meFileCont->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meFileCont->viewport()->installEventFilter(this);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
    setCentralWidget(central);
    resize(900, 620);
}

// buildUi writes the English labels and hints, so for English only the title and the message texts
// are chosen here; Slovene replaces the rest.
void TfmProject::setLanguage()
{
    const QString &l = fm.currLanguage;
    setWindowTitle(langText(l, "PROJECT", "PROJEKTI"));
    nizActP = langText(l, "ACTIVE PROJECT  ", "AKTIVNI PROJEKT  ");
    nizActT = langText(l, "ACTIVE TYPE ", "AKTIVNI TIP  ");
    nizDef = langText(l, "DEFINE ", "DEFINIRAJ ");
    nizIzberi = langText(l, "Choose Type", "Izberi tip");
    nizEdit = langText(l, "EDIT : ", "AŽURIRAJ : ");
    if (!isSlovene(l))
        return;
    const std::pair<const char *, const char *> labels[] = {
        {"laProject", "PROJEKT"}, {"laType", "Tip:"}, {"laName", "Ime:"}, {"laSearch", "Išči:"}};
    // findChild is used without a test: each name listed has to belong to a label made in buildUi.
    for (auto [name, text] : labels)
        findChild<QLabel *>(QLatin1String(name))->setText(QString::fromUtf8(text));
    const std::pair<QToolButton *, const char *> hints[] = {
        {tbInsert, "Dodaj v projekt"}, {tbDelete, "Briši iz projekta"}, {btCompile, "Prevedi izbrani PL/SQL blok"},
        {btCompileAll, "Prevedi vse"}, {tbEditPL, "Ažuriranje"}, {tbNotCompiled, "Napake"},
        {tbCreateScript, "Kreiranje skripte"}, {tbGrants, "Pravice"}, {tbVersion, "Testiranje verzij PL/SQL blokov"},
        {tbExit, "Izhod"}};
    for (auto [b, t] : hints)
        b->setToolTip(QString::fromUtf8(t));
}

void TfmProject::napolniProjekte()
{
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("select project from vesk_util.vesk_pl\ngroup by project\norder by project");
        for (q.Execute(); !q.Eof(); q.Next())
            cbActiveProject->addItem(q.FieldAsString(0));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

// Aliases are the rows of DIRECTORY at position -1000, the value that posting and the new-row
// defaults give them. NAME is the alias, such as "#SRC", and FILE_DIR its folder. After a failed
// query the rows read so far, perhaps none, are loaded.
void TfmProject::naloziAliase()
{
    std::vector<std::pair<QString, QString>> rows;
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("select * from vesk_util.vesk_pl\nwhere position=-1000 and project='DIRECTORY'");
        for (q.Execute(); !q.Eof(); q.Next())
            rows.emplace_back(q.FieldAsString(QStringLiteral("NAME")), q.FieldAsString(QStringLiteral("FILE_DIR")));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    aliases.load(rows);
}

// Reads the grid afresh from the two active settings and the name filter. "emp" becomes "%emp%",
// which matches anywhere in the name and minds the case; an empty filter becomes "%%" and shuts
// out no name.
void TfmProject::odpriProjekt()
{
    try {
        quVESK_PL->Close();
        quVESK_PL->SetVariable(QStringLiteral("PROJECT"), fm.CurrentActiveProject);
        quVESK_PL->SetVariable(QStringLiteral("TIP"), fm.CurrentActiveType);
        quVESK_PL->SetVariable(QStringLiteral("NAME"), QLatin1Char('%') + edName->text() + QLatin1Char('%'));
        quVESK_PL->Open();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

// Project names are kept in capitals; the edit is rewritten only when that changes it. The setting
// in fm has to be stored before odpriProjekt, which reads it and not the combo box.
void TfmProject::cbActiveProjectChange()
{
    const QString up = cbActiveProject->currentText().toUpper();
    if (cbActiveProject->currentText() != up)
        cbActiveProject->setEditText(up);
    fm.CurrentActiveProject = up;
    odpriProjekt();
    if (isDirectory(up)) {
        cbType->setEditText(QStringLiteral("ALL"));
        cbTypeChange();
    }
}

void TfmProject::cbTypeChange()
{
    const QString up = cbType->currentText().toUpper();
    if (cbType->currentText() != up)
        cbType->setEditText(up);
    fm.CurrentActiveType = up;
    odpriProjekt();
}

// ---------------------------------------------------------------- rows

void TfmProject::dsVesk_plStateChange()
{
    // Fills a row only when it is new and PROJECT is still null, so the defaults go in once.
    // vstaviDatoteke sets the fields itself and keeps this out through m_posting.
    if (m_posting || quVESK_PL->State() != db::TOracleDataSet::dsInsert ||
        !quVESK_PL->FieldIsNull(QStringLiteral("PROJECT")))
        return;
    quVESK_PL->SetField(QStringLiteral("PROJECT"), cbActiveProject->currentText());
    quVESK_PL->SetField(QStringLiteral("TYPE"), cbType->currentText());
    if (isDirectory(cbActiveProject->currentText()))
        quVESK_PL->SetField(QStringLiteral("POSITION"), -1000);
}

void TfmProject::dsVesk_plDataChange()
{
    // The window's own posts change the state on the way; clearing the preview and reloading the
    // memo each time would wipe what the user is looking at.
    if (m_posting)
        return;
    meFileCont->clear();
    prikaziOpis();
}

void TfmProject::prikaziOpis()
{
    // setPlainText raises textChanged; the flag keeps the handler from taking the loaded comment
    // for one typed by the user, which would be written back when the memo is left.
    m_loadingMemo = true;
    dbmOpis->setPlainText(quVESK_PL->Active() && quVESK_PL->RecordCount() > 0
                              ? quVESK_PL->FieldAsString(QStringLiteral("COMMENT_LONG"))
                              : QString());
    dbmOpis->setProperty("changed", false);
    m_loadingMemo = false;
}

// Writes the posted rows with a commit; a refusal keeps them cached and says why.
bool TfmProject::shrani()
{
    try {
        fm.osOracle->ApplyUpdates({quVESK_PL.get()}, true);
        return true;
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
}

void TfmProject::quVESK_PLAfterPost()
{
    // The Post further down raises AfterPost again; m_posting ends that inner call here, so the
    // row is rewritten once. The methods that set m_posting around their own posts call shrani
    // themselves.
    if (m_posting)
        return;
    m_posting = true;
    // The folder goes in as its alias; alias rows keep their form.
    const QString project = quVESK_PL->FieldAsString(QStringLiteral("PROJECT"));
    const QString dir = quVESK_PL->FieldAsString(QStringLiteral("FILE_DIR"));
    quVESK_PL->Edit();
    if (isDirectory(project)) {
        QString name = quVESK_PL->FieldAsString(QStringLiteral("NAME"));
        // "SRC" becomes "#SRC", and "#SRC" stays as it is.
        if (!name.startsWith(QLatin1Char('#')))
            name.prepend(QLatin1Char('#'));
        quVESK_PL->SetField(QStringLiteral("POSITION"), -1000);
        quVESK_PL->SetField(QStringLiteral("FILE_DIR"), dir.toUpper());
        quVESK_PL->SetField(QStringLiteral("NAME"), name);
    } else if (!dir.isEmpty()) {
        quVESK_PL->SetField(QStringLiteral("FILE_DIR"), dajAlias(dir));
    }
    quVESK_PL->Post();
    m_posting = false;
    // Only now, after the second post, does the row go to the database, so the commit carries its
    // final form.
    shrani();
}

// Appends a row for each file and writes them with one commit at the end. m_posting holds back the
// default values and the work after each post, so the alias is looked up here and no row is
// committed alone.
void TfmProject::vstaviDatoteke(const QStringList &files)
{
    for (const QString &path : files) {
        QString folder, name;
        splitInsertedFile(windowsPath(path, drivesRoot()), folder, name);
        m_posting = true;
        try {
            quVESK_PL->Append();
            quVESK_PL->SetField(QStringLiteral("PROJECT"), cbActiveProject->currentText());
            quVESK_PL->SetField(QStringLiteral("FILE_DIR"), dajAlias(folder));
            quVESK_PL->SetField(QStringLiteral("NAME"), name);
            quVESK_PL->SetField(QStringLiteral("DESCRIPTION"), QStringLiteral("desc"));
            quVESK_PL->SetField(QStringLiteral("TYPE"), cbType->currentText());
            quVESK_PL->SetField(QStringLiteral("POSITION"), 1);
            quVESK_PL->SetField(QStringLiteral("COMMENT_LONG"), QString());
            quVESK_PL->Post();
        } catch (const db::EOracleError &) {
            // The row that does not post is dropped; the next file follows.
            quVESK_PL->Cancel();
        }
        m_posting = false;
    }
    if (shrani())
        odpriProjekt();
}

void TfmProject::tbInsertClick()
{
    // New rows take project and type from these two fields, so both are needed. With both empty
    // the English message reads "DEFINE ACTIVE PROJECT  ACTIVE TYPE "; with only the type missing,
    // "DEFINE ACTIVE TYPE ".
    if (cbActiveProject->currentText().isEmpty() || cbType->currentText().isEmpty()) {
        QString text = nizDef;
        if (cbActiveProject->currentText().isEmpty())
            text += nizActP;
        if (cbType->currentText().isEmpty())
            text += nizActT;
        ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), nativePath(fm.CurrentEditInitDir),
                                                            QStringLiteral("*.sql (*.sql *.SQL)"));
    if (!files.isEmpty())
        vstaviDatoteke(files);
}

void TfmProject::tbDeleteClick()
{
    if (!quVESK_PL->Active() || quVESK_PL->RecordCount() == 0)
        return;
    try {
        quVESK_PL->Delete();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    shrani();
}

void TfmProject::Findpath1Click()
{
    if (!quVESK_PL->Active() || quVESK_PL->RecordCount() == 0)
        return;
    // Replaces the folder of the current row by its alias and saves that at once. An empty result
    // leaves the row alone.
    const QString alias = dajAlias(quVESK_PL->FieldAsString(QStringLiteral("FILE_DIR")));
    if (alias.isEmpty())
        return;
    m_posting = true;
    quVESK_PL->Edit();
    quVESK_PL->SetField(QStringLiteral("FILE_DIR"), alias);
    quVESK_PL->Post();
    m_posting = false;
    shrani();
}

// Works out the file of the current record and keeps it in activeFile, which the reading and the
// editor use next. It has to be called again after each move to another record.
QString TfmProject::dolociDatoteko()
{
    activeFile = projectFile(aliases, quVESK_PL->FieldAsString(QStringLiteral("FILE_DIR")),
                             quVESK_PL->FieldAsString(QStringLiteral("NAME")));
    return activeFile;
}

void TfmProject::dbgProjectCellClick()
{
    if (!quVESK_PL->Active() || quVESK_PL->RecordCount() == 0 || quVESK_PL->State() != db::TOracleDataSet::dsBrowse)
        return;
    dolociDatoteko();
    QString text, error;
    if (!QFileInfo::exists(resolvePath(activeFile)))
        meFileCont->setPlainText(langText(fm.currLanguage, "File does not exists", "Datoteka ne obstaja") +
                                 QStringLiteral(": ") + activeFile);
    else if (preberiDatoteko(activeFile, text, error))
        meFileCont->setPlainText(text);
}

// Opens an editor on the current record's file and, with compile, starts the compile at once. Null
// comes back when there is no record to open; the buttons ignore the result, while BitBtn1Click
// waits for the returned window to close.
TfmEditPL *TfmProject::odpriUrejevalnik(bool compile)
{
    if (!quVESK_PL->Active() || quVESK_PL->RecordCount() == 0)
        return nullptr;
    dolociDatoteko();
    // The main window is the parent, so closing the project does not take its open editors with
    // it.
    auto *ed = new TfmEditPL(fm, &fm);
    // This window, and no other, goes on when its editor closes.
    connect(ed, &TfmEditPL::closed, this, guard(this, [this] { nadaljuj = true; }));
    ed->naloziFile(activeFile);
    // After the load, which titles the window with its own caption: editors of a
    // compile-all are told apart by their file.
    ed->setWindowTitle(activeFile);
    QApplication::processEvents();
    ed->AutoCompile = compile;
    ed->show();
    if (compile)
        ed->spCompileClick();
    return ed;
}

void TfmProject::btCompileClick() { odpriUrejevalnik(true); }
void TfmProject::tbEditPLClick() { odpriUrejevalnik(false); }

void TfmProject::btCompileAllClick()
{
    if (fm.CurrentActiveType.isEmpty()) {
        ShowMsgBox(nizIzberi, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    if (!quVESK_PL->Active())
        return;
    neuspesni.clear();
    int failed = 0;
    // Starts at the current record, not the first: with record 3 of 10 current, counted from 0,
    // rows 3 to 9 are run. The sixth failure ends the run, which also limits the editors it opens
    // to six.
    for (int row = quVESK_PL->RecNo(); row >= 0 && row < quVESK_PL->RecordCount() && failed < 6; ++row) {
        quVESK_PL->SetRecNo(row);
        if (positionSkipped(int(quVESK_PL->FieldAsInteger(QStringLiteral("POSITION")))))
            continue;
        dolociDatoteko();
        QString text, error;
        if (!preberiDatoteko(activeFile, text, error)) {
            ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
            break;
        }
        QApplication::processEvents();
        try {
            db::TOracleQuery q(fm.osOracle);
            // The file's text goes to the database as one statement; it is not cut into blocks
            // here.
            q.SQL = text;
            q.Execute();
        } catch (const db::EOracleError &) {
            // Stored with compile errors or refused: the editor shows why.
            neuspesni += activeFile + QLatin1Char('\r');
            ++failed;
            odpriUrejevalnik(true);
        }
        try {
            fm.osOracle->Commit();
        } catch (const db::EOracleError &e) {
            ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        }
    }
    if (!neuspesni.isEmpty())
        ShowMsgBox(neuspesni, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
}

// Goes through the files of the project one after another and offers each that contains the search
// text for editing. The data set is reopened first, so the search follows the present filters from
// the first record on.
void TfmProject::BitBtn1Click()
{
    odpriProjekt();
    const QString search = edSearch->text();
    if (search.isEmpty() || !quVESK_PL->Active())
        return;
    for (int row = 0; row < quVESK_PL->RecordCount() && !m_closing; ++row) {
        quVESK_PL->SetRecNo(row);
        dolociDatoteko();
        QString text, error;
        if (!preberiDatoteko(activeFile, text, error)) {
            ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
            return;
        }
        // edSearch is typed in capitals, so the file's text is raised to match and the search
        // ignores case.
        if (!text.toUpper().contains(search))
            continue;
        const int answer = ShowMsgBox(nizEdit + quVESK_PL->FieldAsString(QStringLiteral("NAME")), mtInformation,
                                      msgButtons({mbYes, mbNo, mbCancel}), 0, fm.currLanguage);
        if (answer == mrCancel)
            return;
        if (answer != mrYes)
            continue;
        nadaljuj = false;
        QApplication::restoreOverrideCursor();
        QPointer<TfmEditPL> ed = odpriUrejevalnik(false);
        if (!ed)
            continue;
        // Until that editor closes, or this window does.
        QEventLoop wait;
        // Three ways out of the wait: the editor closes, it is destroyed, or this window closes.
        // With fewer, the search could hang in a loop that nothing ends.
        connect(ed, &TfmEditPL::closed, &wait, &QEventLoop::quit);
        connect(ed, &QObject::destroyed, &wait, &QEventLoop::quit);
        connect(this, &TfmProject::closing, &wait, &QEventLoop::quit);
        // A signal that came before these connections will not come again; entering the loop then
        // would wait for nothing, so the flags and the pointer are checked first.
        if (!nadaljuj && ed && !m_closing)
            wait.exec();
    }
}

void TfmProject::tbCreateScriptClick()
{
    TfmCreateScript w(fm, *this, this);
    w.exec();
}

void TfmProject::shraniOpis()
{
    if (!dbmOpis->property("changed").toBool() || !quVESK_PL->Active() || quVESK_PL->RecordCount() == 0)
        return;
    // Cleared before the write: a message box below takes the focus, and a second FocusOut would
    // otherwise write the same text again.
    dbmOpis->setProperty("changed", false);
    // Keeps the post from reloading the memo, and from a second save through quVESK_PLAfterPost;
    // shrani below does the writing.
    m_posting = true;
    try {
        quVESK_PL->Edit();
        quVESK_PL->SetField(QStringLiteral("COMMENT_LONG"), dbmOpis->toPlainText());
        quVESK_PL->Post();
    } catch (const db::EOracleError &e) {
        quVESK_PL->Cancel();
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    m_posting = false;
    shrani();
}

bool TfmProject::eventFilter(QObject *o, QEvent *e)
{
    if (o == dbmOpis && e->type() == QEvent::FocusOut)
        shraniOpis();
    // dbmOpis already has this filter while buildUi has not yet made meFileCont, hence the null
    // test. Returning true ends the double click here, so the pane does not select a word.
    if (meFileCont && o == meFileCont->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        odpriUrejevalnik(false);
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TfmProject::closeEvent(QCloseEvent *e)
{
    // Closing the window need not take the focus from the memo first, so a changed comment is
    // saved here.
    shraniOpis();
    // Set before the signal: a search waiting in BitBtn1Click wakes on closing and then finds
    // m_closing, which ends its loop.
    m_closing = true;
    emit closing();
    e->accept();
}

} // namespace vesk::devtools
