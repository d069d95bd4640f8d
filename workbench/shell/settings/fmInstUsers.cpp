/*
 * Shows and edits the rows of one Oracle table on the main window's session, with a grid on top
 * and the fields of the current row on tab pages below. The constructor sets up the dataset, then
 * buildUi binds the grid, edits and memos to it through one data source, and FormCreate opens the
 * query. A changed row is committed as soon as it is posted, a deletion from the navigator's click
 * handler. The same query serves first display and Refresh; they differ in the pattern bound to
 * its variable.
 */
#include "shell/settings/fmInstUsers.h"

#include "common/qtext.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

QString instFilterPattern(const QString &text)
{
    // "AB" gives "AB%", which finds descriptions starting with AB. An empty text gives "%", which
    // matches every row whose description is not null. A "%" or "_" typed by the user works as a
    // wildcard too.
    return text + QLatin1Char('%');
}

QString instOsTemplate()
{
    return QStringLiteral("OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n");
}

TfmInstUsers::TfmInstUsers(TfmMain &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmInstUsers"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Users Instalation Parameters"));
    resize(900, 640);
    quInstUsers = std::make_unique<db::TOracleDataSet>(main.osOracle);
    // The alias is needed because Oracle does not accept a bare * beside another selected column.
    // The rowid is selected as well, so each fetched row carries its own address in the table.
    quInstUsers->SQL = QStringLiteral("select xxx.*,xxx.rowid from vesk_util.vesk_inst xxx\nwhere inst_desc like :uporabnik");
    quInstUsers->DeclareVariable(QStringLiteral("uporabnik"), db::otString);
    quInstUsers->UpdatingTable = QStringLiteral("vesk_util.vesk_inst");
    quInstUsers->QueryAllRecords = false;
    quInstUsers->ReadBuffer = 1000;
    // Commit ends the transaction of the whole main session, not just of this row. The record is
    // read again afterwards, so the controls show what the table now holds.
    quInstUsers->AfterPost = [this](db::TOracleDataSet &ds) {
        m_main.osOracle->Commit();
        ds.RefreshRecord();
    };
    // The widgets must exist before FormCreate, since it writes captions into them and refreshes
    // the controls bound to the dataset.
    buildUi();
    FormCreate();
}

TfmInstUsers::~TfmInstUsers()
{
    // The model is a child of this widget and is deleted by the base class destructor, after the
    // member quInstUsers is gone. Detaching it first keeps it from holding a pointer to a
    // destroyed dataset.
    dsModel->setDataSet(nullptr);
}

void TfmInstUsers::buildUi()
{
    dsModel = new db::DataSetModel(this);
    dsModel->setDataSet(quInstUsers.get());
    dsInstUsers = new TDataSource(quInstUsers.get(), false, this);
    dsInstUsers->onError = [this](const QString &m) { m_main.sporociloNapaka(m); };

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    DBNavigator1 = new TDBNavigator(dsInstUsers,
                                    {TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                     TDBNavigator::nbLast, TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                     TDBNavigator::nbEdit, TDBNavigator::nbPost, TDBNavigator::nbCancel},
                                    this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // AfterPost covers inserts and edits but not deletions, so the commit for a deleted row is
    // made here. The other buttons need nothing extra.
    DBNavigator1->OnClick = [this](TDBNavigator::Button b) {
        if (b == TDBNavigator::nbDelete)
            dsInstUsers->guarded([this] { m_main.osOracle->Commit(); });
    };
    edUpor = new QLineEdit(this);
    edUpor->setObjectName(QStringLiteral("edUpor"));
    // LIKE compares case, and the description field below is typed in capitals too, so the filter
    // has to match that spelling.
    typeInCapitals(edUpor);
    btRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    bar->addWidget(DBNavigator1, 1);
    bar->addWidget(edUpor);
    bar->addWidget(btRefresh);
    v->addLayout(bar);
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmInstUsers::btRefreshClick));

    auto *split = new QSplitter(Qt::Vertical, this);
    dbgInstUsers = new TThemedDBGrid(split);
    dbgInstUsers->setObjectName(QStringLiteral("dbgInstUsers"));
    dsInstUsers->addGrid(dbgInstUsers, dsModel);
    // The grid is for choosing a row; its values are changed in the bound fields on the pages.
    dbgInstUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcInstalations = new QTabWidget(split);
    pcInstalations->setObjectName(QStringLiteral("pcInstalations"));
    split->addWidget(dbgInstUsers);
    split->addWidget(pcInstalations);
    v->addWidget(split, 1);

    tabParam = new QWidget(this);
    tabParam->setObjectName(QStringLiteral("tabParam"));
    auto *g = new QGridLayout(tabParam);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    dbeDesc = edit("dbeDesc");
    dbeVersion = edit("dbeVersion");
    dbeInstance = edit("dbeInstance");
    dbeCurrent = edit("dbeCurrent");
    dbeLast = edit("dbeLast");
    dbeDesc->setMaxLength(50);
    dbeInstance->setMaxLength(4);
    typeInCapitals(dbeDesc);
    typeInCapitals(dbeInstance);
    laDesc = new QLabel(this);
    laVersion = new QLabel(this);
    laInstance = new QLabel(this);
    laCurrent = new QLabel(this);
    laLast = new QLabel(this);
    const std::pair<QLabel *, QLineEdit *> rows[] = {
        {laDesc, dbeDesc}, {laVersion, dbeVersion}, {laInstance, dbeInstance}, {laCurrent, dbeCurrent}, {laLast, dbeLast}};
    int r = 0;
    for (const auto &[l, e] : rows) {
        g->addWidget(l, r, 0);
        g->addWidget(e, r++, 1);
    }
    auto memo = [this](const char *name) {
        auto *m = new QPlainTextEdit(this);
        m->setObjectName(QLatin1String(name));
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        return m;
    };
    dbmFiles = memo("dbmFiles");
    // The loop has left r at 5, the number of label rows, so the memo fills the third column
    // beside all of them.
    g->addWidget(dbmFiles, 0, 2, r, 1);
    g->setColumnStretch(2, 1);
    // The memo pointer is passed by reference, so one call both sets the member and returns the
    // page that holds it.
    auto page = [this, memo](const char *name, QPlainTextEdit *&m, const char *memoName) {
        auto *w = new QWidget(this);
        w->setObjectName(QLatin1String(name));
        m = memo(memoName);
        (new QVBoxLayout(w))->addWidget(m);
        return w;
    };
    tabInit = page("tabInit", dbmInit, "dbmInit");
    tabOraOS = page("tabOraOS", dbmOS, "dbmOS");
    tabSave = page("tabSave", dbmSave, "dbmSave");
    tabInstHints = page("tabInstHints", dbmHints, "dbmHints");
    // The captions stay empty until setLanguage sets them by index, 0 to 4. A page added or moved
    // here needs the same change there.
    for (QWidget *p : {tabParam, tabInit, tabOraOS, tabSave, tabInstHints})
        pcInstalations->addTab(p, QString());
    // Adding the first tab already changes the current page, so the signal is connected after the
    // pages are in and the handler does not run during construction.
    connect(pcInstalations, &QTabWidget::currentChanged, this, safeSlot(this, &TfmInstUsers::pcInstalationsChange));

    const std::pair<QLineEdit *, const char *> edits[] = {{dbeDesc, "INST_DESC"}, {dbeVersion, "INST_VERSION"},
                                                          {dbeInstance, "INST_INSTANCE"}, {dbeCurrent, "INST_CURRENT"},
                                                          {dbeLast, "INST_LAST"}};
    for (const auto &[e, field] : edits)
        dsInstUsers->addEdit(e, QLatin1String(field));
    const std::pair<QPlainTextEdit *, const char *> memos[] = {{dbmFiles, "INST_FILES"}, {dbmInit, "INST_INIT"},
                                                               {dbmOS, "INST_OS"}, {dbmSave, "INST_SAVE"},
                                                               {dbmHints, "INST_HINTS"}};
    for (const auto &[m, field] : memos)
        dsInstUsers->addMemo(m, QLatin1String(field));
}

void TfmInstUsers::setLanguage()
{
    const QString lang = m_main.currLanguage;
    const auto t = [&lang](const char *eng, const char *slo) { return langText(lang, eng, slo); };
    laDesc->setText(t("Instalation:", "Instalacija:"));
    laVersion->setText(t("Version:", "Verzija:"));
    laInstance->setText(t("Oracle Instance:", "Instanca:"));
    laCurrent->setText(t("Last Version:", "Zadnja verzija:"));
    laLast->setText(t("Last Instalation:", "Zadnja instalacija:"));
    // The doubled ampersand shows as a single one; a lone & would mark a shortcut letter.
    pcInstalations->setTabText(0, t("Parameters&&Files", "Parametri"));
    pcInstalations->setTabText(1, t("Oracle Init File", "Init.ora datoteka"));
    pcInstalations->setTabText(2, t("Operating System", "Operacijski sistem"));
    pcInstalations->setTabText(3, t("Archiving", "Arhiviranje"));
    pcInstalations->setTabText(4, t("Instalation Hints", "Instalacijski dodatki"));
}

void TfmInstUsers::FormCreate()
{
    setLanguage();
    dsInstUsers->guarded([this] {
        // The bare "%" makes the first display the same as a refresh with an empty filter.
        quInstUsers->SetVariable(QStringLiteral("uporabnik"), QStringLiteral("%"));
        quInstUsers->Open();
    });
    dsInstUsers->refresh();
    pcInstalations->setCurrentWidget(tabParam);
}

void TfmInstUsers::btRefreshClick()
{
    pcInstalations->setCurrentWidget(tabParam);
    // Requerying is refused while either check reports an open transaction. The first page has
    // been selected by then, so that happens even when the refresh is turned down.
    if (m_main.osOracle->InTransaction() || m_main.SessionInTransaction()) {
        m_main.sporociloInfo(QStringLiteral("Finish Transaction!"));
        return;
    }
    // The variable is bound between Close and Open because the new pattern takes effect when the
    // query is run again.
    dsInstUsers->guarded([this] {
        quInstUsers->Close();
        quInstUsers->SetVariable(QStringLiteral("uporabnik"), instFilterPattern(edUpor->text()));
        quInstUsers->Open();
    });
    dsInstUsers->refresh();
}

void TfmInstUsers::pcInstalationsChange()
{
    // The template concerns one page alone, and it needs an open dataset with a current row; a
    // negative RecNo means there is none.
    if (pcInstalations->currentWidget() != tabOraOS || !quInstUsers->Active() || quInstUsers->RecNo() < 0)
        return;
    // Only a row being edited or inserted takes the template; a row in browse state stays as it is.
    const auto state = quInstUsers->State();
    if (state != db::TOracleDataSet::dsEdit && state != db::TOracleDataSet::dsInsert)
        return;
    // Text already entered is kept, so switching back and forth between the pages does not
    // overwrite it.
    if (quInstUsers->FieldAsString(QStringLiteral("INST_OS")).isEmpty())
        dsInstUsers->guarded([this] { quInstUsers->SetField(QStringLiteral("INST_OS"), instOsTemplate()); });
}

} // namespace vesk
