/*
 * Drives the hosting window: its grids show query results through a Lista, a dataset with its
 * model on the main session, while changes to the register, users and objects go through `mu`. The
 * constructor makes the lists, builds the pages and then loads them, in that order. Handlers read
 * the current row, run the work inside varno, which shows a failure, and reopen the lists
 * concerned. The installation grids on three pages share quInst, whereas the register form works
 * on quInstal; trenStateUser and m_urejanje tell whether that form holds a new, an edited or an
 * untouched row.
 */
#include "shell/hosting/moreInstall.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/defaultButton.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

using hosting::Instalacija;

// Shared by all instances of the window and filled by registerHostingOpeners. While it is empty, a
// double click on a script does nothing.
std::function<void(TfmMain &, const QString &)> TfmMoreUsers::odpriSkripto;

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// Longest usual contents of the filter edits.
const QString kDatumVzorec = QStringLiteral("88.88.8888");
const QString kSkriptaVzorec = QStringLiteral("UPD2000000%");

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Lines are not wrapped, so source and log texts show the same line breaks as the text they came
// from.
QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}

// Reads the dataset's current row, which the grids move. A null, closed or empty dataset gives an
// empty text, so handlers can test the value instead of the dataset's state.
QString field(const db::TOracleDataSet *ds, const char *name)
{
    return ds && ds->Active() && ds->RecordCount() > 0 ? ds->FieldAsString(QLatin1String(name)) : QString();
}

} // namespace

// The steps depend on each other: `mu` needs the callbacks, the grids built in buildUi need the
// models, and FormCreate needs both the widgets and `mu`.
TfmMoreUsers::TfmMoreUsers(TfmMain &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmMoreUsers"));
    // Hidden when closed: the next opening shows the same page and filters.
    setWindowTitle(QStringLiteral("Več uporabnikov-hosting"));
    resize(1000, 680);
    hosting::HostingUi ui;
    ui.inform = [this](const QString &t) { m_main.sporociloInfo(t); };
    ui.askYes = [this](const QString &t) {
        // Every question here comes before a deletion: Return must not answer Yes.
        return ShowMsgBoxDefault(t, mtWarning, msgButtons({mbYes, mbNo}), mbNo, m_main.currLanguage) == mrYes;
    };
    // Repaints are let through, but clicks and keys are held back, so no other handler can be
    // started by the user while `mu` is in the middle of an operation.
    ui.progress = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    mu = std::make_unique<hosting::THosting>(*main.osOracle, main, ui);
    // The datasets are read-only because changes are made through `mu`; a grid only displays. The
    // model is a child of the window, while the dataset belongs to the Lista, which is why the
    // destructor has to part them.
    for (Lista *l : {&quInstal, &quInst, &quInstUpor, &quPregled, &quNapake, &quSkripte, &quErrorUpor, &quErrors,
                     &quErrorsVrstice, &quInvalid, &quBrisaneSkripte}) {
        l->ds = std::make_unique<db::TOracleDataSet>(main.osOracle);
        l->ds->ReadOnly = true;
        l->model = new db::DataSetModel(this);
        l->model->setDataSet(l->ds.get());
    }
    buildUi();
    FormCreate();
}

// The datasets are destroyed with the members, before the base class deletes its child objects.
// Models still pointing at them would be left with dangling pointers for that time, so they let go
// here. A list added to the constructor's loop belongs in this one too.
TfmMoreUsers::~TfmMoreUsers()
{
    for (Lista *l : {&quInstal, &quInst, &quInstUpor, &quPregled, &quNapake, &quSkripte, &quErrorUpor, &quErrors,
                     &quErrorsVrstice, &quInvalid, &quBrisaneSkripte})
        l->model->setDataSet(nullptr);
}

// The handler keeps a reference to `l`, so it must be a member that lives as long as the grid, not
// a local. setModel comes before the connection because it gives the view a new selection model.
TThemedDBGrid *TfmMoreUsers::grid(Lista &l, const char *name, QWidget *parent)
{
    auto *g = new TThemedDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setModel(l.model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Moves the dataset to the row chosen in the grid, so field() and izbranaInstalacija read what
    // the user sees. Qt calls slots in the order they were connected, so page handlers connected
    // later to the same signal already find the new row.
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            safeSlot([&l](const QModelIndex &cur) {
                // A model reset can leave no current row; the dataset's position is then not
                // touched.
                if (cur.isValid())
                    l.model->setCurrentRow(cur.row());
            }));
    return g;
}

// Reopens a list with a new statement. The binds of the former statement are deleted first, as the
// new one may not know their names. A failure is shown by varno and gives false, so most callers
// can simply go on to their next step.
bool TfmMoreUsers::odpri(Lista &l, const QString &sql, const QList<std::pair<QString, QVariant>> &binds)
{
    bool opened = false;
    varno([&] {
        l.ds->Close();
        l.ds->SQL = sql;
        l.ds->DeleteVariables();
        for (const auto &[name, value] : binds) {
            // The bind type follows the type of the QVariant and not its content. A null value
            // made as QDateTime, as datumOd returns for an empty date, is therefore still declared
            // as a date, and an index must be passed as int to become an integer.
            const db::TOracleType t = value.typeId() == QMetaType::QDateTime ? db::otDate
                                      : value.typeId() == QMetaType::Int   ? db::otInteger
                                                                           : db::otString;
            l.ds->DeclareVariable(name, t);
            l.ds->SetVariable(name, value);
        }
        l.ds->Open();
        // Reached only when nothing above threw; an exception leaves the result false.
        opened = true;
    });
    return opened;
}

void TfmMoreUsers::napaka(const QString &text)
{
    m_main.sporociloNapaka(text);
}

// Runs one step and turns a std::exception into a message, so the caller continues after it. A
// caller that must know whether the step succeeded sets a flag as the last thing inside the step,
// as BtPraviceClick does with `done`.
void TfmMoreUsers::varno(const std::function<void()> &step, bool wait)
{
    std::optional<WaitCursor> cursor;
    if (wait)
        cursor.emplace();
    QString error;
    try {
        step();
    } catch (const std::exception &e) {
        error = db::errorText(e);
    }
    // The wait cursor ends before the message is shown, or the user would answer the box under an
    // hourglass.
    cursor.reset();
    if (!error.isEmpty())
        napaka(error);
}

// The order of the page calls is the order of the tabs. The pages are filled afterwards, and the
// connections at the end come last because they join grids that different pages create.
void TfmMoreUsers::buildUi()
{
    auto *v = new QVBoxLayout(this);
    pcMU = new QTabWidget(this);
    pcMU->setObjectName(QStringLiteral("pcMU"));
    v->addWidget(pcMU);
    tabSkripte = page(pcMU, "tabSkripte", QStringLiteral("Izvedene skripte"));
    TabErrors = page(pcMU, "TabErrors", QStringLiteral("Napake"));
    tabLogFile = page(pcMU, "tabLogFile", QStringLiteral("Popravi napake iz LOG datoteke"));
    tabInvalid = page(pcMU, "tabInvalid", QStringLiteral("Invalidni objekti"));
    tabUsers = page(pcMU, "tabUsers", QStringLiteral("Nastavitev instalacij"));
    TabUpor = page(pcMU, "TabUpor", QStringLiteral("Uporabniki"));
    TabBrisiSkripte = page(pcMU, "TabBrisiSkripte", QStringLiteral("Brisi skripte"));
    buildScriptsPage();
    buildErrorsPage();
    buildLogFilePage();
    buildInvalidPage();
    buildInstallationsPage();
    buildUsersPage();
    buildDeleteScriptsPage();

    // Arrow and page keys move the row; the selection follows the installation.
    for (TThemedDBGrid *g : {dbgInst, dbgPrevedi, dbgLog})
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot([this, g] {
            // The three grids show one list, so a refill selects rows in all of them. Only a move
            // in the grid that has the focus, outside a refill, counts as a choice by the user;
            // anything else would change the main window's installation unasked.
            if (!m_filling && g->hasFocus())
                izberiLastnika();
        }));
    // Connected after the tabs were added: the first addTab already changes the current page, and
    // pcMUChange would then run queries before the widgets it uses exist.
    connect(pcMU, &QTabWidget::currentChanged, this, safeSlot(this, &TfmMoreUsers::pcMUChange));
}

// A "Konec" button at the end of a page's bar.
void TfmMoreUsers::konecButton(QWidget *p, QBoxLayout *bar)
{
    // Each page has its own button on its own bar; `konec` collects them all. They close the
    // window in the usual way, as the frame's button does.
    auto *b = button(p, "btKonec", QStringLiteral("Konec"));
    connect(b, &QPushButton::clicked, this, &QWidget::close);
    konec << b;
    bar->addWidget(b);
}

// The page "Izvedene skripte".
void TfmMoreUsers::buildScriptsPage()
{
    auto *l = new QVBoxLayout(tabSkripte);
    auto *bar = new QHBoxLayout;
    eddatumOD = edit(tabSkripte, "eddatumOD");
    edSkripte = edit(tabSkripte, "edSkripte", QStringLiteral("%"));
    typeInCapitals(edSkripte);
    widenFor(eddatumOD, kDatumVzorec);
    widenFor(edSkripte, kSkriptaVzorec);
    cbZap = new QComboBox(tabSkripte);
    cbZap->setObjectName(QStringLiteral("cbZap"));
    cbZap->addItems({QStringLiteral("INDEX"), QStringLiteral("UPORABNIK"), QStringLiteral("ZADNJA SKRIPTA"),
                     QStringLiteral("INSTANCA")});
    cbIzvedeno = new QCheckBox(QStringLiteral("izvedeno"), tabSkripte);
    cbIzvedeno->setObjectName(QStringLiteral("cbIzvedeno"));
    cbNapake = new QCheckBox(QStringLiteral("z napakami"), tabSkripte);
    cbNapake->setObjectName(QStringLiteral("cbNapake"));
    cbNapake->setChecked(true);
    cbNeizvedeno = new QCheckBox(QStringLiteral("neizvedeno"), tabSkripte);
    cbNeizvedeno->setObjectName(QStringLiteral("cbNeizvedeno"));
    cbNeizvedeno->setChecked(true);
    // Both radio buttons have the same parent, so Qt keeps exactly one of them checked. The rest
    // of the code therefore asks rbManjkajoce alone to know the mode.
    rbVse = new QRadioButton(QStringLiteral("po statusu"), tabSkripte);
    rbVse->setChecked(true);
    rbManjkajoce = new QRadioButton(QStringLiteral("manjkajoče skripte"), tabSkripte);
    rbManjkajoce->setObjectName(QStringLiteral("rbManjkajoce"));
    btOsvezi = button(tabSkripte, "btOsvezi", QStringLiteral("&Osveži"));
    bar->addWidget(new QLabel(QStringLiteral("Izvedeno OD:"), tabSkripte));
    bar->addWidget(eddatumOD);
    bar->addWidget(new QLabel(QStringLiteral("Skripte:"), tabSkripte));
    bar->addWidget(edSkripte);
    bar->addWidget(cbZap);
    for (QWidget *w : std::initializer_list<QWidget *>{cbIzvedeno, cbNapake, cbNeizvedeno, rbVse, rbManjkajoce, btOsvezi})
        bar->addWidget(w);
    konecButton(tabSkripte, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, tabSkripte);
    dbgInstall = grid(quPregled, "dbgInstall", split);
    auto *right = new QSplitter(Qt::Vertical, split);
    dbgNapake = grid(quNapake, "dbgNapake", right);
    dbmNapaka = memo(right, "dbmNapaka");
    dbmSkripta = memo(right, "dbmSkripta");
    dbgSkripte = grid(quSkripte, "dbgSkripte", split);
    // Stays hidden until btOsveziClick has opened the list of script names for the first time.
    dbgSkripte->setVisible(false);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);
    l->addWidget(split, 1);
    connect(btOsvezi, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btOsveziClick));
    connect(rbManjkajoce, &QRadioButton::toggled, this, safeSlot(this, &TfmMoreUsers::rbManjkajoceClick));
    // This runs after the grid's own connection, so prikaziSkripteInstalacije reads the
    // installation just chosen.
    connect(dbgInstall->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            safeSlot(this, &TfmMoreUsers::prikaziSkripteInstalacije));
    connect(dbgNapake, &QAbstractItemView::doubleClicked, this, safeSlot(this, &TfmMoreUsers::dbgNapakeDblClick));
    // In the missing mode quNapake holds nothing but SCRIPT_NAME, so there is no error text or
    // script content to read for the memos.
    connect(dbgNapake->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot([this] {
        if (rbManjkajoce->isChecked())
            return;
        dbmNapaka->setPlainText(field(quNapake.ds.get(), "SCRIPT_ERR"));
        dbmSkripta->setPlainText(field(quNapake.ds.get(), "SCRIPT_CONT"));
    }));
}

// The page "Napake".
void TfmMoreUsers::buildErrorsPage()
{
    auto *l = new QVBoxLayout(TabErrors);
    auto *bar = new QHBoxLayout;
    btErrorUporOsvezi = button(TabErrors, "btErrorUporOsvezi", QStringLiteral("&Osveži"));
    btPrevediUpor = button(TabErrors, "btPrevediUpor", QStringLiteral("&Prevedi invalide za izbrano instalacijo"));
    bar->addWidget(btErrorUporOsvezi);
    bar->addWidget(btPrevediUpor);
    bar->addStretch();
    konecButton(TabErrors, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, TabErrors);
    DBGrid1 = grid(quErrorUpor, "DBGrid1", split);
    auto *right = new QSplitter(Qt::Vertical, split);
    DBGrid2 = grid(quErrors, "DBGrid2", right);
    DBGrid3 = grid(quErrorsVrstice, "DBGrid3", right);
    l->addWidget(split, 1);
    connect(btErrorUporOsvezi, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btErrorUporOsveziClick));
    connect(btPrevediUpor, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btPrevediUporClick));
    // The three grids form a chain: an owner gives its invalid objects, an object gives its error
    // lines. A click refreshes everything below it.
    connect(DBGrid1, &QAbstractItemView::clicked, this, safeSlot(this, &TfmMoreUsers::osveziNapakeLastnika));
    connect(DBGrid2, &QAbstractItemView::clicked, this, safeSlot(this, &TfmMoreUsers::osveziVrsticeNapak));
}

// The page "Popravi napake iz LOG datoteke".
void TfmMoreUsers::buildLogFilePage()
{
    auto *l = new QVBoxLayout(tabLogFile);
    auto *bar = new QHBoxLayout;
    // The folder text is joined directly with the file name, so it has to keep its closing
    // separator, as the preset value does.
    edLogFile = edit(tabLogFile, "edLogFile", QStringLiteral("c:\\importlog\\"));
    widenFor(edLogFile, QStringLiteral("c:\\importlog\\instalacije\\"));
    laUpor = new QLabel(tabLogFile);
    laUpor->setObjectName(QStringLiteral("laUpor"));
    Button1 = button(tabLogFile, "Button1", QStringLiteral("Preberi"));
    btIzvedi = button(tabLogFile, "btIzvedi", QStringLiteral("&Popravi napake iz LOGa"));
    btIzvedi->setToolTip(QStringLiteral("LOG datoteki morata imeti IME INSTANCE (npr. ZOZU1.LOG, DEZA1.LOG)"));
    btPrevediSpecialneBloke = button(tabLogFile, "btPrevediSpecialneBloke", QStringLiteral("Prevedi posebnosti"));
    btPrevediSpecialneBloke->setToolTip(QStringLiteral("prevedi AUDIT procedure(na poddirektoriju MU_proc)"));
    btVeskEXS = button(tabLogFile, "btVeskEXS", QStringLiteral("&Prepiši VESK_EXS(instalacije)"));
    btVeskEXS->setToolTip(
        QStringLiteral("Instalacijska tabela, ki se mora nahajati na TLVR uporabniku v EXPORT datoteki"));
    bar->addWidget(new QLabel(QStringLiteral("Log dir: "), tabLogFile));
    bar->addWidget(edLogFile, 1);
    bar->addWidget(laUpor);
    for (QPushButton *b : {Button1, btIzvedi, btPrevediSpecialneBloke, btVeskEXS})
        bar->addWidget(b);
    konecButton(tabLogFile, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, tabLogFile);
    // The same list as on the pages of invalid objects and users. It has one current row, so a
    // choice made here is also the one that handlers of those pages work on.
    dbgLog = grid(quInst, "dbgLog", split);
    meLogFile = memo(split, "meLogFile");
    meTrigg = memo(split, "meTrigg");
    l->addWidget(split, 1);
    connect(dbgLog, &QAbstractItemView::clicked, this, safeSlot(this, &TfmMoreUsers::dbgLogCellClick));
    connect(Button1, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::Button1Click));
    connect(btIzvedi, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btIzvediClick));
    connect(btPrevediSpecialneBloke, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btPrevediSpecialneBlokeClick));
    connect(btVeskEXS, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btVeskEXSClick));
}

// The page "Invalidni objekti".
void TfmMoreUsers::buildInvalidPage()
{
    auto *l = new QVBoxLayout(tabInvalid);
    auto *bar = new QHBoxLayout;
    const auto speed = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(tabInvalid);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setCheckable(true);
        return b;
    };
    spInvalidTlvr = speed("spInvalidTlvr", QStringLiteral("TLVR"));
    spInvalidZentor = speed("spInvalidZentor", QStringLiteral("ZENTOR"));
    spInvalidTlvr->setChecked(true);
    // One group in which both may be up.
    connect(spInvalidTlvr, &QToolButton::toggled, this, safeSlot([this](bool on) {
        if (on)
            spInvalidZentor->setChecked(false);
    }));
    connect(spInvalidZentor, &QToolButton::toggled, this, safeSlot([this](bool on) {
        if (on)
            spInvalidTlvr->setChecked(false);
    }));
    laLastnik = new QLabel(tabInvalid);
    laLastnik->setObjectName(QStringLiteral("laLastnik"));
    cbSamoInvalidni = new QCheckBox(QStringLiteral("samoInvalidni"), tabInvalid);
    cbSamoInvalidni->setObjectName(QStringLiteral("cbSamoInvalidni"));
    cbSamoInvalidni->setToolTip(QStringLiteral("prikaži vse uporabnike z invalidnimi objekti"));
    btPrevediInvalide = button(tabInvalid, "btPrevediInvalide", QStringLiteral("Prevedi vse invalidne objekte"));
    btInvalidRefresh = button(tabInvalid, "btInvalidRefresh", QStringLiteral("&Osveži"));
    for (QWidget *w : std::initializer_list<QWidget *>{spInvalidTlvr, spInvalidZentor, laLastnik, cbSamoInvalidni,
                                                       btPrevediInvalide, btInvalidRefresh})
        bar->addWidget(w);
    bar->addStretch();
    konecButton(tabInvalid, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, tabInvalid);
    dbgPrevedi = grid(quInst, "dbgPrevedi", split);
    DBGUserNapake = grid(quInvalid, "DBGUserNapake", split);
    meProcedura = memo(split, "meProcedura");
    l->addWidget(split, 1);
    // The text in meProcedura belongs to an object of the former owner, so it is cleared before
    // the owner changes. For the two buttons this runs on clicked, which comes after toggled, when
    // both states are settled.
    const auto izberi = [this] {
        meProcedura->clear();
        izberiLastnika();
    };
    connect(spInvalidTlvr, &QToolButton::clicked, this, izberi);
    connect(spInvalidZentor, &QToolButton::clicked, this, izberi);
    connect(dbgPrevedi, &QAbstractItemView::clicked, this, izberi);
    connect(btInvalidRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::osveziInstalacije));
    connect(DBGUserNapake, &QAbstractItemView::clicked, this, safeSlot(this, &TfmMoreUsers::DBGUserNapakeCellClick));
    connect(btPrevediInvalide, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btPrevediInvalideClick));
}

// The page "Nastavitev instalacij".
void TfmMoreUsers::buildInstallationsPage()
{
    auto *l = new QVBoxLayout(tabUsers);
    auto *bar = new QHBoxLayout;
    btPrior = button(tabUsers, "btPrior", QStringLiteral("<"));
    btNext = button(tabUsers, "btNext", QStringLiteral(">"));
    btInsert = button(tabUsers, "btInsert", QStringLiteral("+"));
    btPost = button(tabUsers, "btPost", QStringLiteral("Shrani"));
    btCancel = button(tabUsers, "btCancel", QStringLiteral("Prekliči"));
    btRefresh = button(tabUsers, "btRefresh", QStringLiteral("Osveži"));
    brBrisanje = button(tabUsers, "brBrisanje", QStringLiteral("&Brisanje Instance"));
    for (QPushButton *b : {btPrior, btNext, btInsert, btPost, btCancel, btRefresh})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(brBrisanje);
    konecButton(tabUsers, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Vertical, tabUsers);
    // Column 0 is the rowid that the statements for quInstal select first. A reset rebuilds the
    // columns, so it is hidden anew each time the list is reopened.
    dbUsers = grid(quInstal, "dbUsers", split);
    // The row identifier is for updates only.
    connect(quInstal.model, &QAbstractItemModel::modelReset, dbUsers, safeSlot([this] { dbUsers->setColumnHidden(0, true); }));
    auto *form = new QWidget(split);
    auto *g = new QGridLayout(form);
    dbeUserIndex = edit(form, "dbeUserIndex");
    // The index is given by DBNavigator1Insert and finds the row again after a post, so it cannot
    // be typed.
    dbeUserIndex->setReadOnly(true);
    dbeUserName = edit(form, "dbeUserName");
    dbeFullName = edit(form, "dbeFullName");
    dbeInstance = edit(form, "dbeInstance");
    dbeTlvr = edit(form, "dbeTlvr");
    DBEGesloTlvr = edit(form, "DBEGesloTlvr");
    dbeZentor = edit(form, "dbeZentor");
    DBEGesloZentor = edit(form, "DBEGesloZentor");
    // Names are typed in capitals, as Oracle keeps them. The password fields are left out so that
    // their letters stay as typed.
    for (QLineEdit *e : {dbeUserName, dbeInstance, dbeTlvr, dbeZentor})
        typeInCapitals(e);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"USERINDEX", dbeUserIndex}, {"USERNAME", dbeUserName}, {"FULLNAME", dbeFullName},
        {"INSTANCE", dbeInstance},   {"USER_TLVR", dbeTlvr},    {"PASS_TLVR", DBEGesloTlvr},
        {"USER_ZENTOR", dbeZentor},  {"PASS_ZENTOR", DBEGesloZentor}};
    int r = 0;
    for (const auto &[label, e] : rows) {
        g->addWidget(new QLabel(QLatin1String(label), form), r / 2, (r % 2) * 2);
        g->addWidget(e, r / 2, (r % 2) * 2 + 1);
        ++r;
        // Typing in a shown row begins its editing; the passwords of that moment are remembered.
        connect(e, &QLineEdit::textEdited, this, safeSlot([this] {
            // Only the first keystroke gets in; later ones find m_urejanje set. The passwords are
            // read from the dataset and not from the fields, since the field being typed in
            // already holds new text. A new row has no former passwords, so INSERT is left out.
            if (!m_urejanje && trenStateUser != QLatin1String("INSERT") && vrsticaRegistra()) {
                m_urejanje = true;
                trenStateUser = QStringLiteral("EDIT");
                trenStaroGesloTlvr = field(quInstal.ds.get(), "PASS_TLVR");
                trenStaroGesloZentor = field(quInstal.ds.get(), "PASS_ZENTOR");
            }
        }));
    }
    l->addWidget(split, 1);
    connect(dbUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot(this, &TfmMoreUsers::prikaziVrstico));
    connect(btPrior, &QPushButton::clicked, this, safeSlot([this] {
        // With no current row, row() is -1, and this button as well as the next one goes to the
        // first row.
        dbUsers->selectRow(std::max(0, dbUsers->currentIndex().row() - 1));
    }));
    connect(btNext, &QPushButton::clicked, this, safeSlot([this] {
        dbUsers->selectRow(std::min(quInstal.model->rowCount() - 1, dbUsers->currentIndex().row() + 1));
    }));
    connect(btInsert, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::DBNavigator1Insert));
    connect(btPost, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::DBNavigator1Post));
    connect(btCancel, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::DBNavigator1Cancel));
    connect(btRefresh, &QPushButton::clicked, this, safeSlot([this] {
        // An unposted new row is dropped; an edited state stays as it was.
        if (trenStateUser == QLatin1String("INSERT"))
            trenStateUser = QStringLiteral("NONE");
        m_urejanje = false;
        odpri(quInstal, QStringLiteral("select rowid,xxx.* from vesk_util.vesk_instalations xxx order by userIndex"));
        dbUsers->selectRow(0);
        // Called after the state has left INSERT, because prikaziVrstico returns at once in that
        // state and the abandoned new row would stay in the fields.
        prikaziVrstico();
    }));
    connect(brBrisanje, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::brBrisanjeClick));
}

// The page "Uporabniki".
void TfmMoreUsers::buildUsersPage()
{
    auto *l = new QVBoxLayout(TabUpor);
    auto *bar = new QHBoxLayout;
    edInst = edit(TabUpor, "edInst", QStringLiteral("%"));
    typeInCapitals(edInst);
    edNovUporabnik = edit(TabUpor, "edNovUporabnik");
    typeInCapitals(edNovUporabnik);
    widenFor(edInst, QStringLiteral("ZOZU0000%"));
    widenFor(edNovUporabnik, QStringLiteral("I12UPORABNIK01"));
    btUporInsert = button(TabUpor, "btUporInsert", QStringLiteral("Dodaj"));
    btUporDelete = button(TabUpor, "btUporDelete", QStringLiteral("Briši uporabnika"));
    btRfsUpor = button(TabUpor, "btRfsUpor", QStringLiteral("&Osveži"));
    BtPravice = button(TabUpor, "BtPravice", QStringLiteral("Nastavi pravice"));
    btPrepisi = button(TabUpor, "btPrepisi", QStringLiteral("&Prepiši iz ISEC_USERS"));
    bar->addWidget(new QLabel(QStringLiteral("Instalacija:"), TabUpor));
    bar->addWidget(edInst);
    bar->addWidget(btRfsUpor);
    bar->addWidget(new QLabel(QStringLiteral("Uporabnik:"), TabUpor));
    bar->addWidget(edNovUporabnik);
    for (QPushButton *b : {btUporInsert, btUporDelete, BtPravice, btPrepisi})
        bar->addWidget(b);
    bar->addStretch();
    konecButton(TabUpor, bar);
    l->addLayout(bar);
    auto *split = new QSplitter(Qt::Horizontal, TabUpor);
    dbgInst = grid(quInst, "dbgInst", split);
    dbgUpor = grid(quInstUpor, "dbgUpor", split);
    l->addWidget(split, 1);
    connect(btRfsUpor, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btRfsUporClick));
    // A click makes the installation current in the main window and then lists its users in the
    // grid beside it.
    connect(dbgInst, &QAbstractItemView::clicked, this, safeSlot([this] {
        izberiLastnika();
        dbgInstEnter();
    }));
    connect(btUporInsert, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::DBNavigator2Insert));
    // Return in the name field does the same as the button.
    connect(edNovUporabnik, &QLineEdit::returnPressed, this, safeSlot(this, &TfmMoreUsers::DBNavigator2Insert));
    connect(btUporDelete, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::DBNavigator2Delete));
    connect(BtPravice, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::BtPraviceClick));
    connect(btPrepisi, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btPrepisiClick));
}

// The page "Brisi skripte".
void TfmMoreUsers::buildDeleteScriptsPage()
{
    auto *l = new QVBoxLayout(TabBrisiSkripte);
    auto *form = new QFormLayout;
    // The preset % means "not set" to pogojBrisanja, so untouched fields add nothing to the
    // condition.
    edBrisiSkripteManjse = edit(TabBrisiSkripte, "edBrisiSkripteManjse", QStringLiteral("%"));
    edBrisiSkripteLike = edit(TabBrisiSkripte, "edBrisiSkripteLike", QStringLiteral("%"));
    edBrisiSkripteOd = edit(TabBrisiSkripte, "edBrisiSkripteOd", QStringLiteral("%"));
    typeInCapitals(edBrisiSkripteManjse);
    typeInCapitals(edBrisiSkripteLike);
    widenFor(edBrisiSkripteManjse, kSkriptaVzorec);
    widenFor(edBrisiSkripteLike, kSkriptaVzorec);
    widenFor(edBrisiSkripteOd, kDatumVzorec);
    form->addRow(QStringLiteral("Skripte manjše od:"), edBrisiSkripteManjse);
    form->addRow(QStringLiteral("Skripta enaka:"), edBrisiSkripteLike);
    form->addRow(QStringLiteral("Izvedeno OD:"), edBrisiSkripteOd);
    l->addLayout(form);
    auto *bar = new QHBoxLayout;
    btPrikazSkriptZaBrisanje = button(TabBrisiSkripte, "btPrikazSkriptZaBrisanje", QStringLiteral("&Prikaži skripte"));
    // Return in this page's fields lists what a deletion would take (never deletes).
    setDefaultButton(TabBrisiSkripte, btPrikazSkriptZaBrisanje);
    btBrisanjeSkript = button(TabBrisiSkripte, "btBrisanjeSkript", QStringLiteral("Brisanje skript"));
    bar->addWidget(btPrikazSkriptZaBrisanje);
    bar->addWidget(btBrisanjeSkript);
    bar->addStretch();
    konecButton(TabBrisiSkripte, bar);
    l->addLayout(bar);
    sbBrisaneSkripte = grid(quBrisaneSkripte, "sbBrisaneSkripte", TabBrisiSkripte);
    l->addWidget(sbBrisaneSkripte, 1);
    connect(edBrisiSkripteManjse, &QLineEdit::editingFinished, this, safeSlot([this] {
        // isModified is true only after typing, so a text set by the program does not overwrite
        // the second field.
        if (edBrisiSkripteManjse->isModified())
            edBrisiSkripteLike->setText(hosting::enakaIzManjse(edBrisiSkripteManjse->text()));
        // Without this, leaving the field a second time would replace what the user has meanwhile
        // typed as "Skripta enaka:".
        edBrisiSkripteManjse->setModified(false);
    }));
    // Takes the script's name over as the condition; the list changes only when it is asked for
    // again.
    connect(sbBrisaneSkripte, &QAbstractItemView::doubleClicked, this, safeSlot([this] {
        edBrisiSkripteLike->setText(field(quBrisaneSkripte.ds.get(), "SCRIPT_NAME"));
    }));
    connect(btPrikazSkriptZaBrisanje, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btPrikazSkriptZaBrisanjeClick));
    connect(btBrisanjeSkript, &QPushButton::clicked, this, safeSlot(this, &TfmMoreUsers::btBrisanjeSkriptClick));
}

// Loads the register first, then the start page, then the installations. Since it ends with
// izberiLastnika, opening the window makes the first listed installation the main window's current
// one, unless the list is empty.
void TfmMoreUsers::FormCreate()
{
    trenStateUser = QStringLiteral("NONE");
    laUpor->clear();
    odpri(quInstal, QStringLiteral("select rowid,xxx.* from vesk_util.vesk_instalations xxx order by userIndex"));
    dbUsers->selectRow(0);
    prikaziVrstico();
    pcMU->setCurrentWidget(tabSkripte);
    // tabSkripte is the first tab and already current, so setCurrentWidget sends no signal and the
    // page has to be loaded by this call.
    pcMUChange();
    // Set before osveziInstalacije, which writes it into the label laLastnik.
    trenutniLastnik = m_main.currUserAsTlvr;
    osveziInstalacije();
    izberiLastnika();
    trenUserIndex = 0;
    trenStaroGesloTlvr.clear();
    trenStaroGesloZentor.clear();
}

// The current row of quInst, the filtered list behind the pages of users, invalid objects and the
// log. It is returned as a copy, so handlers may reopen the list and still use it. Nothing is
// returned when the list is closed or empty, and callers then stop.
std::optional<Instalacija> TfmMoreUsers::izbranaInstalacija() const
{
    const db::TOracleDataSet *ds = quInst.ds.get();
    if (!ds->Active() || ds->RecordCount() == 0)
        return std::nullopt;
    return hosting::vrsticaInstalacije(*ds);
}

// The same for quInstal, the full register behind the settings page. The two lists have separate
// current rows, so a handler must take the one whose grid the user sees.
std::optional<Instalacija> TfmMoreUsers::vrsticaRegistra() const
{
    const db::TOracleDataSet *ds = quInstal.ds.get();
    if (!ds->Active() || ds->RecordCount() == 0)
        return std::nullopt;
    return hosting::vrsticaInstalacije(*ds);
}

// Reads the form and not the dataset. Names lose blanks around them; passwords are taken exactly
// as typed, so a blank in one is kept and left for shraniVrstico to judge.
Instalacija TfmMoreUsers::urejenaVrstica() const
{
    Instalacija r;
    r.userIndex = dbeUserIndex->text().toInt();
    r.userName = dbeUserName->text().trimmed();
    r.fullName = dbeFullName->text();
    r.instance = dbeInstance->text().trimmed();
    r.userTlvr = dbeTlvr->text().trimmed();
    r.passTlvr = DBEGesloTlvr->text();
    r.userZentor = dbeZentor->text().trimmed();
    r.passZentor = DBEGesloZentor->text();
    return r;
}

// Loads the page just shown. The pages for the log, invalid objects and settings are not reloaded
// here, as they live on lists that their own buttons and osveziInstalacije refresh.
void TfmMoreUsers::pcMUChange()
{
    QWidget *p = pcMU->currentWidget();
    if (p == tabSkripte) {
        // Presets the date to the day of the latest script of any owner: a last run on 05.03.2024
        // at 14:10 gives 05.03.2024. A date typed earlier is replaced each time the page is shown.
        // With no scripts max gives NULL and the field is emptied.
        varno([&] {
            db::TOracleQuery q(m_main.osOracle);
            q.SQL = QStringLiteral("select trunc(max(script_date))  datum from vesk_util.vesk_exs\n"
                                   "where script_owner is not null");
            q.Execute();
            const QDateTime d = q.Field(0).toDateTime();
            eddatumOD->setText(d.isValid() ? d.toString(kDateFormat) : QString());
        });
        btOsveziClick();
    } else if (p == TabErrors) {
        btErrorUporOsveziClick();
    } else if (p == TabBrisiSkripte) {
        btPrikazSkriptZaBrisanjeClick();
    } else if (p == TabUpor) {
        dbgInstEnter();
    }
}

// Refills quInst, which three grids share, and then the invalid objects for its first row.
// m_filling is up during the refill so that selecting the rows does not count as a choice by the
// user.
void TfmMoreUsers::osveziInstalacije()
{
    m_filling = true;
    // The box replaces the name filter: when it is set, the text in edInst plays no part.
    // Otherwise an empty filter stands for %, and ZOZU1% finds ZOZU1 as well as ZOZU10.
    if (cbSamoInvalidni->isChecked())
        odpri(quInst, QStringLiteral("select * from vesk_util.vesk_instalations where userName in \n"
                                     "   ( select owner userName from all_objects \n"
                                     "     where  status='INVALID'   and\n"
                                     "            object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                                     "     group by owner  )\norder by userIndex"));
    else
        odpri(quInst, QStringLiteral("select * from vesk_util.vesk_instalations where userName like :inst  order by userIndex"),
              {{QStringLiteral("inst"), edInst->text().isEmpty() ? QStringLiteral("%") : edInst->text()}});
    for (TThemedDBGrid *g : {dbgInst, dbgPrevedi, dbgLog})
        g->selectRow(0);
    m_filling = false;
    laLastnik->setText(trenutniLastnik);
    const auto inst = izbranaInstalacija();
    // Closed in any case, so that an empty list of installations does not leave the objects of a
    // former owner on show.
    quInvalid.ds->Close();
    if (inst) {
        // `poz` puts the objects others depend on in front: GETSEQUENCE gets @, which comes before
        // A for packages, B for package bodies and C for the rest. Objects of equal rank follow by
        // type and name.
        const QString sql = QStringLiteral(
            "select object_name, object_type,\n"
            "  decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C')) poz\n"
            "from all_objects where owner = :lastnik and status = 'INVALID'\n"
            "and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
            "order by poz, object_type, object_name");
        odpri(quInvalid, sql, {{QStringLiteral("lastnik"), inst->userName}});
    }
}

// Makes the chosen row the main window's current installation and shows the invalid objects of the
// user that `mu` returns. The TLVR button on the page of invalid objects decides between the two
// users even when the call comes from another page. With no row nothing changes.
void TfmMoreUsers::izberiLastnika()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    trenutniLastnik = mu->izberiLastnika(*inst, spInvalidTlvr->isChecked());
    laLastnik->setText(trenutniLastnik);
    odpri(quInvalid,
          QStringLiteral("select object_name, object_type,\n"
                         "  decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C')) poz\n"
                         "from all_objects where owner = :lastnik and status = 'INVALID'\n"
                         "and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                         "order by poz, object_type, object_name"),
          {{QStringLiteral("lastnik"), trenutniLastnik}});
}

// The day counts from its start, so scripts run at any time of that day are included. The empty
// case returns a null that still has the type QDateTime, which odpri needs to declare the bind as
// a date.
QVariant TfmMoreUsers::datumOd() const
{
    const QDate d = hosting::datumIzBesedila(eddatumOD->text());
    // An empty date (no script was ever run) compares as NULL: nothing is listed.
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant(QMetaType(QMetaType::QDateTime));
}

// Opens the list of script names, then the overview of installations in one of two modes, then the
// details of its first row. A date that cannot be read stops it before any list is touched.
void TfmMoreUsers::btOsveziClick()
{
    // A typed date that is no date lists nothing useful: say so and keep what is shown.
    if (!eddatumOD->text().trimmed().isEmpty() && !hosting::datumIzBesedila(eddatumOD->text()).isValid()) {
        napaka(QStringLiteral("Izvedeno OD:  '") + eddatumOD->text() + QStringLiteral("'  ni datum (DD.MM.YYYY)!"));
        eddatumOD->setFocus();
        return;
    }
    // The added % makes the field a prefix search: UPD2 finds UPD2000100. The preset % becomes %%,
    // which matches the same names.
    const QString skripte = edSkripte->text() + QLatin1Char('%');
    // Joined into the statement below, since a column to sort by cannot be a bind.
    const QString col = hosting::stolpecZaporedja(cbZap->currentText());
    const QVariant datum = datumOd();
    // The detail of a row follows the overview's date, not a later edit.
    m_datumPregleda = datum;
    odpri(quSkripte,
          QStringLiteral("select script_name from vesk_util.vesk_exs\n"
                         "where script_owner is not null and script_date >= :datum and script_name like :skripte\n"
                         "group by script_name order by script_name"),
          {{QStringLiteral("datum"), datum}, {QStringLiteral("skripte"), skripte}});
    dbgSkripte->setVisible(true);
    // With ten different names since the date over all owners, an installation that has eight of
    // them is listed because 10 > 8; one that has all ten is not.
    if (rbManjkajoce->isChecked()) {
        // The installation's own names are a part of all names: fewer means some are missing.
        odpri(quPregled,
              QStringLiteral("select inst.userindex, inst.userName from vesk_util.vesk_instalations inst\n"
                             "where (select count(distinct script_name) from vesk_util.vesk_exs\n"
                             "        where script_owner is not null and script_date >= :datum and script_name like :skripte)\n"
                             "    > (select count(distinct script_name) from vesk_util.vesk_exs\n"
                             "        where script_owner = inst.userName and script_date >= :datum and script_name like :skripte)\n"
                             "order by ") + col,
              {{QStringLiteral("datum"), datum}, {QStringLiteral("skripte"), skripte}});
    } else {
        // `exists` lists an installation once, however many of its scripts match the date, status
        // and name.
        odpri(quPregled,
              QStringLiteral("select inst.* from vesk_util.vesk_instalations inst\n"
                             "where exists (select 1 from vesk_util.vesk_exs e where e.script_owner = inst.userName\n"
                             "  and e.script_date >= :datum and instr(:status, e.script_stat) > 0 and e.script_name like :skripte)\n"
                             "order by ") + col,
              {{QStringLiteral("datum"), datum},
               {QStringLiteral("status"),
                hosting::statusiSkript(cbIzvedeno->isChecked(), cbNapake->isChecked(), cbNeizvedeno->isChecked())},
               {QStringLiteral("skripte"), skripte}});
    }
    dbgInstall->selectRow(0);
    // Called directly as well, because an empty overview sends no row change and the details of
    // the former one would stay.
    prikaziSkripteInstalacije();
}

// Shows the scripts of the overview's current row, either the missing ones or those matching the
// status boxes. The name filter and the boxes are read as they stand now, while the date is the
// one the overview was opened with.
void TfmMoreUsers::prikaziSkripteInstalacije()
{
    const QString owner = field(quPregled.ds.get(), "USERNAME");
    const QVariant datum = m_datumPregleda;
    const QString skripte = edSkripte->text() + QLatin1Char('%');
    // Emptied first, since an empty result or the missing mode puts nothing into them and the text
    // of another script would remain.
    dbmNapaka->clear();
    dbmSkripta->clear();
    // `minus` leaves the names that some owner has run since the date and this installation has
    // not. If all owners together have A, B and C and this one has A and C, the list shows B.
    if (rbManjkajoce->isChecked())
        odpri(quNapake,
              QStringLiteral("select script_name from vesk_util.vesk_exs\n"
                             "where script_owner is not null and script_date >= :datum\n"
                             "minus\n"
                             "select script_name from vesk_util.vesk_exs where script_owner = :upor and script_date >= :datum"),
              {{QStringLiteral("datum"), datum}, {QStringLiteral("upor"), owner}});
    else
        odpri(quNapake,
              QStringLiteral("select script_name, script_counter, script_stat, script_date, script_err, script_cont\n"
                             "from vesk_util.vesk_exs where script_owner = :upor and script_date >= :datum\n"
                             "and instr(:status, script_stat) > 0 and script_name like :skripte\n"
                             "order by script_name, script_counter"),
              {{QStringLiteral("upor"), owner},
               {QStringLiteral("datum"), datum},
               {QStringLiteral("status"),
                hosting::statusiSkript(cbIzvedeno->isChecked(), cbNapake->isChecked(), cbNeizvedeno->isChecked())},
               {QStringLiteral("skripte"), skripte}});
    // Selecting the first row lets the grid's handler fill both memos in the status mode.
    dbgNapake->selectRow(0);
}

// Changes only what is visible; the lists follow at the next refresh. A missing script has neither
// an error nor stored content here, so the memos are hidden.
void TfmMoreUsers::rbManjkajoceClick()
{
    const bool missing = rbManjkajoce->isChecked();
    dbmNapaka->setVisible(!missing);
    dbmSkripta->setVisible(!missing);
}

void TfmMoreUsers::dbgNapakeDblClick()
{
    const QString name = field(quNapake.ds.get(), "SCRIPT_NAME");
    if (!name.isEmpty() && odpriSkripto)
        odpriSkripto(m_main, name);
}

// Lists the names a deletion would take. It builds its condition from the same fields and by the
// same function as btBrisanjeSkriptClick, and that must stay so, or the user would confirm
// something other than the list shown.
void TfmMoreUsers::btPrikazSkriptZaBrisanjeClick()
{
    const hosting::PogojBrisanja p = hosting::pogojBrisanja(
        edBrisiSkripteManjse->text(), edBrisiSkripteLike->text(), edBrisiSkripteOd->text());
    if (!p.napaka.isEmpty()) {
        // No list for a condition that cannot be used: it would not be what a delete takes.
        quBrisaneSkripte.ds->Close();
        napaka(p.napaka);
        edBrisiSkripteOd->setFocus();
        return;
    }
    // With no field set `where` is empty and the list holds every script; group by shows a name
    // once even if many owners have run it.
    odpri(quBrisaneSkripte,
          QStringLiteral(" select script_name from vesk_util.vesk_exs ") + p.where + QStringLiteral(" group by script_name"),
          p.binds);
}

// Deletes by the condition in the fields as they are now, not by the rows on show. A bad date is
// handed to the list handler, which closes the list and shows the message, so it is reported in
// one place.
void TfmMoreUsers::btBrisanjeSkriptClick()
{
    const hosting::PogojBrisanja p = hosting::pogojBrisanja(
        edBrisiSkripteManjse->text(), edBrisiSkripteLike->text(), edBrisiSkripteOd->text());
    if (!p.napaka.isEmpty()) {
        btPrikazSkriptZaBrisanjeClick();
        return;
    }
    bool done = false;
    varno([&] { done = mu->brisiSkripte(p); });
    // Reached with false when brisiSkripte returned false or threw. The fields then keep their
    // texts, so the user can correct the condition or try again.
    if (!done)
        return;
    // The used condition is cleared after a deletion, and the list below then shows the scripts
    // that are left.
    for (QLineEdit *e : {edBrisiSkripteManjse, edBrisiSkripteLike, edBrisiSkripteOd})
        e->setText(QStringLiteral("%"));
    btPrikazSkriptZaBrisanjeClick();
}

// Counts invalid objects per owner, for owners that are a TLVR or ZENTOR user in the register or
// one of the two fixed schemas. An owner without invalid objects does not appear. Selecting a row
// by program is no click, so the next grid is refreshed by a call.
void TfmMoreUsers::btErrorUporOsveziClick()
{
    odpri(quErrorUpor,
          QStringLiteral("select owner, count(*) stevilo from all_objects\n"
                         "where status = 'INVALID'\n"
                         "and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                         "and (owner in (select user_tlvr from vesk_util.vesk_instalations)\n"
                         "  or owner in (select user_zentor from vesk_util.vesk_instalations)\n"
                         "  or owner in ('TLVR','VESK_UTIL'))\n"
                         "group by owner order by owner"));
    DBGrid1->selectRow(0);
    osveziNapakeLastnika();
}

// Second link of the chain: the objects of the owner in DBGrid1, then the error lines of the first
// one. With no owner selected both lists come out empty.
void TfmMoreUsers::osveziNapakeLastnika()
{
    odpri(quErrors,
          QStringLiteral("select object_name, object_type, to_char(last_ddl_time,'DD.MM.YYYY  HH:MI') zadnja_sprememba,\n"
                         "  decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C')) poz\n"
                         "from all_objects where owner = :lastnik and status = 'INVALID'\n"
                         "and object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                         "order by poz, object_type, object_name"),
          {{QStringLiteral("lastnik"), field(quErrorUpor.ds.get(), "OWNER")}});
    DBGrid2->selectRow(0);
    osveziVrsticeNapak();
}

// Looks errors up by owner and name without the type, so the errors of a package and of its body,
// which share a name, appear together.
void TfmMoreUsers::osveziVrsticeNapak()
{
    odpri(quErrorsVrstice,
          QStringLiteral("select line, position, text, message_number from all_errors\n"
                         "where owner = :lastnik and name = :ime order by sequence"),
          {{QStringLiteral("lastnik"), field(quErrorUpor.ds.get(), "OWNER")},
           {QStringLiteral("ime"), field(quErrors.ds.get(), "OBJECT_NAME")}});
}

// Recompiles on the user's request and counts again. Errors of single objects are ignored by
// prevediInvalide, so what still appears in the reloaded list is what did not compile.
void TfmMoreUsers::btPrevediUporClick()
{
    const QString owner = field(quErrorUpor.ds.get(), "OWNER");
    if (owner.isEmpty())
        return;
    varno([&] { mu->prevediInvalide(owner); }, true);
    btErrorUporOsveziClick();
}

// Only shows the text that would re-create the object; nothing is run. The owner comes from the
// label, which osveziInstalacije and izberiLastnika keep up to date.
void TfmMoreUsers::DBGUserNapakeCellClick()
{
    const db::TOracleDataSet *ds = quInvalid.ds.get();
    if (!ds->Active() || ds->RecordCount() == 0)
        return;
    varno([&] {
        meProcedura->setPlainText(mu->sestaviDDL(
            *m_main.osOracle, {field(ds, "OBJECT_NAME"), field(ds, "OBJECT_TYPE")}, laLastnik->text()));
    });
}

void TfmMoreUsers::btPrevediInvalideClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    // Which of the two users logs on follows from the label: ZENTOR when it shows the main
    // window's current ZENTOR user, otherwise TLVR.
    varno([&] { mu->prevediKotUporabnik(*inst, laLastnik->text() == m_main.currUserAsZentor); }, true);
    m_main.pAutoG = false;
    odpri(quInstal, QStringLiteral("select rowid,xxx.* from vesk_util.vesk_instalations xxx order by userIndex"));
    meProcedura->clear();
    // Reopens the list of invalid objects, so those that compiled disappear from it.
    izberiLastnika();
}

// Takes the TLVR user whatever the buttons on the page of invalid objects say, because
// Button1Click names the log file after the current TLVR user.
void TfmMoreUsers::dbgLogCellClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    trenutniLastnik = mu->izberiLastnika(*inst, true);
    laUpor->setText(trenutniLastnik);
}

// Reads the log of the main window's current TLVR user, so the installation has to be chosen
// first. For ZOZU7 that is ZOZU7.log in the folder given. If the file cannot be opened, the memo
// keeps its text.
void TfmMoreUsers::Button1Click()
{
    QFile f(resolvePath(edLogFile->text() + m_main.currUserAsTlvr + QStringLiteral(".log")));
    if (f.open(QIODevice::ReadOnly))
        meLogFile->setPlainText(fromAnsi(f.readAll()));
}

void TfmMoreUsers::btIzvediClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    // Cleared before the long run, so lines of an earlier installation are not taken for its
    // result. Afterwards the memo holds the NOK: lines; it stays empty when there are none or when
    // the run ended with an error message.
    meTrigg->clear();
    QStringList nok;
    varno([&] { nok = mu->popraviIzLoga(*inst, edLogFile->text()); }, true);
    meTrigg->setPlainText(nok.join(QLatin1Char('\n')));
}

void TfmMoreUsers::btPrevediSpecialneBlokeClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    // The files are expected in MU_proc beside the program, whatever the working directory is.
    varno([&] {
        mu->prevediSpecialneBloke(*inst, withTrailingSlash(QCoreApplication::applicationDirPath()) +
                                             QStringLiteral("MU_proc/"));
    }, true);
    osveziInstalacije();
}

void TfmMoreUsers::btVeskEXSClick()
{
    if (const auto inst = izbranaInstalacija())
        varno([&] { mu->prepisiVeskExs(*inst); }, true);
}

// Fills the form from the register's current row. In the INSERT state the fields hold a row that
// exists nowhere else, so moving in the grid must not overwrite it. In other states typed but
// unposted changes are replaced by the stored values. With an empty register the fields become
// blank.
void TfmMoreUsers::prikaziVrstico()
{
    if (trenStateUser == QLatin1String("INSERT"))
        return;
    const db::TOracleDataSet *ds = quInstal.ds.get();
    const std::pair<QLineEdit *, const char *> rows[] = {
        {dbeUserIndex, "USERINDEX"}, {dbeUserName, "USERNAME"},  {dbeFullName, "FULLNAME"},
        {dbeInstance, "INSTANCE"},   {dbeTlvr, "USER_TLVR"},     {DBEGesloTlvr, "PASS_TLVR"},
        {dbeZentor, "USER_ZENTOR"},  {DBEGesloZentor, "PASS_ZENTOR"}};
    for (const auto &[e, name] : rows)
        e->setText(field(ds, name));
    m_urejanje = false;
}

// Proposes a new row in the form; nothing is stored or reserved until DBNavigator1Post. If the
// highest index cannot be read, the form and its state stay as they were.
void TfmMoreUsers::DBNavigator1Insert()
{
    std::optional<std::pair<int, QString>> last;
    varno([&] { last = mu->zadnjiIndeks(); });
    if (!last)
        return;
    const Instalacija n = hosting::novaInstalacija(last->first, last->second);
    // From here on prikaziVrstico leaves the fields alone, so a change of row in the grid cannot
    // wipe the proposal.
    trenStateUser = QStringLiteral("INSERT");
    m_urejanje = false;
    dbeUserIndex->setText(QString::number(n.userIndex));
    dbeUserName->setText(n.userName);
    dbeFullName->clear();
    dbeInstance->setText(n.instance);
    dbeTlvr->setText(n.userTlvr);
    DBEGesloTlvr->clear();
    dbeZentor->setText(n.userZentor);
    DBEGesloZentor->clear();
    osveziInstalacije();
}

// INSERT has to end first, or prikaziVrstico would return without putting the stored row back into
// the fields.
void TfmMoreUsers::DBNavigator1Cancel()
{
    if (trenStateUser == QLatin1String("INSERT"))
        trenStateUser = QStringLiteral("NONE");
    prikaziVrstico();
}

void TfmMoreUsers::DBNavigator1Post()
{
    // Taken before the state changes, because it is needed again after the row is stored. Without
    // a new row or an edit there is nothing to post.
    const bool insert = trenStateUser == QLatin1String("INSERT");
    if (!insert && !m_urejanje)
        return;
    const Instalacija row = urejenaVrstica();
    bool stored = false;
    varno([&] {
        // Refused before anything is stored: these names go into user statements.
        if (!mu->shraniVrstico(row, insert))
            return;
        // Set as soon as the row is committed. If the user statements after it fail, the message
        // is shown but the form still goes on as stored, since the row is in the register and a
        // second insert would repeat it.
        stored = true;
        if (insert)
            mu->novaInstalacijaPost(row);
        else
            mu->spremeniGesla(row, trenStaroGesloTlvr, trenStaroGesloZentor);
    }, true);
    // Refused or failed: the state and the fields stay, so the user can correct the row and post
    // again.
    if (!stored)
        return;
    // After a post a new row leaves the insert; an edited one stays EDIT until the next insert or delete.
    trenStateUser = insert ? QStringLiteral("NONE") : QStringLiteral("EDIT");
    m_urejanje = false;
    // The posted passwords become the old ones for the next comparison. Otherwise a further post
    // would find the same difference again and repeat the ALTER USER.
    trenStaroGesloTlvr = row.passTlvr;
    trenStaroGesloZentor = row.passZentor;
    odpri(quInstal, QStringLiteral("select rowid,xxx.* from vesk_util.vesk_instalations xxx order by userIndex"));
    // Reopening the list loses the current row, so the posted one is found again by its index.
    for (int r = 0; r < quInstal.model->rowCount(); ++r)
        if (quInstal.ds->Value(r, quInstal.ds->FieldIndex(QStringLiteral("USERINDEX"))).toInt() == row.userIndex)
            dbUsers->selectRow(r);
    prikaziVrstico();
    osveziInstalacije();
}

// Works on the register's row shown on this page, not on quInst. Because a removal touches the
// register, the installations and their users, all three lists are reopened once it is done; a
// refusal or an error leaves everything as it was.
void TfmMoreUsers::brBrisanjeClick()
{
    const auto inst = vrsticaRegistra();
    if (!inst)
        return;
    bool done = false;
    varno([&] { done = mu->brisiInstalacijo(*inst); });
    if (!done)
        return;
    trenStateUser = QStringLiteral("NONE");
    odpri(quInstal, QStringLiteral("select rowid,xxx.* from vesk_util.vesk_instalations xxx order by userIndex"));
    dbUsers->selectRow(0);
    prikaziVrstico();
    osveziInstalacije();
    dbgInstEnter();
}

void TfmMoreUsers::btRfsUporClick()
{
    osveziInstalacije();
    dbgInstEnter();
}

// Lists the users of the current installation. With none the index is -1, below anything
// novaInstalacija gives out, so the grid becomes empty instead of keeping the users of another
// one.
void TfmMoreUsers::dbgInstEnter()
{
    const auto inst = izbranaInstalacija();
    odpri(quInstUpor,
          QStringLiteral("select userIndex, userName from vesk_util.vesk_inst_users where userIndex = :userIndex order by userName"),
          {{QStringLiteral("userIndex"), inst ? inst->userIndex : -1}});
}

void TfmMoreUsers::DBNavigator2Insert()
{
    const auto inst = izbranaInstalacija();
    if (!inst || edNovUporabnik->text().trimmed().isEmpty())
        return;
    varno([&] { mu->dodajUporabnika(*inst, edNovUporabnik->text()); });
    edNovUporabnik->clear();  // stored, or refused and emptied
    dbgInstEnter();
}

// The name is copied from the row before the list is reopened. The warning and the decision
// whether the row goes are left to brisiUporabnika, so the list is reloaded in any case.
void TfmMoreUsers::DBNavigator2Delete()
{
    const QString name = field(quInstUpor.ds.get(), "USERNAME");
    if (name.isEmpty())
        return;
    varno([&] { mu->brisiUporabnika(name); });
    dbgInstEnter();
}

void TfmMoreUsers::BtPraviceClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    bool done = false;
    varno([&] {
        // GRUPE comes first because it creates the role that USERJI then grants to the application
        // users. An exception in either call skips `done`, and the success message is not shown.
        mu->nastaviPravice(*inst, QStringLiteral("GRUPE"));
        mu->nastaviPravice(*inst, QStringLiteral("USERJI"));
        done = true;
    }, true);
    if (done)
        m_main.sporociloInfo(QStringLiteral("PRAVICE nastavljene"));
}

void TfmMoreUsers::btPrepisiClick()
{
    const auto inst = izbranaInstalacija();
    if (!inst)
        return;
    // Copying may take a while, hence the wait cursor; the list is reloaded even after an error,
    // to show what is stored by then.
    varno([&] { mu->prepisiIzIsecUsers(*inst); }, true);
    dbgInstEnter();
}

} // namespace vesk
