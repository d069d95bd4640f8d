/*
 * Edits the program's settings in one modal dialog with stacked pages: general parameters,
 * shortcut and popup macros, and one value kept in a database table. FormCreate copies the main
 * window's state into the fields, and prevzemiNastavitve copies the fields back; Change stops
 * there, while Save also writes the ini file and, if chosen, the password. Macros live in two
 * lists, m_shortcuts and m_popups, which the grids mirror; they are read from and written to a
 * macro file of their own. The flag m_filling tells the change handlers that code, not the user,
 * is filling a widget.
 */
#include "shell/settings/fmSetup.h"

#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/settings/setupDb.h"
#include "shell/settings/setupRules.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Captions that change with the language: object name, English, Slovene.
struct Caption {
    const char *name, *eng, *slo;
};
// setLanguage looks up each name among the dialog's child objects, so it must equal the objectName
// given in the build methods. A name that matches nothing is passed over silently. An & in a menu
// or button text marks its shortcut letter.
const Caption kCaptions[] = {
    {"mmFile", "&File", "&Datoteka"},
    {"mmSave", "&Save", "&Shrani"},
    {"mmParams", "&Params", "&Parametri"},
    {"mmShortcutsMacros", "Shortcuts/&Macros", "&Okrajšave/makroji"},
    {"mmShortCuts", "ShortCuts", "Okrajšave"},
    {"mmMacrosPopUp", "Macros-PopUp", "Makroji"},
    {"mmSpecial", "&Special", "&Specialne nastavitve"},
    {"laSysOpis", "All parameters are in table    VESK_UTIL.Talvore.sys", "Vse nastavitve so v tabeli   VESK_UTIL.TalvoreSys"},
    {"laSysVersion", "Oracle Version:", "Verzija Oracla"},
    {"laUpor", "User:", "Uporabnik:"},
    {"laLang", "Language:", "Jezik:"},
    {"cbSavePassword", "Save ", "Shrani"},
    {"laPassword", "Password:", "Geslo:"},
    {"laPasswordUtil", "VESK_UTIL password:", "Geslo VESK_UTIL:"},
    {"laServer", "Server:", "Strežnik:"},
    {"laLastVersion", "Last ver.:", "Zad.ver.:"},
    {"laDateFormat", "Date format:", "Format dat:"},
    {"laVeskUser", "Talvore User:", "Talvore upor:"},
    {"gbWorkSheet", "WorkSheet", "Poizvedbe"},
    {"laFont", "Font", "Font"},
    {"laForce", "Force OCI", "OCI"},
    {"GroupBox3", "Part SQL", "Delni SQL"},
    {"laMacroDat", "Macro file:", "Makro dat.:"},
    {"laRefreshDir", "Refresh dir:", "Osveževalni dir.:"},
    {"laCompareDir", "Compare dir:", "Primerjalni dir.:"},
    {"laShowLog", "Show log:", "LOG parametri:"},
    {"GroupBox5", "Version Check", "Test verzije"},
    {"laChkUpor", "User:", "Upor:"},
    {"laChkTip", "Type:", "Tip:"},
    {"laChkFile", "File:", "Datoteka:"},
    {"GroupBox7", "Script", "Skripte"},
    {"GroupBox4", "Edit PL/SQL", "Ažuriranje PL/SQL blokov"},
    {"laSqlFont", "Font:", "Font:"},
    {"GroupBox6", "Project", "Projekt"},
    {"laPrjCurr", "Current project:", "Trenutni projekt:"},
    {"laPrjType", "Current type:", "Trenutni tip:"},
    {"cbSmall", "Minimized Main Screen", "Minimiziran ekran"},
    {"laTop", "Top:", "Vrh:"},
    {"laLeft", "Left:", "Levo:"},
    {"laComment", "Comments dir:", "Dir.za komentarje:"},
    {"laLargeRB", "LARGERB name:", "Ime za LARGERB:"},
    {"btChangeParam", "Change", "S&premeni"},
    {"laFile", "File:", "Datoteka:"},
    {"laOwner", "Owner:", "Lastnik:"},
};

// "Current dir:" / "Current file:" labels of the folder groups.
const char *const kDirLabels[] = {"laMDQDir", "laPartDir", "laPLDir", "laScriptDir"};
// The PL/SQL group has a folder but no file row, hence one name fewer than above. setLanguage uses
// the found label without a null check, so each name in both arrays needs a label on the parameter
// page.
const char *const kFileLabels[] = {"laMDQFile", "laPartFile", "laScriptFile"};

QLineEdit *edit(QWidget *owner, const char *name)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(150);
    return e;
}

QLabel *label(QWidget *owner, const char *name, const QString &text = {})
{
    auto *l = new QLabel(text, owner);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The grid starts without rows; showMacros sets their number. Movable sections of the vertical
// header let the user drag a row by its number, which moveRow turns into a move in the list behind
// the grid.
QTableWidget *macroGrid(QWidget *owner, const char *name, int columns)
{
    auto *g = new QTableWidget(0, columns, owner);
    g->setObjectName(QLatin1String(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

TFmSetup::TFmSetup(TfmMain &main, const LastVerStore &lastVer, QWidget *parent)
    : QDialog(parent), m_main(main), m_lastVer(lastVer)
{
    setObjectName(QStringLiteral("FmSetup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // FormCreate finds widgets by name and writes into them, so everything has to be built first.
    buildUi();
    FormCreate();
}

void TFmSetup::buildUi()
{
    setWindowTitle(QStringLiteral("Setup"));
    auto *root = new QVBoxLayout(this);
    buildMenus();
    root->setMenuBar(mmMain);
    pcSetup = new QStackedWidget(this);
    pcSetup->setObjectName(QStringLiteral("pcSetup"));
    TabParam = buildParamPage();
    TabSM = buildMacroPage();
    tabVeskSys = buildSpecialPage();
    TabPrazno = new QWidget(this);
    TabPrazno->setObjectName(QStringLiteral("TabPrazno"));
    // Serves as a text buffer for btReadClick; the menus lead to the other three pages, not to
    // this one.
    currMemo = new QPlainTextEdit(TabPrazno);
    currMemo->setObjectName(QStringLiteral("currMemo"));
    for (QWidget *page : {TabParam, TabSM, tabVeskSys, TabPrazno})
        pcSetup->addWidget(page);
    root->addWidget(pcSetup);
    tiAutoSave = new QTimer(this);
    tiAutoSave->setObjectName(QStringLiteral("tiAutoSave"));
    // The timer is set up but not started here; FormActivate starts it when autoSave is on. The
    // half second lets the dialog appear before it saves and closes itself.
    tiAutoSave->setInterval(500);
    connect(tiAutoSave, &QTimer::timeout, this, safeSlot(this, &TFmSetup::tiAutoSaveTimer));
}

void TFmSetup::buildMenus()
{
    mmMain = new QMenuBar(this);
    // Without a menu the action goes straight onto the menu bar and works like a button there. The
    // object name is what setLanguage later uses to find it and change its text.
    auto action = [this](QMenu *menu, const char *name, const char *text, void (TFmSetup::*slot)()) {
        QAction *a = menu ? menu->addAction(QLatin1String(text)) : mmMain->addAction(QLatin1String(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = mmMain->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mmFile"));
    action(file, "mmSave", "&Save", &TFmSetup::mmSaveClick);
    action(nullptr, "mmParams", "&Params", &TFmSetup::mmParamsClick);
    QMenu *macros = mmMain->addMenu(QStringLiteral("Shortcuts/&Macros"));
    macros->setObjectName(QStringLiteral("mmShortcutsMacros"));
    action(macros, "mmShortCuts", "ShortCuts", &TFmSetup::mmShortCutsClick);
    action(macros, "mmMacrosPopUp", "Macros-PopUp", &TFmSetup::mmMacrosPopUpClick);
    action(nullptr, "mmSpecial", "&Special", &TFmSetup::mmSpecialClick);
    action(nullptr, "mmExit", "E&xit", &TFmSetup::mmExitClick);
}

QWidget *TFmSetup::buildParamPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabParam"));
    auto *grid = new QGridLayout(page);
    // A group of labelled rows; each row is a label and its control.
    auto group = [page](const char *name, const char *title, std::initializer_list<std::pair<QLabel *, QWidget *>> rows) {
        auto *g = new QGroupBox(QLatin1String(title), page);
        g->setObjectName(QLatin1String(name));
        auto *l = new QGridLayout(g);
        int r = 0;
        for (const auto &[lab, w] : rows) {
            // A row without a label, such as a check box that carries its own text, starts in
            // column 0 and spans both columns; otherwise the control sits in column 1.
            if (lab)
                l->addWidget(lab, r, 0);
            l->addWidget(w, r, lab ? 1 : 0, 1, lab ? 1 : 2);
            ++r;
        }
        l->setRowStretch(r, 1);  // rows stay together at the top of a tall group
        return g;
    };
    edDateFormat = edit(page, "edDateFormat");
    widenFor(edDateFormat, QStringLiteral("DD.MM.YYYY HH24:MI:SS"));
    edUser = edit(page, "edUser");
    edPassword = edit(page, "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edPasswordUtil = edit(page, "edPasswordUtil");
    edPasswordUtil->setEchoMode(QLineEdit::Password);
    edServer = edit(page, "edServer");
    cbSavePassword = new QCheckBox(QStringLiteral("Save "), page);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    edTalvoreUser = edit(page, "edTalvoreUser");
    edLanguage = edit(page, "edLanguage");
    edLastnik = edit(page, "edLastnik");
    // This tall group takes three grid rows, so the three smaller groups of each column to its
    // right stand beside it.
    grid->addWidget(group("gbOracle", "Oracle ",
                          {{label(page, "laDateFormat"), edDateFormat}, {label(page, "laUpor"), edUser},
                           {label(page, "laPassword"), edPassword}, {label(page, "laPasswordUtil"), edPasswordUtil},
                           {label(page, "laServer"), edServer}, {nullptr, cbSavePassword},
                           {label(page, "laVeskUser"), edTalvoreUser}, {label(page, "laLang"), edLanguage},
                           {label(page, "laOwner"), edLastnik}}),
                    0, 0, 3, 1);

    cbEditPLFont = new QComboBox(page);
    cbEditPLFont->setObjectName(QStringLiteral("cbEditPLFont"));
    cbEditPLFont->addItems({QStringLiteral("Ms Sans Serif"), QStringLiteral("Courier New")});
    cbForceOCI = new QComboBox(page);
    cbForceOCI->setObjectName(QStringLiteral("cbForceOCI"));
    cbForceOCI->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    edDesc = edit(page, "edDesc");
    edDesc->setToolTip(QStringLiteral("You can type Tabulator as   #9"));
    // editingFinished comes on Enter or when the field loses focus, so the descriptor is checked
    // once per entry and not on each keystroke.
    connect(edDesc, &QLineEdit::editingFinished, this, safeSlot(this, &TFmSetup::edDescExit));
    grid->addWidget(group("gbWorkSheet", "WorkSheet",
                          {{label(page, "laFont"), cbEditPLFont}, {label(page, "laForce"), cbForceOCI},
                           {label(page, "laDesc", QStringLiteral("Descriptor(ASC):")), edDesc}}),
                    0, 1);
    edMDQDir = edit(page, "edMDQDir");
    edMDQFile = edit(page, "edMDQFile");
    grid->addWidget(group("gbMasterDetail", "Master/Detail",
                          {{label(page, "laMDQDir"), edMDQDir}, {label(page, "laMDQFile"), edMDQFile}}),
                    1, 1);
    edPartDir = edit(page, "edPartDir");
    edPartFile = edit(page, "edPartFile");
    grid->addWidget(group("GroupBox3", "Part SQL",
                          {{label(page, "laPartDir"), edPartDir}, {label(page, "laPartFile"), edPartFile}}),
                    2, 1);
    edPLDir = edit(page, "edPLDir");
    edPLFont = edit(page, "edPLFont");
    edPLFont->setReadOnly(true);  // shows the worksheet's font choice
    grid->addWidget(group("GroupBox4", "Edit PL/SQL",
                          {{label(page, "laPLDir"), edPLDir}, {label(page, "laSqlFont"), edPLFont}}),
                    0, 2);
    edVerUser = edit(page, "edVerUser");
    edVerType = edit(page, "edVerType");
    widenFor(edVerType, QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER"));
    edVerFile = edit(page, "edVerFile");
    edLastVer = edit(page, "edLastVer");
    grid->addWidget(group("GroupBox5", "Version Check",
                          {{label(page, "laChkUpor"), edVerUser}, {label(page, "laChkTip"), edVerType},
                           {label(page, "laChkFile"), edVerFile}, {label(page, "laLastVersion"), edLastVer}}),
                    1, 2);
    edPrProject = edit(page, "edPrProject");
    edPrType = edit(page, "edPrType");
    grid->addWidget(group("GroupBox6", "Project",
                          {{label(page, "laPrjCurr"), edPrProject}, {label(page, "laPrjType"), edPrType}}),
                    2, 2);
    edScriptDir = edit(page, "edScriptDir");
    edScriptFile = edit(page, "edScriptFile");
    grid->addWidget(group("GroupBox7", "Script",
                          {{label(page, "laScriptDir"), edScriptDir}, {label(page, "laScriptFile"), edScriptFile}}),
                    3, 2);
    edMacroFile = edit(page, "edMacroFile");
    edRefreshDir = edit(page, "edRefreshDir");
    edCompareDir = edit(page, "edCompareDir");
    cbSmall = new QCheckBox(QStringLiteral("Minimized Main Screen"), page);
    cbSmall->setObjectName(QStringLiteral("cbSmall"));
    // The signal is clicked rather than toggled: setChecked in FormCreate does not emit it, so
    // filling the dialog does not write to the main window.
    connect(cbSmall, &QCheckBox::clicked, this, safeSlot(this, &TFmSetup::cbSmallClick));
    edTop = edit(page, "edTop");
    edLeft = edit(page, "edLeft");
    edComment = edit(page, "edComment");
    edShowLog = edit(page, "edShowLog");
    edLoader = edit(page, "edLoader");
    grid->addWidget(group("GroupBox8", "",
                          {{label(page, "laMacroDat"), edMacroFile}, {label(page, "laRefreshDir"), edRefreshDir},
                           {label(page, "laCompareDir"), edCompareDir}, {nullptr, cbSmall},
                           {label(page, "laTop"), edTop}, {label(page, "laLeft"), edLeft},
                           {label(page, "laComment"), edComment}, {label(page, "laShowLog"), edShowLog},
                           {label(page, "laLoader", QStringLiteral("Loader:")), edLoader}}),
                    3, 0, 1, 2);

    auto *other = new QGridLayout;
    edLargeRB = edit(page, "edLargeRB");
    edTalvoreDir = edit(page, "edTalvoreDir");
    cbUnicode = new QCheckBox(QStringLiteral("Unicode"), page);
    cbUnicode->setObjectName(QStringLiteral("cbUnicode"));
    cbCharSet = new QComboBox(page);
    cbCharSet->setObjectName(QStringLiteral("cbCharSet"));
    cbCharSet->setEditable(true);  // the stored value may name another set
    cbCharSet->addItems({QStringLiteral("OEM"), QStringLiteral("EASTEUROPE"), QStringLiteral("RUSSIAN")});
    edCubeCompany = edit(page, "edCubeCompany");
    other->addWidget(label(page, "laLargeRB"), 0, 0);
    other->addWidget(edLargeRB, 0, 1);
    other->addWidget(label(page, "laTalvoreDir", QStringLiteral("TALVORE dir: ")), 0, 2);
    other->addWidget(edTalvoreDir, 0, 3);
    other->addWidget(cbUnicode, 1, 0);
    other->addWidget(cbCharSet, 1, 1);
    other->addWidget(label(page, "laCubeCompany", QStringLiteral(" Cube comp:")), 1, 2);
    other->addWidget(edCubeCompany, 1, 3);
    grid->addLayout(other, 4, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    btSaveToDisk = new QPushButton(QStringLiteral("&Save "), page);
    btSaveToDisk->setObjectName(QStringLiteral("btSaveToDisk"));
    btChangeParam = new QPushButton(QStringLiteral("Change"), page);
    btChangeParam->setObjectName(QStringLiteral("btChangeParam"));
    // Enter in a field triggers Change, which applies the values to the running program without
    // writing the ini file.
    btChangeParam->setDefault(true);
    btExit = new QPushButton(QStringLiteral("Exit"), page);
    btExit->setObjectName(QStringLiteral("btExit"));
    buttons->addStretch();
    for (QPushButton *b : {btSaveToDisk, btChangeParam, btExit})
        buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 3);
    connect(btSaveToDisk, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::btSaveToDiskClick));
    connect(btChangeParam, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::btChangeParamClick));
    connect(btExit, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::btExitClick));
    return page;
}

QWidget *TFmSetup::buildMacroPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSM"));
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    edShortFile = edit(page, "edShortFile");
    btRead = new QPushButton(QStringLiteral("Read"), page);
    btRead->setObjectName(QStringLiteral("btRead"));
    auto tool = [page, bar](const char *name, const char *text) {
        auto *b = new QToolButton(page);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(text));
        b->setToolTip(QLatin1String(text));
        bar->addWidget(b);
        return b;
    };
    bar->addWidget(label(page, "laFile"));
    bar->addWidget(edShortFile, 1);
    bar->addWidget(btRead);
    spNew = tool("spNew", "New Macro");
    spDelete = tool("spDelete", "Delete Macro");
    spSave = tool("spSave", "Save");
    laStat = label(page, "laStat");
    bar->addWidget(laStat);
    v->addLayout(bar);
    connect(btRead, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::btReadClick));
    connect(spNew, &QToolButton::clicked, this, safeSlot(this, &TFmSetup::spNewClick));
    connect(spDelete, &QToolButton::clicked, this, safeSlot(this, &TFmSetup::spDeleteClick));
    connect(spSave, &QToolButton::clicked, this, safeSlot(this, &TFmSetup::spSaveClick));

    // The visible page here does more than show a grid: spNewClick and spDeleteClick use it to
    // decide which of the two lists they work on.
    pcMacros = new QStackedWidget(page);
    pcMacros->setObjectName(QStringLiteral("pcMacros"));
    tab1Short = new QWidget(page);
    tab1Short->setObjectName(QStringLiteral("tab1Short"));
    sgMacro = macroGrid(tab1Short, "sgMacro", 2);
    (new QVBoxLayout(tab1Short))->addWidget(sgMacro);
    Tab1Macro = new QWidget(page);
    Tab1Macro->setObjectName(QStringLiteral("Tab1Macro"));
    sgMC = macroGrid(Tab1Macro, "sgMC", 1);
    meMacro = new QPlainTextEdit(Tab1Macro);
    meMacro->setObjectName(QStringLiteral("meMacro"));
    meMacro->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *h = new QHBoxLayout(Tab1Macro);
    h->addWidget(sgMC, 1);
    h->addWidget(meMacro, 2);
    pcMacros->addWidget(tab1Short);
    pcMacros->addWidget(Tab1Macro);
    v->addWidget(pcMacros, 1);

    // Copies a cell the user edited into the macro behind it. The size check matters because an
    // empty list still shows one blank row, which has no macro yet.
    connect(sgMacro, &QTableWidget::itemChanged, this, safeSlot([this](QTableWidgetItem *it) {
        if (m_filling || it->row() >= m_shortcuts.size())
            return;
        Macro &m = m_shortcuts[it->row()];
        // The key is a single character, so typing "abc" stores "a". The other column holds the
        // text the key stands for.
        if (it->column() == 0)
            m.head = it->text().left(1);
        else
            m.setBody(it->text());
    }));
    // Just the title is edited in this grid; the body of the selected macro is edited in meMacro.
    // Titles are cut to kMacroTitleLength characters.
    connect(sgMC, &QTableWidget::itemChanged, this, safeSlot([this](QTableWidgetItem *it) {
        if (!m_filling && it->row() < m_popups.size())
            m_popups[it->row()].head = it->text().left(kMacroTitleLength);
    }));
    connect(sgMC, &QTableWidget::currentCellChanged, this, safeSlot([this](int row) { sgMCRowSelected(row); }));
    connect(meMacro, &QPlainTextEdit::textChanged, this, safeSlot(this, &TFmSetup::meMacroChange));
    // sectionMoved reports the logical index, the old position and the new one. Since moveRow puts
    // the header back after each drag, the positions also serve as list indexes.
    connect(sgMacro->verticalHeader(), &QHeaderView::sectionMoved, this,
            safeSlot([this](int, int from, int to) { moveRow(m_shortcuts, sgMacro, from, to); }));
    connect(sgMC->verticalHeader(), &QHeaderView::sectionMoved, this,
            safeSlot([this](int, int from, int to) { moveRow(m_popups, sgMC, from, to); }));
    return page;
}

QWidget *TFmSetup::buildSpecialPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabVeskSys"));
    auto *g = new QGridLayout(page);
    g->addWidget(label(page, "laSysOpis"), 0, 0, 1, 3);
    g->addWidget(label(page, "laSysVersion"), 1, 0);
    edSysVersion = edit(page, "edSysVersion");
    g->addWidget(edSysVersion, 1, 1, 1, 2);
    sysSysSave = new QPushButton(QStringLiteral("&Save "), page);
    sysSysSave->setObjectName(QStringLiteral("sysSysSave"));
    sysExit = new QPushButton(QStringLiteral("Exit"), page);
    sysExit->setObjectName(QStringLiteral("sysExit"));
    g->addWidget(sysSysSave, 2, 1);
    g->addWidget(sysExit, 2, 2);
    g->setRowStretch(3, 1);
    connect(sysSysSave, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::sysSysSaveClick));
    // Leaving this page closes the whole dialog, so it shares the handler of the Exit button on
    // the parameter page.
    connect(sysExit, &QPushButton::clicked, this, safeSlot(this, &TFmSetup::btExitClick));
    return page;
}

void TFmSetup::setLanguage()
{
    const QString lang = m_main.currLanguage;
    const auto t = [&lang](const char *eng, const char *slo) { return langText(lang, eng, slo); };
    // These strings are kept in members because later messages and the macro page's status label
    // use them too.
    nizTrenDir = t("Current dir:", "Tren.direktorij:");
    nizTrenDat = t("Current file:", "Tren.datoteka:");
    nizShortcuts = t("Shortcuts", "Okrajšave");
    nizMacro = t("Macro", "Makroji");
    nizMcrOK = t("ShortCuts/Macros successfuly saved", "Okrajšave/Makroji uspešno shranjeni");
    nizMcrErr = t("Error on Writing to file ", "Napaka pri shranjevanje v datoteko:  ");
    nizErrNiTabele = t("Parameter table VESK_UTIL.TALVORESYS doesn't exists", "Tabela parametrov VESK_UTIL.TALVORESYS ne obstaja!");
    nizTabNOK = t("After # there must be a valid number", "Po znaku # mora biti število");
    for (const Caption &c : kCaptions) {
        const QString text = t(c.eng, c.slo);
        const QString name = QLatin1String(c.name);
        // The lookup is by type and name, and the first hit wins. QAbstractButton covers push
        // buttons, tool buttons and check boxes alike. Menus and actions come last because they
        // are no labels, groups or buttons.
        if (auto *l = findChild<QLabel *>(name))
            l->setText(text);
        else if (auto *g = findChild<QGroupBox *>(name))
            g->setTitle(text);
        else if (auto *b = findChild<QAbstractButton *>(name))
            b->setText(text);
        else if (auto *m = findChild<QMenu *>(name))
            m->setTitle(text);
        else if (auto *a = findChild<QAction *>(name))
            a->setText(text);
    }
    for (const char *name : kDirLabels)
        findChild<QLabel *>(QLatin1String(name))->setText(nizTrenDir);
    for (const char *name : kFileLabels)
        findChild<QLabel *>(QLatin1String(name))->setText(nizTrenDat);
    // Exit is handled apart from the table because its Slovene text comes from the main window.
    findChild<QAction *>(QStringLiteral("mmExit"))->setText(isSlovene(lang) ? m_main.nizExit : QStringLiteral("E&xit"));
    // English has no branch of its own: the texts given while building stay. This relies on the
    // method running once for each dialog, from FormCreate.
    if (isSlovene(lang)) {
        btSaveToDisk->setText(m_main.nizSave);
        btExit->setText(m_main.nizExit);
        sysExit->setText(m_main.nizExit);
        sysSysSave->setText(QStringLiteral("Shrani"));
        spSave->setToolTip(m_main.nizSave);
        spNew->setToolTip(QStringLiteral("Nov makro"));
        spDelete->setToolTip(QStringLiteral("Briši makro"));
        edDesc->setToolTip(QStringLiteral("Tabulator izberete z nizom #9 "));
    }
}

void TFmSetup::FormCreate()
{
    setLanguage();
    // prevzemiNastavitve overwrites connUser, so the user at opening time is remembered here.
    // btSaveToDiskClick passes it on together with the new one when it stores the password.
    trenUser = m_main.connUser;
    // FormActivate tests this flag at the first show, so it has an effect if it is set after
    // construction and before the dialog appears.
    autoSave = false;
    edShortFile->setText(m_main.currMacroFile);
    laStat->clear();
    pcMacros->setCurrentWidget(tab1Short);
    // A const view of the main window's state: filling the fields must read the settings and not
    // change them.
    const MainState &s = m_main;
    edDateFormat->setText(s.currentDateFormat);
    edUser->setText(s.connUser);
    edPassword->setText(s.connPassword);
    edPasswordUtil->setText(s.connPasswordUtil);
    edServer->setText(s.connServer);
    // "ECM1" is the value that stands for a saved password; anything else leaves the box clear,
    // and prevzemiNastavitve then writes "N".
    cbSavePassword->setChecked(s.currShrani == QLatin1String("ECM1"));
    edTalvoreUser->setText(s.CurrentUserIpl);
    edLanguage->setText(s.currLanguage);
    // The owner the tools work with: the one read from the settings, or the logon's.
    edLastnik->setText(s.currOwner.isEmpty() ? s.currOwnerFile : s.currOwner);
    cbEditPLFont->setCurrentText(s.currEditPLFont);
    cbForceOCI->setCurrentText(s.currForceOCI);
    edDesc->setText(s.currDescriptor);
    edMDQDir->setText(s.CurrentMDQInitDir);
    edMDQFile->setText(s.CurrentMDQLast);
    edPartDir->setText(s.CurrentPartInitDir);
    edPartFile->setText(s.CurrentPartFile);
    edPLDir->setText(s.TmpCurrentEditInitDir);
    edPLFont->setText(s.currEditPLFont);
    edVerUser->setText(s.currVerOwner);
    edVerType->setText(s.currVerType);
    edVerFile->setText(s.currVerFile);
    // The store's functions may be unset, so both this one and ShraniLastVer are tested before the
    // call; without a getter the field is empty.
    edLastVer->setText(m_lastVer.GetLastVer ? m_lastVer.GetLastVer() : QString());
    edPrProject->setText(s.CurrentActiveProject);
    edPrType->setText(s.CurrentActiveType);
    edScriptDir->setText(s.currentScriptDir);
    edScriptFile->setText(s.currentScript);
    edMacroFile->setText(s.currMacroFile);
    edRefreshDir->setText(s.currentRefreshDir);
    edCompareDir->setText(s.CurrentCheckInitDir);
    cbSmall->setChecked(s.currMinimizedMain == QLatin1String("D"));
    const QWidget *picture = m_main.findChild<QWidget *>(QStringLiteral("paMain"));
    // The main window counts as shrunk when it is visible while its paMain area is hidden. The
    // fields then offer its present position instead of the stored one: with the window at y = 40
    // and a stored top of 0, the field shows 40, and saving keeps that.
    const bool shrunk = picture && !picture->isVisible() && m_main.isVisible();
    edTop->setText(QString::number(shrunk ? m_main.y() : s.currMinTop));
    edLeft->setText(QString::number(shrunk ? m_main.x() : s.currMinLeft));
    edComment->setText(s.currCommentsFile);
    edShowLog->setText(s.currShowLogType);
    edLoader->setText(s.currLoader);
    edLargeRB->setText(s.currLargeRBName);
    edTalvoreDir->setText(s.currTALVOREDir);
    cbUnicode->setChecked(s.currUnicode);
    cbCharSet->setCurrentText(s.currCharset);
    edCubeCompany->setText(s.currCubeCompany);
    pcSetup->setCurrentWidget(TabParam);
}

void TFmSetup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog can be shown more than once, but reading the macros, starting the timer and
    // centring belong to the first time; later shows keep the position the user gave it.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
        // Centred on the screen (not over the main window), at the size its filled pages need.
        layout()->activate();
        // expandedTo takes the larger value in each direction: a size of 640 by 480 with a hint of
        // 900 by 400 becomes 900 by 480. Activating the layout first makes the hint reflect the
        // filled fields.
        resize(size().expandedTo(minimumSizeHint()));
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TFmSetup::FormActivate()
{
    // The macros are read before the timer can start, so the lists are loaded in an automatic save
    // as well.
    btReadClick();
    if (autoSave)
        tiAutoSave->start();
}

void TFmSetup::tiAutoSaveTimer()
{
    // The timer repeats, so it is stopped before the work begins; otherwise it could fire again
    // while the save is still going on.
    tiAutoSave->stop();
    btSaveToDiskClick();
    close();
}

// --- macros ---

void TFmSetup::btReadClick()
{
    // The headings are set ahead of the early return below, so the grids have them even when there
    // is no file to read.
    sgMacro->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("ShortCut Value")});
    sgMC->setHorizontalHeaderLabels({QStringLiteral("PopUp Text")});
    QFile f(resolvePath(edShortFile->text()));
    // A missing or unreadable file ends the method without a message, and the lists, the grids and
    // currMacroFile stay as they were.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // Passing the text through the memo turns CR LF into plain line feeds, so readMacroFile gets
    // one kind of line end whatever the file used.
    currMemo->setPlainText(fromAnsi(f.readAll()));
    m_main.currMacroFile = edShortFile->text();
    const MacroFile file = readMacroFile(currMemo->toPlainText());
    currMemo->clear();
    m_shortcuts = file.shortcuts;
    m_popups = file.popups;
    showMacros();
    // The report comes after the grids are filled, so the user sees what was read while the
    // message is up. An empty report means there is nothing to tell.
    const QString report = macroFileReport(file, m_main.currLanguage);
    if (!report.isEmpty())
        m_main.sporociloInfo(report);
}

void TFmSetup::showMacros()
{
    // Both grids are rebuilt from the lists, which hold the real data. Setting items emits
    // itemChanged, and the handlers skip their work while this flag is up.
    m_filling = true;
    // The grids always show at least one data row.
    sgMacro->setRowCount(std::max<qsizetype>(1, m_shortcuts.size()));
    // Removes the old items, so the blank row shown for an empty list does not keep the text of a
    // deleted macro.
    sgMacro->clearContents();
    for (int r = 0; r < m_shortcuts.size(); ++r) {
        sgMacro->setItem(r, 0, new QTableWidgetItem(m_shortcuts[r].head));
        sgMacro->setItem(r, 1, new QTableWidgetItem(m_shortcuts[r].body()));
    }
    sgMC->setRowCount(std::max<qsizetype>(1, m_popups.size()));
    sgMC->clearContents();
    for (int r = 0; r < m_popups.size(); ++r)
        sgMC->setItem(r, 0, new QTableWidgetItem(m_popups[r].head));
    m_filling = false;
    // If the current row number has not changed, the grid emits no signal, although another macro
    // may now stand in that row; the body is therefore refreshed explicitly.
    sgMCRowSelected(sgMC->currentRow());
}

void TFmSetup::sgMCRowSelected(int row)
{
    // setPlainText emits textChanged. Without the flag meMacroChange would take the text being
    // shown for typing and store it, and clearing the editor would empty a macro's body.
    m_filling = true;
    // No selection, the blank row of an empty list and a macro without a title all give an empty
    // editor.
    meMacro->setPlainText(row >= 0 && row < m_popups.size() && !m_popups[row].head.isEmpty()
                              ? m_popups[row].body().replace(QLatin1String("\r\n"), QLatin1String("\n"))
                              : QString());
    m_filling = false;
}

void TFmSetup::meMacroChange()
{
    const int row = sgMC->currentRow();
    if (m_filling || row < 0)
        return;
    // A body typed into the empty row that the grid shows makes it a macro.
    while (m_popups.size() <= row)
        m_popups.append(Macro{});
    // The list keeps CR LF while the editor uses plain line feeds; this reverses the replacement
    // made in sgMCRowSelected. With an empty list and row 0 current, the loop above has just added
    // the macro that is filled here.
    m_popups[row].setBody(meMacro->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

// Moves a macro to the place where its row was dropped. Dragging the first of A, B, C to the end
// calls it with from 0 and to 2; the header is put back and the list becomes B, C, A.
void TFmSetup::moveRow(QList<Macro> &list, QTableWidget *grid, int from, int to)
{
    QHeaderView *h = grid->verticalHeader();
    {
        // Moving the section back would emit sectionMoved again and call this method from within
        // itself.
        const QSignalBlocker block(h);
        h->moveSection(to, from);  // the grid's rows stay in order; the data moves
    }
    // The blank row of an empty list has no macro behind it, so there is nothing to move and a
    // redraw is enough.
    if (from >= list.size() || to >= list.size())
        return showMacros();
    list.move(from, to);
    showMacros();
    grid->setCurrentCell(to, 0);
}

void TFmSetup::spNewClick()
{
    const bool popups = pcMacros->currentWidget() == Tab1Macro;
    QList<Macro> &list = popups ? m_popups : m_shortcuts;
    // The limit concerns popup macros alone; shortcuts can be added without a check. At the limit
    // nothing is appended and the selection stays.
    if (popups && m_popups.size() >= kMaxPopupMacros) {
        m_main.sporociloInfo(langText(m_main.currLanguage, "At most %1 popup macros can be kept.",
                                      "Shranite lahko največ %1 makrojev.")
                                 .arg(kMaxPopupMacros));
        return;
    }
    // The new entry is blank and stays in the list until it gets a key or title; spSaveClick
    // leaves it out of the file if it never does.
    list.append(Macro{});
    showMacros();
    QTableWidget *grid = popups ? sgMC : sgMacro;
    // The new macro is the last in the list, so its row is the list size less one. Selecting it
    // also makes it the target of what is typed into meMacro.
    grid->setCurrentCell(int(list.size()) - 1, 0);
    if (popups)
        meMacro->clear();
}

void TFmSetup::spDeleteClick()
{
    const bool popups = pcMacros->currentWidget() == Tab1Macro;
    QList<Macro> &list = popups ? m_popups : m_shortcuts;
    QTableWidget *grid = popups ? sgMC : sgMacro;
    const int row = grid->currentRow();
    // Covers both no selection and the blank row that stands for an empty list.
    if (row < 0 || row >= list.size())
        return;
    list.removeAt(row);
    showMacros();
    // The selection stays on the same row number, which now holds the next macro. After deleting
    // the last of three rows, row 2, it moves to row 1; since one row is always shown, the result
    // is never below 0.
    grid->setCurrentCell(std::min(row, int(grid->rowCount()) - 1), 0);
}

void TFmSetup::spSaveClick()
{
    // The file is written from filtered copies, so the untitled rows remain in the grids and can
    // still be completed after saving.
    MacroFile file;
    // Rows the user left without a key or title are no macros.
    for (const Macro &m : m_shortcuts)
        if (!m.head.isEmpty())
            file.shortcuts << m;
    for (const Macro &m : m_popups)
        if (!m.head.isEmpty())
            file.popups << m;
    const QString name = edShortFile->text();
    QFile f(nativePath(name));
    // QFile buffers what it is given, so an error such as a full disk may show up at the flush and
    // not at the write; both have to succeed before the save is reported as done.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(toAnsi(writeMacroFile(file))) < 0 || !f.flush()) {
        m_main.sporociloNapaka(nizMcrErr + name + QStringLiteral(" !"));
        return;
    }
    // The main window switches to this file name once the macros are really in it; after a failure
    // it keeps the earlier one.
    m_main.currMacroFile = name;
    m_main.sporociloInfo(nizMcrOK);
}

void TFmSetup::mmShortCutsClick()
{
    // Shortcuts and popup macros share this page with its file name and tool buttons; the inner
    // stack chooses the grid and laStat tells the user which kind is shown.
    pcSetup->setCurrentWidget(TabSM);
    pcMacros->setCurrentWidget(tab1Short);
    laStat->setText(nizShortcuts);
}

void TFmSetup::mmMacrosPopUpClick()
{
    pcSetup->setCurrentWidget(TabSM);
    pcMacros->setCurrentWidget(Tab1Macro);
    laStat->setText(nizMacro);
}

// --- settings ---

void TFmSetup::mmParamsClick()
{
    pcSetup->setCurrentWidget(TabParam);
}

// Takes the fields over into the main window's state, which makes them current for the running
// program; nothing is written to the ini file here. The read-only edPLFont is not read back, since
// its value comes from cbEditPLFont.
bool TFmSetup::prevzemiNastavitve()
{
    MainState &s = m_main;
    // The user name is put into capitals, while the passwords are taken exactly as typed.
    s.connUser = edUser->text().toUpper();
    s.connPassword = edPassword->text();
    s.connPasswordUtil = edPasswordUtil->text();
    s.connServer = edServer->text();
    s.CurrentUserIpl = edTalvoreUser->text();
    s.currLanguage = edLanguage->text();
    // An owner the user did not touch stays as it is (the file's value may be empty).
    if (edLastnik->isModified()) {
        // FormCreate filled the field with setText, which clears the modified flag, so this runs
        // after real typing. The field shows one of two values, and a new entry replaces both.
        s.currOwner = edLastnik->text();
        s.currOwnerFile = edLastnik->text();
    }
    s.currEditPLFont = cbEditPLFont->currentText();
    s.currForceOCI = cbForceOCI->currentText();
    s.currDescriptor = edDesc->text();
    s.CurrentMDQInitDir = edMDQDir->text();
    s.CurrentMDQLast = edMDQFile->text();
    s.CurrentPartInitDir = edPartDir->text();
    s.CurrentPartFile = edPartFile->text();
    s.TmpCurrentEditInitDir = edPLDir->text();
    s.currVerOwner = edVerUser->text();
    s.currVerType = edVerType->text();
    s.currVerFile = edVerFile->text();
    if (m_lastVer.ShraniLastVer)
        m_lastVer.ShraniLastVer(edLastVer->text());
    s.CurrentActiveProject = edPrProject->text();
    s.CurrentActiveType = edPrType->text();
    s.currentScriptDir = edScriptDir->text();
    s.currentScript = edScriptFile->text();
    s.currMacroFile = edMacroFile->text();
    s.currentRefreshDir = edRefreshDir->text();
    s.CurrentCheckInitDir = edCompareDir->text();
    s.currMinimizedMain = cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
    bool ok = false;
    // The value is taken if the whole text is a number: "120" sets 120, while "12x" or an empty
    // field leaves the stored position as it was.
    if (const int top = edTop->text().toInt(&ok); ok)
        s.currMinTop = top;
    if (const int left = edLeft->text().toInt(&ok); ok)
        s.currMinLeft = left;
    s.currCommentsFile = withFinalBackslash(edComment->text());
    // The folder is shown again in the form in which it was stored, with the backslash that
    // withFinalBackslash adds.
    edComment->setText(s.currCommentsFile);
    s.currShowLogType = edShowLog->text();
    s.currLoader = edLoader->text();
    s.currLargeRBName = edLargeRB->text().toUpper();
    s.currTALVOREDir = edTalvoreDir->text();
    s.currUnicode = cbUnicode->isChecked();
    s.currCharset = cbCharSet->currentText();
    s.currShrani = cbSavePassword->isChecked() ? QStringLiteral("ECM1") : QStringLiteral("N");
    const QString format = edDateFormat->text();
    // Without a session there is nothing to try the format on.
    const bool connected = m_main.osOracle && m_main.osOracle->Connected();
    // A connected session has to accept the format before it becomes the current one; if it
    // refuses, the previous format stays. Without a connection the format is taken as typed.
    if (!connected || m_main.changeDateFormat(*m_main.osOracle, format)) {
        s.currentDateFormat = format;
        close();
    }
    // The dialog may already be closed here. Its widgets can still be read, because deletion on
    // close is deferred until control returns to the event loop.
    s.currCubeCompany = edCubeCompany->text();
    return true;
}

bool TFmSetup::btChangeParamClick()
{
    // Applies the settings to the running program; keeping them for the next start is the job of
    // btSaveToDiskClick.
    return prevzemiNastavitve();
}

void TFmSetup::btSaveToDiskClick()
{
    // This must come first, because the ini entries, the password choice and the logon data below
    // are read from the main window and not from the fields.
    prevzemiNastavitve();
    ProfileFile ini(TKript::iniFileName());
    // A failed write is reported but does not stop the method; the password is still handled and
    // the dialog closes.
    if (!writeIniEntries(ini, setupIniEntries(m_main, edTop->text(), edLeft->text(), edLanguage->text())))
        m_main.sporociloNapaka(nizMcrErr + ini.fileName() + QStringLiteral(" !"));
    // The mark was set from the check box by prevzemiNastavitve a moment ago, so this follows the
    // user's present choice.
    if (m_main.currShrani == QLatin1String("ECM1")) {
        try {
            // The remembered trenUser goes along with the new user name, as connUser has been
            // replaced by now. An error while storing is shown to the user and the dialog still
            // closes.
            TKript::shraniGeslo(m_main.connServer, m_main.connUser, passwordToStore(m_main), trenUser);
        } catch (const TKriptError &e) {
            m_main.sporociloNapaka(e.message());
        }
    }
    close();
}

void TFmSetup::mmSaveClick()
{
    btSaveToDiskClick();
}

void TFmSetup::btExitClick()
{
    close();
}

void TFmSetup::mmExitClick()
{
    close();
}

void TFmSetup::cbSmallClick()
{
    // Takes effect at the click, so the choice stays in the running program even if the user
    // leaves with Exit.
    m_main.currMinimizedMain = cbSmall->isChecked() ? QStringLiteral("D") : QStringLiteral("N");
}

void TFmSetup::edDescExit()
{
    if (descriptorValid(edDesc->text()))
        return;
    m_main.sporociloInfo(nizTabNOK);
    // A rejected descriptor is replaced by the one in use, so prevzemiNastavitve does not pick up
    // the text that failed the check.
    edDesc->setText(m_main.currDescriptor);
}

// --- special ---

void TFmSetup::mmSpecialClick()
{
    pcSetup->setCurrentWidget(tabVeskSys);
    QString value, description;
    // The value is read each time the page is opened from the menu, so an edit that was not saved
    // is replaced. The description is fetched with it but not shown.
    m_main.BeriParameter(QStringLiteral("OracleVersion"), value, description);
    edSysVersion->setText(value);
}

void TFmSetup::shraniSistemskiParameter(const QString &key, const QString &value, const QString &description)
{
    try {
        // The namespace has to be written out, because the member of the same name hides the free
        // function that does the work. A missing table comes back as a result with its own
        // message, while other database errors arrive as exceptions.
        if (vesk::shraniSistemskiParameter(*m_main.osOracle, key, value, description) == SysValueResult::NoTable)
            m_main.sporociloNapaka(nizErrNiTabele);
    } catch (const db::EOracleError &e) {
        m_main.sporociloNapaka(e.Message());
    }
}

void TFmSetup::sysSysSaveClick()
{
    // An empty description is passed because the page has no field for one. The helper reports its
    // errors itself and returns, so the dialog closes in either case.
    shraniSistemskiParameter(QStringLiteral("OracleVersion"), edSysVersion->text(), QString());
    close();
}

} // namespace vesk
