/*
 * Builds the About window: a title row with the Exit button above three tabs of read-only help
 * trees. The texts are written out in the constructor and turned into tree items by the helper
 * tree. Nothing is loaded or stored, and the texts are not tied to the code they describe, so a
 * change to a command or table has to be entered here by hand.
 */
#include "shell/settings/fmAbout.h"
#include "shell/slotGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// A node and its children; texts as they stand.
struct Node {
    // Holds pointers and a list whose array lives only until the call that builds it ends. A Node
    // can be read inside tree but must not be kept; the items get their own copy of the text.
    const char *text;
    std::initializer_list<const char *> children;
};

// Makes a tree of two levels. Items are created with their parent, which owns them, so nothing is
// deleted by hand; a node without children becomes a single line.
QTreeWidget *tree(QWidget *owner, const char *name, std::initializer_list<Node> nodes)
{
    auto *t = new QTreeWidget(owner);
    t->setObjectName(QLatin1String(name));
    t->setHeaderHidden(true);
    for (const Node &n : nodes) {
        auto *top = new QTreeWidgetItem(t, {QString::fromUtf8(n.text)});
        for (const char *c : n.children)
            new QTreeWidgetItem(top, {QString::fromUtf8(c)});
    }
    // Has to follow the loop, because it opens the nodes that exist at the time of the call.
    t->expandAll();
    return t;
}

} // namespace

TfmAbout::TfmAbout(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmAbout"));
    // Closing deletes the object, so the window must be created with new, and a pointer to it, or
    // to one of its widgets, must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About PL-SQL Editor"));
    resize(720, 560);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imLogo"));
    logo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto *maker = new QLabel(QStringLiteral("KVT Talvore"), this);
    maker->setObjectName(QStringLiteral("laMaker"));
    QFont f = maker->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    maker->setFont(f);
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(logo);
    // The stretch of 1 gives the label the spare width and pushes Exit to the right edge.
    top->addWidget(maker, 1);
    top->addWidget(btExit);
    v->addLayout(top);
    connect(btExit, &QPushButton::clicked, this, safeSlot(this, &TfmAbout::btExitClick));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The trees start as children of the window; addTab below hands them over to the tab widget,
    // which then shows and owns them.
    TreeView1 = tree(this, "TreeView1", {
        {"Version 3", {"Local database on SQLite for work without an Oracle client",
                       "Settings, macros, comments, installation register and system parameters",
                       "Unattended runs answer their message boxes into a log file"}},
        {"Version 2", {"Batch runs per hosted installation", "Script store and executor",
                       "Structure comparison and validation"}},
        {"Version 1", {"SQL worksheet with history and explain plan", "PL/SQL editor", "Lock and audit consoles"}},
    });
    // Names of tables, settings and files stand here as plain text, read as UTF-8.
    twDesc = tree(this, "twDesc", {
        {"Utility tables (schema VESK_UTIL)",
         {"TALVORESYS - system values of the installation (OracleVersion, ...)",
          "VESK_EXS - statements of executed scripts", "VESK_INST - register of customer installations",
          "VESK_HIST - statement history of the worksheets", "SISTEMSKI_PARAMETRI - system parameters per partner"}},
        {"Procedures and functions", {"pckLogParam - log parameters of the session", "GetParam107 - application parameters"}},
        {"Rights", {"VESK_UTIL grants select, insert, update and delete on its tables to the users of the workbench"}},
        {"Installation script", {"server/oracle: the utility schema's tables, packages and grants"}},
        {"Files",
         {"Zovarod.ini - settings (sections PL/SQL, ZOVAROD, ALIAS) in the program's folder",
          "VESK_SQL.MCR - keyboard macros: #key then body lines, /title then body lines"}},
        {"Calling syntax", {"vesk_sql [user password-code database]", "vesk_sql @commandfile"}},
    });
    // One node for each way to start the program or command line, with its effect below it where
    // one is given. An empty list, as at OWNER, shows the syntax alone.
    twStart = tree(this, "twStart", {
        {"vesk_sql user password-code database", {"logs on by itself"}},
        {"vesk_sql KEYWORD [p1] [p2] [p3]", {"runs one command line"}},
        {"vesk_sql @file", {"runs the command lines of the file, one command per line"}},
        {"vesk_sql @MU_file", {"hosting: runs the command file once per installation of vecInstalacij"}},
        {"CONNECT user password [database]",
         {"the first one logs on at start-up; from the third line on a new logon, VESKAUDT checks the audit host"}},
        {"SAVELOGINDATA", {"taken at start-up: a following CONNECT without password saves its logon"}},
        {"USELOGINDATA", {"taken at start-up: a following CONNECT without password uses the saved logon"}},
        {"CLEARLOGINDATA", {"taken at start-up: the saved logon is cleared"}},
        {"LANGUAGE SLO|ANG", {"taken at start-up"}},
        {"OWNER owner", {}},
        {"LARGERB ON|OFF [segment]", {"ON until the end of the run"}},
        {"RESTRICTEDLOGIN ENABLE|DISABLE [STOP]", {"STOP asks to end the run while others are logged on"}},
        {"SCRIPT script folder", {}},
        {"GRANT owner user", {}},
        {"COMPARE structurefile dumpfile [resultfile]",
         {"compares the structure file with the current structure, written to the dump file"}},
        {"CHECK_TABLES [user|NULL] [tablefilter|NULL] [CASCADE]", {}},
        {"SISTEM [reportfile]", {}},
        {"IZVEDISQL sqlfile", {"the result beside it: QU + organisation + .txt"}},
        {"REFRESH refreshfile", {}},
        {"LASTVERSIONCHECK script1,script2,...", {"on failure c:\\prenos\\vesk_sql.err"}},
        {"IMPORT loaderparameters", {"runs the loader (CURR_LOADER) with them"}},
        {"VERSION file user [objects]", {"checks file.VER; a passed check renames it to file.COP"}},
        {"ERRORS [owner|AUDIT]", {"compiles the invalid objects up to three times"}},
        {"SHOWLOG kind", {}},
    });
    // Tabs appear in the order they are added, and the first one is open at the start.
    PageControl1->addTab(TreeView1, QStringLiteral("Version"));
    PageControl1->addTab(twDesc, QStringLiteral("Instalation Hints"));
    PageControl1->addTab(twStart, QStringLiteral("Start Parameters"));
    v->addWidget(PageControl1, 1);
    // Centres the window on the free area of its screen, using the size set by resize above. With
    // a free area of 1920 by 1080 at 0,0 the centres are 959,539 and 359,279, so the window moves
    // to 600,260. Without a screen it stays where the system puts it.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TfmAbout::btExitClick()
{
    // Qt puts the deletion off until control is back in the event loop, so the button whose click
    // led here still exists when this returns.
    close();
}

} // namespace vesk
