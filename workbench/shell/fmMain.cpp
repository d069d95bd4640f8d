#include "shell/fmMain.h"

#include "common/IDialogs.h"
#include "common/IFileInfo.h"
#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/fmConnect.h"
#include "shell/loginData.h"
#include "shell/mainDb.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "shell/windowPlacement.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TfmMain *fmMain = nullptr;

namespace {

enum ItemKind { Builtin, Tool, Single };

struct ItemDef {
    const char *name;
    const char *menu;   // parent menu, nullptr for the menu bar itself
    const char *eng;
    const char *slo;
    ItemKind kind;
    bool hiddenAsLaidOut;
};

// Menus of the menu bar, in order, with their captions.
struct MenuDef {
    const char *name, *eng, *slo;
};
const MenuDef kMenus[] = {
    {"mmConnDisc", "&Connect/Setup", "&Prijava/Odjava"},
    {"mmWorkSheet", "&WorkSheet", "P&oizvedbe"},
    {"mmProject", "&Version", "&Verzije"},
    {"mmEditPL", nullptr, nullptr},
    {"mmExecScript", nullptr, nullptr},
    {"mmStructures", "Stru&ctures", "S&trukture"},
    {"mmStatus", nullptr, nullptr},
    {"mmCompare", "&Utilities", "Ra&zno"},
    {"mmLockAudit", "System Jobs", "Sistemska opravila"},
    {"mmAbout", nullptr, nullptr},
    {"mmExit", nullptr, nullptr},
};

const ItemDef kItems[] = {
    {"mmConnect", "mmConnDisc", "&Connect", "Prijava", Builtin, false},
    {"mmDisconnect", "mmConnDisc", "&Disconnect", "Odjava", Builtin, false},
    {"mmSetup", "mmConnDisc", "Setup", "Nastavitve", Tool, false},
    {"mmUserComments", "mmConnDisc", "User Comments", "Komentarji", Tool, false},
    {"mmNormal", "mmWorkSheet", "&Normal", "Klasične", Tool, false},
    {"mmMasterDetail", "mmWorkSheet", "Master-Detail", "Oče/otrok", Tool, false},
    {"mmScript", "mmWorkSheet", "&Script", "Skripta", Tool, false},
    {"Project1", "mmProject", "Project", "Projekt", Tool, true},
    {"mmVersionCheck", "mmProject", "Version Check", "Verzije", Tool, false},
    {"mmInstalations", "mmProject", "Instalations", "Instalacije", Tool, true},
    {"mmEditPL", nullptr, "Edit P&L ", "&Urejevalnik", Tool, false},
    {"mmExecScript", nullptr, "execute &Script", "&Skripte", Tool, false},
    {"mmTabStru", "mmStructures", "&Tables", "Tabele", Tool, false},
    {"mmPLSQLStru", "mmStructures", "PL/SQL blocks", "PL/SQL bloki", Tool, false},
    {"mmGrantRevokerights", "mmStructures", "Grant/Revoke rigjts", "Pravice", Tool, false},
    {"mmStatus", nullptr, "&Errors", "&Napake", Tool, false},
    {"mmActivateLargeRB", "mmCompare", "Large RB Online", "Velik RB Online", Builtin, false},
    {"mmTalvoreLOGactivities", "mmCompare", "Talvore LOG activities", "Prijava/Odjava", Tool, false},
    {"mmShowTALVORElog", "mmCompare", "Show TALVORE log", "Prikaži TALVORE log", Tool, false},
    {"mmShowOraclesfile", "mmCompare", "Show Oracle's file", "Prikaži Oracle datoteko", Tool, false},
    {"mmPipe", "mmCompare", "Pipes", "Pipe", Tool, false},
    {"mmSistemskiParametri", "mmCompare", "System Params", "Sistemski parametri", Tool, false},
    {"mmRestrictedEnable", "mmCompare", "Restricted Session ON", "Omejitev prijav na Oracle", Builtin, false},
    {"mmRestrictedDisable", "mmCompare", "Restricted Session OFF", "Sprostitev prijav na Oracle", Builtin, false},
    {"mmShowSession", "mmCompare", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav", Builtin, false},
    {"mmLongLogin", "mmCompare", "Show logins under...", "Predolge prijave", Tool, false},
    {"mmRefreshTables", "mmCompare", "Refresh &Tables", "Osveževanje tabel", Tool, false},
    {"mmCompare2", "mmCompare", "C&ompare", "Primerjava struktur", Tool, false},
    {"mmChecktables", "mmCompare", "C&heck tables", "Preveri tabele", Tool, false},
    {"mmRepairtables", "mmCompare", "&Repair table", "Popravi Tabelo", Tool, false},
    {"mmConstraints", "mmCompare", "Search for disabled constraints", "Iskanje ukinjenih konstraintov", Tool, false},
    {"mmSearchfordisabledtriggers", "mmCompare", "Search for disabled triggers", "Iskanje ukinjenih triggerjev", Tool, false},
    {"mmSQLUtil", "mmCompare", "&SQLUtil", "Razni programi", Tool, true},
    {"mmTablesreccount", "mmCompare", "Tables-reccount", "Tabele-pomožni progami", Tool, false},
    {"mmSistem", "mmCompare", "Oracle-view ", "Oracle-pregled", Tool, false},
    {"mmGenerateProc", "mmCompare", "Generate Replace procedure", "generiraj Replace proceduro", Tool, false},
    {"mmInstalationsformoreusers", "mmCompare", "Instalations for more users", "Več uporabnikov-hosting", Single, true},
    {"mmLock", "mmLockAudit", "Lock", "Zaklepanje", Single, false},
    {"mmAudit", "mmLockAudit", "Auditing", "Auditing", Single, false},
    {"mmKocka", "mmLockAudit", "Cube", "Kocka", Tool, false},
    {"mmZovarod", "mmLockAudit", "Monitor", "Monitor", Tool, false},
    {"mmTableLength", "mmLockAudit", "Table's length", "Dolžine tabel", Tool, false},
    {"mmAnalyzeTable", "mmLockAudit", "Analyze", "Analiza", Tool, true},
    {"mmAbout", nullptr, "About", "Pomoč", Tool, false},
    {"mmExit", nullptr, "E&xit", "&Konec", Builtin, false},
};

// Toolbar buttons: name, caption, Slovene hint, the item they open, chooser prefix, icon.
struct ButtonDef {
    const char *name, *caption, *slo, *item, *prefix;
    QStyle::StandardPixmap icon;
    bool separatorBefore;
};
const ButtonDef kButtons[] = {
    {"tbConnect", "Conn", "Prijava", nullptr, nullptr, QStyle::SP_DriveNetIcon, false},
    {"tbWorkSheet", "WorkSheet", "Poizvedbe", "mmNormal", "WorkSheet", QStyle::SP_FileDialogDetailedView, true},
    {"tbMasterDetail", "M-D", "Poizvedbe-Oče/otrok", "mmMasterDetail", "fmMasterDetail", QStyle::SP_FileDialogListView, false},
    {"tbWSPart", "Script", "Poizvedbe-skripta", "mmScript", "fmSQLPart", QStyle::SP_FileIcon, false},
    {"tbEditPL", "Edit", "Urejevalnik PL/SQL skript", "mmEditPL", "fmEdit", QStyle::SP_FileDialogContentsView, false},
    {"tbOpenProject", "Project", "Verzije", "mmVersionCheck", nullptr, QStyle::SP_DirIcon, true},
    {"tbExecScript", "Exec", "Izvajanje Skript", "mmExecScript", "fmScript", QStyle::SP_MediaPlay, false},
    {"tbErrors", "Errors", "Pregled napak", "mmStatus", "fmErrors", QStyle::SP_MessageBoxWarning, false},
    {"tbStructures", "Tables", "Strukture tabel,podatki,odvisnosti,indeksi", "mmTabStru", "fmTableStru", QStyle::SP_FileDialogInfoView, true},
    {"tbPLBlocks", "PL/SQL", "Strukture PL/SQL blokov", "mmPLSQLStru", "fmplSQLStru", QStyle::SP_DirOpenIcon, false},
    {"tbMin", "Min", "Zmanjševanje glavne forme", nullptr, nullptr, QStyle::SP_TitleBarShadeButton, true},
    {"tbOkna", "Windows", "Prikaz odprtih oken", nullptr, nullptr, QStyle::SP_TitleBarMaxButton, false},
    {"ToolButton4", "Setup", "Nastavitve", "ToolButton4", nullptr, QStyle::SP_FileDialogDetailedView, false},
    {"tbExit", "Exit", "Izhod iz programa", nullptr, nullptr, QStyle::SP_DialogCloseButton, true},
};

const char *const kFollowConnection[] = {"tbWorkSheet", "tbWSPart", "tbOpenProject", "tbEditPL", "tbExecScript",
                                         "tbErrors", "tbStructures", "tbPLBlocks", "mmWorkSheet", "mmProject",
                                         "mmEditPL", "mmExecScript", "mmCompare", "mmStructures", "mmStatus"};

} // namespace

TfmMain::TfmMain(const QStringList &args, QWidget *parent)
    : QMainWindow(parent)
{
    fmMain = this;
    setObjectName(QStringLiteral("fmMain"));
    osOracle = new db::TOracleSession;
    osOracle->ThreadSafe = true;
    tiCloseForm = new QTimer(this);
    tiCloseForm->setInterval(1000);
    connect(tiCloseForm, &QTimer::timeout, this, safeSlot(this, &TfmMain::tiCloseFormTimer));
    connect(qApp, &QCoreApplication::aboutToQuit, this, safeSlot(this, &TfmMain::takeLargeRBOffline));
    // Tool windows are placed as they first show, wherever they are opened from.
    qApp->installEventFilter(this);
    buildUi();
    FormCreate(args);
}

TfmMain::~TfmMain()
{
    try {
        if (osOracle->Connected())
            osOracle->LogOff();
    } catch (const db::EOracleError &) {
        // The program is closing: a broken logoff leaves nothing to tidy up.
    }
    delete osOracle;
    if (fmMain == this)
        fmMain = nullptr;
}

QAction *TfmMain::addItem(QMenu *menu, const QString &name, const QString &text)
{
    QAction *a = menu ? menu->addAction(text) : menuBar()->addAction(text);
    a->setObjectName(name);
    m_actions.insert(name, a);
    return a;
}

void TfmMain::buildUi()
{
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    for (const MenuDef &m : kMenus) {
        if (!m.eng)
            continue;
        QMenu *menu = menuBar()->addMenu(L(m.eng));
        menu->setObjectName(L(m.name));
        m_menus.insert(L(m.name), menu);
    }
    // Menu-bar order: plain actions go between the menus as laid out.
    QList<QAction *> barOrder;
    for (const MenuDef &m : kMenus) {
        if (m.eng) {
            barOrder << m_menus.value(L(m.name))->menuAction();
            continue;
        }
        for (const ItemDef &it : kItems)
            if (qstrcmp(it.name, m.name) == 0) {
                auto *a = new QAction(L(it.eng), this);
                a->setObjectName(L(it.name));
                m_actions.insert(L(it.name), a);
                barOrder << a;
            }
    }
    for (QAction *a : menuBar()->actions())
        menuBar()->removeAction(a);
    menuBar()->addActions(barOrder);
    for (const ItemDef &it : kItems) {
        if (!it.menu)
            continue;
        QMenu *menu = m_menus.value(L(it.menu));
        if (qstrcmp(it.name, "mmInstalationsformoreusers") == 0) {
            QAction *sep = menu->addSeparator();
            sep->setObjectName(QStringLiteral("mmMoreInstalationsCrtica"));
            m_actions.insert(sep->objectName(), sep);
        }
        if (qstrcmp(it.name, "mmRestrictedEnable") == 0 || qstrcmp(it.name, "mmCompare2") == 0)
            menu->addSeparator();
        addItem(menu, L(it.name), L(it.eng));
    }
    for (const ItemDef &it : kItems) {
        QAction *a = m_actions.value(L(it.name));
        const QString name = L(it.name);
        if (it.kind == Builtin)
            continue;
        connect(a, &QAction::triggered, this, safeSlot([this, name] { openTool(name); }));
    }
    action(QStringLiteral("mmActivateLargeRB"))->setCheckable(true);
    action(QStringLiteral("mmSQLUtil"))->setEnabled(false);
    connect(action(QStringLiteral("mmConnect")), &QAction::triggered, this, safeSlot(this, &TfmMain::mmConnectClick));
    connect(action(QStringLiteral("mmDisconnect")), &QAction::triggered, this, safeSlot(this, &TfmMain::mmDisconnectClick));
    // The item toggles its check when triggered; only a switch that worked may change it.
    connect(action(QStringLiteral("mmActivateLargeRB")), &QAction::triggered, this, safeSlot([this](bool checked) {
        action(QStringLiteral("mmActivateLargeRB"))->setChecked(!checked);
        mmActivateLargeRBClick();
    }));
    connect(action(QStringLiteral("mmRestrictedEnable")), &QAction::triggered, this, safeSlot(this, &TfmMain::mmRestrictedEnableClick));
    connect(action(QStringLiteral("mmRestrictedDisable")), &QAction::triggered, this, safeSlot(this, &TfmMain::mmRestrictedDisableClick));
    connect(action(QStringLiteral("mmShowSession")), &QAction::triggered, this, safeSlot(this, &TfmMain::mmShowSessionClick));
    connect(action(QStringLiteral("mmExit")), &QAction::triggered, this, safeSlot(this, &TfmMain::tbExitClick));

    tbMain = addToolBar(QStringLiteral("tbMain"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbMain->setIconSize(QSize(24, 24));
    for (const ButtonDef &b : kButtons) {
        if (b.separatorBefore)
            m_actions.insert(L(b.name) + QStringLiteral("_sep"), tbMain->addSeparator());
        QAction *a = tbMain->addAction(style()->standardIcon(b.icon), L(b.caption));
        a->setObjectName(L(b.name));
        m_actions.insert(L(b.name), a);
        const QString item = b.item ? L(b.item) : QString();
        const QString prefix = b.prefix ? L(b.prefix) : QString();
        if (!item.isEmpty()) {
            connect(a, &QAction::triggered, this, safeSlot([this, item, prefix, a] {
                if (prefix.isEmpty())
                    openTool(item);
                else
                    toolbarOpener(item, prefix, tbMain->widgetForAction(a));
            }));
        }
    }
    QAction *conn = action(QStringLiteral("tbConnect"));
    conn->setCheckable(true);
    connect(conn, &QAction::triggered, this, safeSlot(this, &TfmMain::tbConnectClick));
    connect(action(QStringLiteral("tbMin")), &QAction::triggered, this, safeSlot(this, &TfmMain::tbMinClick));
    connect(action(QStringLiteral("tbOkna")), &QAction::triggered, this, safeSlot(this, &TfmMain::tbOknaClick));
    connect(action(QStringLiteral("tbExit")), &QAction::triggered, this, safeSlot(this, &TfmMain::tbExitClick));

    // The picture panel, hidden when the window is shrunk to its toolbar.
    paMain = new QWidget(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    paMain->setStyleSheet(QStringLiteral(
        "#paMain { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f3b5c, stop:1 #3d6e99); }"
        "QLabel { color: #eef3f8; background: transparent; }"));
    auto *title = new QLabel(QStringLiteral("vesk_sql"), paMain);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() * 3);
    tf.setBold(true);
    title->setFont(tf);
    auto *sub = new QLabel(QStringLiteral("Oracle workbench"), paMain);
    QFont sf = sub->font();
    sf.setPointSize(sf.pointSize() + 3);
    sub->setFont(sf);
    laInfo = new QLabel(paMain);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    auto *lay = new QVBoxLayout(paMain);
    lay->setContentsMargins(32, 24, 32, 24);
    lay->addStretch();
    lay->addWidget(title);
    lay->addWidget(sub);
    lay->addSpacing(16);
    lay->addWidget(laInfo);
    lay->addStretch();
    setCentralWidget(paMain);
    statusBar()->setSizeGripEnabled(false);
    // The bar carries start-up notices only: an empty one is not shown.
    statusBar()->hide();
    connect(statusBar(), &QStatusBar::messageChanged, statusBar(),
            safeSlot([bar = statusBar()](const QString &m) { bar->setVisible(!m.isEmpty()); }));

    popMain = new QMenu(this);
    popMain->setObjectName(QStringLiteral("popMain"));
    popMain->addAction(QStringLiteral("ORACLE:"))->setObjectName(QStringLiteral("miGlava"));
    popMain->addSeparator();
    miVersion = popMain->addAction(QString());
    miVersion->setObjectName(QStringLiteral("miVersion"));
    miServer = popMain->addAction(QString());
    miServer->setObjectName(QStringLiteral("miServer"));
    miUser = popMain->addAction(QString());
    miUser->setObjectName(QStringLiteral("miUser"));
    pmOkna = new QMenu(this);
    pmOkna->setObjectName(QStringLiteral("pmOkna"));

    resize(980, 420);
    omogociOrodja(false);
    updateItemVisibility();
}

void TfmMain::FormCreate(const QStringList &args)
{
    visinaCela = height();
    visinaSlika = height() - menuBar()->sizeHint().height() - tbMain->sizeHint().height()
        - statusBar()->sizeHint().height();
    currLargeRB = QStringLiteral("0");
    prvicNaFormi = true;

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    ProfileFile ini(TKript::iniFileName());
    readSettings(*this, ini, withTrailingSlash(appDir()), screen.width(), screen.height(), width(),
                 [](const QString &i, const QString &u) { return TKript::vzemiGeslo(i, u); });

    takeCommandLine(*this, args);
    const CommandLines cl = buildCommandLines(*this);
    meVhodParam = cl.lines;
    if (!cl.missingFile.isEmpty()) {
        missingCommandFiles << cl.missingFile;
        statusBar()->showMessage(QStringLiteral("Command file not found: ") + cl.missingFile);
        qWarning("vesk_sql: command file not found: %s", qPrintable(cl.missingFile));
    }
    PrescanServices svc;
    svc.storedPassword = [](const QString &i, const QString &u) { return TKript::vzemiGeslo(i, u); };
    svc.readLoginData = [this](MainState &) { ReadLoginData(); };
    prescanCommandLines(*this, cl, svc);

    if (currCommentsFile.isEmpty())
        currCommentsFile = withTrailingSlash(appDir());

    if (runParamType.toUpper().startsWith(QLatin1String("@MU_"))) {
        QFile f(findExisting(QStringLiteral("vecInstalacij")));
        currMoreInstall = f.open(QIODevice::ReadOnly);
        if (currMoreInstall)
            meVhod = fromAnsi(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    }
    nastaviJezik();
    setWindowTitle(nizMain);
    mainString = windowTitle();
    updateItemVisibility();
    updatePicture();
    if (currMinimizedMain == QLatin1String("D"))
        skrciGlavnoFormo(true);
}

void TfmMain::nastaviJezik()
{
    setMessageTexts(*this);
    const bool slo = isSlovene(currLanguage);
    for (const MenuDef &m : kMenus)
        if (m.eng)
            m_menus.value(L(m.name))->setTitle(L(slo ? m.slo : m.eng));
    for (const ItemDef &it : kItems)
        m_actions.value(L(it.name))->setText(L(slo ? it.slo : it.eng));
    for (const ButtonDef &b : kButtons)
        m_actions.value(L(b.name))->setToolTip(slo ? L(b.slo) : L(b.caption));
    p_verzijaPLSQL = TIFileInfo(QCoreApplication::applicationFilePath()).captionText();
}

void TfmMain::setOpener(const QString &item, ToolOpener opener)
{
    m_openers.insert(item, std::move(opener));
    updateItemVisibility();
}

void TfmMain::setBatchInterpreter(std::unique_ptr<TBatchInterpreter> interpreter)
{
    m_batch = std::move(interpreter);
}

void TfmMain::updateItemVisibility()
{
    const bool slo = isSlovene(currLanguage);
    for (const ItemDef &it : kItems) {
        const QString name = L(it.name);
        bool visible = it.kind == Builtin || m_openers.contains(name);
        if (it.hiddenAsLaidOut && name != QLatin1String("mmInstalationsformoreusers"))
            visible = false;
        if (name == QLatin1String("mmRefreshTables") && slo)
            visible = false;
        if (name == QLatin1String("mmKocka") && currCubeCompany.isEmpty())
            visible = false;
        if (name == QLatin1String("mmInstalationsformoreusers") && !m_multiUser)
            visible = false;
        if (name == QLatin1String("mmSistemskiParametri") && !property("sistemskiParametri").toBool())
            visible = false;
        m_actions.value(name)->setVisible(visible);
    }
    for (const ButtonDef &b : kButtons)
        if (b.item)
            m_actions.value(L(b.name))->setVisible(m_openers.contains(L(b.item)));
    // A separator shows only between groups that both have a visible button.
    QAction *pendingSeparator = nullptr;
    bool anyBefore = false;
    for (const ButtonDef &b : kButtons) {
        if (b.separatorBefore) {
            pendingSeparator = m_actions.value(L(b.name) + QStringLiteral("_sep"));
            pendingSeparator->setVisible(false);
        }
        if (!m_actions.value(L(b.name))->isVisible())
            continue;
        if (pendingSeparator)
            pendingSeparator->setVisible(anyBefore);
        pendingSeparator = nullptr;
        anyBefore = true;
    }
    for (QMenu *m : std::as_const(m_menus)) {
        bool any = false;
        for (QAction *a : m->actions())
            any = any || (!a->isSeparator() && a->isVisible());
        m->menuAction()->setVisible(any);
    }
}

void TfmMain::updatePicture()
{
    if (!laInfo)
        return;
    QString text;
    if (osOracle->Connected())
        text = connUser + QLatin1Char('@') + connServer + QStringLiteral("   Oracle ") + ORACLEVersionAll;
    else
        text = isSlovene(currLanguage) ? QStringLiteral("Ni prijave") : QStringLiteral("Not connected");
    laInfo->setText(text);
}

void TfmMain::omogociOrodja(bool enabled)
{
    for (const char *n : kFollowConnection) {
        const QString name = L(n);
        if (QMenu *m = m_menus.value(name))
            m->menuAction()->setEnabled(enabled);
        else if (QAction *a = m_actions.value(name))
            a->setEnabled(enabled);
    }
}

// --- events ---

void TfmMain::fitCaption()
{
    // The caption carries the login and the Oracle version: wide enough to show it whole.
    const int need = fontMetrics().horizontalAdvance(windowTitle()) + 160;
    const int room = screen() ? screen()->availableGeometry().width() : need;
    if (width() < need)
        resize(std::min(need, room), height());
}

bool TfmMain::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Show && o != this && o->isWidgetType()) {
        auto *w = static_cast<QWidget *>(o);
        // Tool windows only: dialogs and message boxes centre themselves, and a
        // window that chose its own place (or was placed once) keeps it.
        if (w->isWindow() && w->windowType() == Qt::Window && !w->inherits("QDialog") &&
            !w->testAttribute(Qt::WA_Moved) && !w->property("vesk_placed").toBool()) {
            w->setProperty("vesk_placed", true);
            QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
            if (s)
                w->setGeometry(cascadedToolWindow(s->availableGeometry(), frameGeometry(), w->size(), m_placed++));
        }
    }
    return QMainWindow::eventFilter(o, e);
}

bool TfmMain::event(QEvent *e)
{
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !m_activatePending && !m_inActivate
        && !m_terminating) {
        m_activatePending = true;
        QTimer::singleShot(0, this, [this] {
            m_activatePending = false;
            runHandler([this] { FormActivate(); });
        });
    }
    return QMainWindow::event(e);
}

void TfmMain::FormActivate()
{
    // A modal window opened from here activates the main window again; that
    // nested activation must not run the login or the batch a second time.
    if (m_inActivate || m_terminating)
        return;
    m_inActivate = true;
    const auto done = qScopeGuard([this] { m_inActivate = false; });
    if (!osOracle->Connected())
        tbConnectClick();
    if (m_terminating)
        return;
    if (aliJeVecInstacijNaTrenutniInstanci(connServer)) {
        try {
            db::TOracleQuery q(osOracle);
            q.SQL = QStringLiteral("select * from VESK_UTIL.VESK_INSTALATIONS");
            q.Execute();
            m_multiUser = true;
        } catch (const db::EOracleError &) {
            // No register readable: the instance is used as a single installation.
            m_multiUser = false;
        }
        action(QStringLiteral("mmMoreInstalationsCrtica"))->setVisible(m_multiUser);
    }
    setWindowTitle(mainCaption(*this, m_multiUser));
    fitCaption();
    if (!runParamType.isEmpty() && prvicNaFormi && osOracle->Connected()) {
        // Cleared before the run: windows the batch opens reactivate the main window.
        prvicNaFormi = false;
        if (m_batch) {
            if (currMoreInstall) {
                m_batch->IzvediVecUserjev(*this, meVhodParam);
            } else {
                currUserIndex = -1;
                m_batch->IzvediCeloSkripto(*this, meVhodParam);
            }
        }
    }
    prvicNaFormi = false;
    QFile macros(resolvePath(currMacroFile));
    currMacros = macros.open(QIODevice::ReadOnly) ? fromAnsi(macros.readAll()) : QString();
    declRunParam = false;
    najdiglavnegaUserja();
    updateItemVisibility();
    updatePicture();
}

void TfmMain::closeEvent(QCloseEvent *e)
{
    // FormCloseQuery
    if (bClearLoginData)
        ClearLoginData();
    // FormClose
    takeLargeRBOffline();
    e->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TfmMain::takeLargeRBOffline()
{
    if (currLargeRB != QLatin1String("D"))
        return;
    currLargeRB = QStringLiteral("N");
    action(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
    preklopiLargeRB();
}

void TfmMain::contextMenuEvent(QContextMenuEvent *e)
{
    popMain->popup(e->globalPos());
}

void TfmMain::tiCloseFormTimer()
{
    tiCloseForm->stop();
    close();
}

void TfmMain::koncajProgram()
{
    m_terminating = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

// --- login flow ---

void TfmMain::tbConnectClick()
{
    const QString keptPassword = connPassword;
    action(QStringLiteral("tbConnect"))->setChecked(true);
    auto runDialog = [this] {
        TfmConnect dlg(this);
        dlg.doaOracle = osOracle;
        dlg.connForm = this;
        dlg.cbConnect->setEnabled(!pAutoG);
        dlg.FSaveLoginData = bHaveToSaveLoginData;
        if (pAutoG)
            dlg.tiAuto->start();
        dlg.exec();
    };
    runDialog();
    bHaveToSaveLoginData = false;
    pAutoG = false;
    if (m_terminating)
        return;

    try {
        db::TOracleQuery q(osOracle);
        q.SQL = QStringLiteral("select * from all_tables");
        q.Execute();
        q.Close();
    } catch (const db::EOracleError &) {
        sporociloNapaka(nizMissingRights);
        koncajProgram();
        return;
    }
    if (osOracle->Connected())
        p_hostAudit = najdiAuditHost(*osOracle, *this);
    if (p_ScriptAudit) {
        if (p_hostAudit == QLatin1String("N")) {
            koncajProgram();
            return;
        }
        if (p_hostAudit == QLatin1String("Z")) {
            connPassword = (!keptPassword.isEmpty() && connUser == p_hostAuditUpor) ? keptPassword
                                                                                  : QStringLiteral("PERGOLASE83");
            connUser = p_hostAuditUpor;
            connServer = p_hostAuditHost;
        }
        pAutoG = true;
        runDialog();
        if (m_terminating)
            return;
    }
    setToolTip(QString());
    const bool connected = osOracle->Connected();
    omogociOrodja(connected);
    if (connected) {
        action(QStringLiteral("tbConnect"))->setChecked(false);
        getOracleVersion(*osOracle, ORACLEVersionDod, ORACLEVersion);
        NastaviUserIPL();
        miVersion->setText(QStringLiteral("Version : ") + ORACLEVersionAll + QLatin1Char('(') + ORACLEVersionDod
                           + QLatin1Char(')'));
        miServer->setText(QStringLiteral("Server  : ") + connServer.toUpper());
        miUser->setText(QStringLiteral("User    : ") + connUser.toUpper());
        setProperty("sistemskiParametri", obstajaTabela(QStringLiteral("VESK_UTIL"), QStringLiteral("SISTEMSKI_PARAMETRI")));
    }
    preberiObjekte(*osOracle, *this);
    updateItemVisibility();
    updatePicture();
}

void TfmMain::mmConnectClick()
{
    connPassword.clear();
    tbConnectClick();
    najdiglavnegaUserja();
}

void TfmMain::mmDisconnectClick()
{
    try {
        osOracle->LogOff();
    } catch (const db::EOracleError &e) {
        sporociloNapaka(e.Message());
    }
    omogociOrodja(false);
    updatePicture();
    emit mainSessionLoggedOff();
}

void TfmMain::NastaviUserIPL()
{
    if (!osOracle->Connected())
        return;
    changeDateFormat(*osOracle, currentDateFormat);
    nastaviLogParam(*osOracle, *this);
}

void TfmMain::ReadLoginData()
{
    try {
        const LoginData d = vesk::ReadLoginData();
        if (!d.user.isEmpty() && !d.password.isEmpty() && !d.alias.isEmpty()) {
            connUser = d.user;
            connPassword = d.password;
            connServer = d.alias;
        }
    } catch (const std::exception &e) {
        sporociloNapaka(db::errorText(e));
    }
}

void TfmMain::SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias)
{
    try {
        vesk::SaveLoginData(AUser, APassword, AAlias);
    } catch (const std::exception &e) {
        sporociloNapaka(db::errorText(e));
    }
}

void TfmMain::ClearLoginData()
{
    try {
        vesk::ClearLoginData();
    } catch (const std::exception &e) {
        sporociloNapaka(db::errorText(e));
    }
}

// --- services ---

void TfmMain::FileDirName(const QString &path, QString &fileName, QString &dirName)
{
    vesk::FileDirName(path, fileName, dirName);
}

bool TfmMain::sporocilo(const QString &text)
{
    return ShowMsgBox(text, mtConfirmation, msgButtons({mbYes, mbNo}), 0, currLanguage) == mrYes;
}

void TfmMain::sporociloInfo(const QString &text)
{
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, currLanguage);
}

void TfmMain::sporociloNapaka(const QString &text)
{
    ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, currLanguage);
}

QString TfmMain::zamenjave(const QString &text, const QString &kind) const
{
    return vesk::zamenjave(*this, text, kind);
}

QString TfmMain::getClipboard() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    return cb ? clipboardForTemplate(cb->text()) : QString();
}

QString TfmMain::prepareInsertTemplate(bool newLine, const QString &templ) const
{
    return vesk::prepareInsertTemplate(newLine, templ, getClipboard(), p_newLine);
}

QString TfmMain::pretvoriDescriptor() const
{
    return vesk::pretvoriDescriptor(currDescriptor);
}

void TfmMain::userVhodniParametri()
{
    meVhod = organisationHeader(GetParam107(QStringLiteral("aiOrganization")), GetParam107(QStringLiteral("aiAddress")),
                                GetParam107(QStringLiteral("aiCity")), GetParam107(QStringLiteral("aiPhone")));
}

void TfmMain::preberiMacroTipke(QWidget *editor, QMenu *popup, const std::function<void(int)> &onMacro)
{
    parseMacros(*this);
    for (int i = 0; i < nrMacros; ++i) {
        QAction *a = popup->addAction(mcMacroHeader.value(i));
        a->setObjectName(QStringLiteral("Macro%1").arg(i + 1));
        a->setParent(editor ? static_cast<QObject *>(editor) : popup);
        const int n = i + 1;
        connect(a, &QAction::triggered, editor ? static_cast<QObject *>(editor) : popup, safeSlot([onMacro, n] { onMacro(n); }));
    }
}

bool TfmMain::SessionInTransaction()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("WorkSheet")))
            if (auto *t = dynamic_cast<TTransactionWindow *>(w))
                if (t->jeVTransakciji(osOracle->LogonDatabase))
                    return true;
    return false;
}

bool TfmMain::aliJeVecInstacijNaTrenutniInstanci(const QString &instance) const
{
    QFile f(findExisting(QStringLiteral("vecInstalacij")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return vecInstalacij(fromAnsi(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')),
                         instance);
}

void TfmMain::getOracleVersion(db::TOracleSession &session, QString &minor, QString &major)
{
    vesk::getOracleVersion(*osOracle, session, *this, minor, major);
}

bool TfmMain::changeDateFormat(db::TOracleSession &session, const QString &format)
{
    const bool wasInTransaction = osOracle->Connected() && osOracle->InTransaction();
    bool ok = true;
    try {
        db::TOracleQuery q(&session);
        q.SQL = QStringLiteral("alter session set nls_date_format=\"") + format + QLatin1Char('"');
        q.Execute();
        ShortDateFormat = format;
    } catch (const db::EOracleError &) {
        sporociloNapaka(QStringLiteral("Wrong DATE FORMAT"));
        ok = false;
    }
    try {
        if (!wasInTransaction && osOracle->Connected() && osOracle->InTransaction())
            osOracle->Rollback();
    } catch (const db::EOracleError &) {
        // The format is set or reported above; a failed rollback changes neither.
    }
    return ok;
}

bool TfmMain::execDyn(const QString &sql)
{
    try {
        db::TOracleQuery quDyn(osOracle);
        quDyn.SQL = sql;
        quDyn.Execute();
        return true;
    } catch (const db::EOracleError &e) {
        sporociloNapaka(e.Message());
        return false;
    }
}

void TfmMain::BeriParameter(const QString &key, QString &value, QString &description)
{
    vesk::BeriParameter(*osOracle, key, value, description);
}

QString TfmMain::GetParam107(const QString &name)
{
    return vesk::GetParam107(*osOracle, name);
}

QString TfmMain::NajdiLastnika(const QString &name) const
{
    return vesk::NajdiLastnika(*this, name);
}

QString TfmMain::NajdiLastnikPred(const QString &text, bool delimiter, int &pos) const
{
    return vesk::NajdiLastnikPred(*this, text, delimiter, pos);
}

void TfmMain::najdiglavnegaUserja()
{
    vesk::najdiglavnegaUserja(*osOracle, *this);
}

QString TfmMain::postaviLiveQuery(QObject *, const QString &sql)
{
    QString error;
    const QString out = vesk::postaviLiveQuery(sql, &error);
    if (!error.isEmpty())
        sporociloInfo(error);
    return out;
}

bool TfmMain::obstajaTabela(const QString &owner, const QString &table)
{
    return vesk::obstajaTabela(*osOracle, owner, table);
}

// --- openers, chooser ---

void TfmMain::openTool(const QString &item)
{
    const auto it = m_openers.constFind(item);
    if (it == m_openers.constEnd())
        return;
    if (item == QLatin1String("mmTableLength") || item == QLatin1String("mmZovarod")) {
        const bool length = item == QLatin1String("mmTableLength");
        int count = 0;
        try {
            db::TOracleQuery q(osOracle);
            q.SQL = length ? QStringLiteral("select count(*) stev from all_tables where owner='VESK_UTIL' and  table_name like 'VESK_DT_%' ")
                           : QStringLiteral("select count(*) stev from all_tables where owner='VESK_UTIL' and  table_name like 'VMON_%' ");
            q.Execute();
            count = q.Eof() ? 0 : int(q.FieldAsInteger(0));
        } catch (const db::EOracleError &e) {
            sporociloNapaka(e.Message());
            return;
        }
        if (length ? count != 3 : count <= 1) {
            sporociloInfo(length ? QStringLiteral("INIT NEEDED") : QStringLiteral("Potrebna je nastavitev"));
            return;
        }
    }
    bool single = false;
    for (const ItemDef &d : kItems)
        if (item == L(d.name))
            single = d.kind == Single;
    if (single) {
        if (QWidget *w = m_single.value(item)) {
            w->show();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    int number = 0;
    if (item == QLatin1String("mmNormal"))
        number = ++workSheetStevec;
    QWidget *w = (*it)(*this);
    if (!w)
        return;
    if (number)
        w->setObjectName(QStringLiteral("WorkSheet_%1").arg(number));
    if (single)
        m_single.insert(item, w);
    if (!w->isVisible())
        w->show();
}

void TfmMain::toolbarOpener(const QString &item, const QString &prefix, QWidget *button)
{
    lastPMFunction = item;
    if (izberiOkno(prefix, button ? button->x() : 0))
        openTool(item);
}

void TfmMain::fillChooser(const std::function<bool(const QWidget *)> &accept)
{
    QCoreApplication::processEvents();
    pmOkna->clear();
    aTrenOkna.clear();
    trenOkna = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || qobject_cast<QMenu *>(w) || !accept(w))
            continue;
        if (trenOkna >= 100)   // the chooser lists at most 100 windows
            break;
        QAction *a = pmOkna->addAction(w->windowTitle());
        a->setObjectName(w->objectName());
        const int index = trenOkna;
        connect(a, &QAction::triggered, this, safeSlot([this, index] { aktivirajOkno(index); }));
        aTrenOkna << w;
        ++trenOkna;
    }
}

bool TfmMain::izberiOkno(const QString &prefix, int x)
{
    fillChooser([&](const QWidget *w) { return w->objectName().startsWith(prefix); });
    if (trenOkna == 0)
        return true;
    QAction *nov = pmOkna->addAction(QStringLiteral("New"));
    nov->setObjectName(QStringLiteral("New"));
    connect(nov, &QAction::triggered, this, safeSlot(this, &TfmMain::novoOkno));
    pmOkna->popup(mapToGlobal(QPoint(x, 50)));
    return false;
}

void TfmMain::aktivirajOkno(int index)
{
    QWidget *w = aTrenOkna.value(index);
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
    w->setFocus();
}

void TfmMain::novoOkno()
{
    openTool(lastPMFunction);
}

void TfmMain::tbOknaClick()
{
    fillChooser([](const QWidget *w) { return w->objectName() != QLatin1String("fmMain"); });
    if (trenOkna > 0)
        pmOkna->popup(mapToGlobal(QPoint(400, 50)));
}

void TfmMain::tbMinClick()
{
    skrciGlavnoFormo(false);
}

void TfmMain::tbExitClick()
{
    close();
}

void TfmMain::skrciGlavnoFormo(bool force)
{
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    if (force || paMain->isVisible()) {
        paMain->hide();
        setMinimumHeight(0);
        resize(width(), visinaCela - visinaSlika + 1);
        move(currMinLeft, currMinTop);
    } else {
        paMain->show();
        resize(width(), visinaCela);
        if (y() + height() > screen.bottom())
            move(x(), screen.height() - height() - 30);
    }
}

// --- large rollback segment, restricted session ---

bool TfmMain::preklopiLargeRB()
{
    QAction *item = action(QStringLiteral("mmActivateLargeRB"));
    const QString mode = item->isChecked() ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    if (smeLargeRB(*osOracle).toUpper() != QLatin1String("D"))
        return false;
    try {
        activateLargeRB(*osOracle, currLargeRBName, mode);
    } catch (const db::EOracleError &) {
        sporociloNapaka(nizErrorRB + QLatin1Char(' ') + currLargeRBName + QLatin1Char(' ') + mode);
        return false;
    }
    item->setChecked(!item->isChecked());
    if (!declRunParam)
        sporociloInfo(currLargeRBName + QStringLiteral(" :") + mode);
    return true;
}

void TfmMain::mmActivateLargeRBClick()
{
    preklopiLargeRB();
}

void TfmMain::nastaviRestricted(const QString &mode)
{
    try {
        db::TOracleQuery q(osOracle);
        q.SQL = QStringLiteral("ALTER SYSTEM ") + mode + QStringLiteral(" RESTRICTED SESSION");
        q.Execute();
    } catch (const db::EOracleError &) {
        sporociloNapaka(napakaRestricted);
    }
}

void TfmMain::mmRestrictedEnableClick()
{
    if (sporocilo(QStringLiteral("Si prepričan, da želiš preprečiti prijave na bazo?")))
        nastaviRestricted(QStringLiteral("ENABLE"));
}

void TfmMain::mmRestrictedDisableClick()
{
    if (sporocilo(QStringLiteral("Si prepričan, da želiš omogočiti vsem uporabnikom prijavo na bazo?")))
        nastaviRestricted(QStringLiteral("DISABLE"));
}

QString TfmMain::neomejeneSeje(const QString &kind)
{
    QString text;
    try {
        text = neomejeneSejeText(*osOracle);
    } catch (const db::EOracleError &e) {
        sporociloNapaka(e.Message());
        return {};
    }
    if (kind == QLatin1String("K"))
        return text;
    sporociloInfo(text);
    return text;
}

void TfmMain::mmShowSessionClick()
{
    neomejeneSeje(QStringLiteral("P"));
}

} // namespace vesk
