#include "devtools/worksheet/fmMasterDetail.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/defaultButton.h"
#include "shell/queryBind.h"
#include "shell/services.h"
#include "shell/toolWidgets.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

// The first column of every row of a dictionary query with string binds.
QStringList names(db::TOracleSession &s, const QString &sql, const QList<std::pair<QString, QString>> &binds)
{
    db::TOracleQuery q(&s);
    q.SQL = sql;
    for (const auto &[name, value] : binds)
        bindString(q, name, value);
    q.Execute();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    return out;
}

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    bar->addWidget(b);
    return b;
}

} // namespace

TfmMasterDetail::TfmMasterDetail(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("fmMasterDetail"));
    setWindowTitle(QStringLiteral("Browse (Master-Detail)"));
    buildUi();
    // FormCreate
    setLanguage();
    spCommit->setEnabled(false);
    spRollback->setEnabled(false);
    try {
        cbUser->addItems(names(*fm.osOracle, QStringLiteral("select username from all_users order by username"), {}));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    urediNivo(1);
    pcGlavni->setCurrentWidget(TabNull);
    currMastCol = QStringLiteral("*");
    currWherePogoj.clear();
    aQuerry = {};
    if (!fm.CurrentMDQInitDir.isEmpty() && !fm.CurrentMDQLast.isEmpty())
        naloziDatoteko(resolvePath(withTrailingSlash(fm.CurrentMDQInitDir) + fm.CurrentMDQLast));
}

TfmMasterDetail::~TfmMasterDetail()
{
    for (db::DataSetModel *m : dsD)
        m->setDataSet(nullptr);
}

void TfmMasterDetail::buildUi()
{
    buildToolBar();

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    pcGlavni = new QStackedWidget(central);
    pcGlavni->setObjectName(QStringLiteral("pcGlavni"));

    buildGridPage();
    buildQueryPage();

    TabNull = new QWidget;
    TabNull->setObjectName(QStringLiteral("TabNull"));
    tabHelp = new QPlainTextEdit;
    tabHelp->setObjectName(QStringLiteral("tabHelp"));
    pcGlavni->addWidget(tabGrid);
    pcGlavni->addWidget(tabMakeQuery);
    pcGlavni->addWidget(TabNull);
    pcGlavni->addWidget(tabHelp);
    v->addWidget(pcGlavni, 1);

    buildBottomPanel(central, v);
    setCentralWidget(central);
    nastaviPlosce();
    resize(820, 640);
}

void TfmMasterDetail::buildToolBar()
{
    auto *bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbLoad = toolButton(bar, "tbLoad", QStringLiteral("Load "));
    tbSave = toolButton(bar, "tbSave", QStringLiteral("Save"));
    tbClear = toolButton(bar, "tbClear", QStringLiteral("Clear all"));
    tbGrid = toolButton(bar, "tbGrid", QStringLiteral("Grid"));
    tbD1 = toolButton(bar, "tbD1", QStringLiteral("Master"));
    tbD2 = toolButton(bar, "tbD2", QStringLiteral("Detail I."));
    tbD3 = toolButton(bar, "tbD3", QStringLiteral("Detail II"));
    ToolButton3 = toolButton(bar, "ToolButton3", QStringLiteral("?"));
    tbExit = toolButton(bar, "tbExit", fm.nizExit.isEmpty() ? QStringLiteral("Exit") : fm.nizExit);
    connect(tbLoad, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbLoadClick));
    connect(tbSave, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbSaveClick));
    connect(tbClear, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbClearClick));
    connect(tbGrid, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbGridClick));
    connect(tbD1, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbD1Click));
    connect(tbD2, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbD2Click));
    connect(tbD3, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::tbD3Click));
    connect(ToolButton3, &QToolButton::clicked, this, guard(this, [this] { pcGlavni->setCurrentWidget(tabHelp); }));
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
}

// The grids: levels 2 and 3 in nested panels that show while their level is open.
void TfmMasterDetail::buildGridPage()
{
    tabGrid = new QWidget;
    tabGrid->setObjectName(QStringLiteral("tabGrid"));
    auto *g = new QVBoxLayout(tabGrid);
    g->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        quD[size_t(i)] = std::make_unique<db::TOracleDataSet>(fm.osOracle);
        dsD[size_t(i)] = new db::DataSetModel(this);
        dbgD[size_t(i)] = TThemedDBGrid::Create(tabGrid);
        dbgD[size_t(i)]->setObjectName(QStringLiteral("dbgD%1").arg(i + 1));
        dbgD[size_t(i)]->setModel(dsD[size_t(i)]);
        // The row chosen in a grid is its dataset's current row, so the levels below follow it.
        connect(dbgD[size_t(i)]->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                guard(this, [this, i](const QModelIndex &current) {
                    if (current.isValid())
                        dsD[size_t(i)]->setCurrentRow(current.row());
                }));
        connect(dsD[size_t(i)], &db::DataSetModel::errorOccurred, this,
                [this](const QString &m) { ShowMsgBox(m, mtError, msgButtons({mbOK}), 0, fm.currLanguage); });
        db::TOracleDataSet *d = quD[size_t(i)].get();
        d->AddListener([this, d](const db::TDataSetEvent &e) {
            // dsDnStateChange: the first edit offers commit and rollback.
            if (e.kind == db::TDataSetEvent::StateChanged && !spCommit->isEnabled() &&
                (d->State() == db::TOracleDataSet::dsEdit || d->State() == db::TOracleDataSet::dsInsert)) {
                spCommit->setEnabled(true);
                spRollback->setEnabled(true);
            }
        });
    }
    paD1Ost = new QWidget(tabGrid);
    paD1Ost->setObjectName(QStringLiteral("paD1Ost"));
    auto *p1 = new QVBoxLayout(paD1Ost);
    p1->setContentsMargins(0, 0, 0, 0);
    paD2Ost = new QWidget(paD1Ost);
    paD2Ost->setObjectName(QStringLiteral("paD2Ost"));
    auto *p2 = new QVBoxLayout(paD2Ost);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addWidget(dbgD[2]);
    p1->addWidget(dbgD[1]);
    p1->addWidget(paD2Ost);
    g->addWidget(dbgD[0], 1);
    g->addWidget(paD1Ost, 2);
}

// The query editor.
void TfmMasterDetail::buildQueryPage()
{
    tabMakeQuery = new QWidget;
    tabMakeQuery->setObjectName(QStringLiteral("tabMakeQuery"));
    auto *q = new QVBoxLayout(tabMakeQuery);
    auto *form = new QFormLayout;
    cbUser = new QComboBox(tabMakeQuery);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    laMaster = new QLabel(QStringLiteral("Master:"), tabMakeQuery);
    cbMaster = new QComboBox(tabMakeQuery);
    cbMaster->setObjectName(QStringLiteral("cbMaster"));
    cbTabela = new QComboBox(tabMakeQuery);
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    cbTabela->setEditable(true);
    cbTabela->installEventFilter(this);
    BtKolone = new QPushButton(QStringLiteral("Columns"), tabMakeQuery);
    BtKolone->setObjectName(QStringLiteral("BtKolone"));
    form->addRow(QStringLiteral("Owner:"), cbUser);
    form->addRow(laMaster, cbMaster);
    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(cbTabela, 1);
    tableRow->addWidget(BtKolone);
    laTabela = new QLabel(QStringLiteral("Table"), tabMakeQuery);
    form->addRow(laTabela, tableRow);
    q->addLayout(form);
    auto *editRow = new QHBoxLayout;
    sgMastCol = new QTableWidget(0, 2, tabMakeQuery);
    sgMastCol->setObjectName(QStringLiteral("sgMastCol"));
    sgMastCol->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Type")});
    sgMastCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMastCol->verticalHeader()->setVisible(false);
    sgMastCol->setMaximumWidth(280);
    meMastQuery = new QPlainTextEdit(tabMakeQuery);
    meMastQuery->setObjectName(QStringLiteral("meMastQuery"));
    meMastQuery->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editRow->addWidget(sgMastCol);
    editRow->addWidget(meMastQuery, 1);
    q->addLayout(editRow, 1);
    auto *buttons = new QHBoxLayout;
    btMastExecute = new QPushButton(QStringLiteral("&Execute"), tabMakeQuery);
    btMastExecute->setObjectName(QStringLiteral("btMastExecute"));
    tbCloseQuery = new QPushButton(QStringLiteral("&Close"), tabMakeQuery);
    tbCloseQuery->setObjectName(QStringLiteral("tbCloseQuery"));
    spLive = new QToolButton(tabMakeQuery);
    spLive->setObjectName(QStringLiteral("spLive"));
    spLive->setText(QStringLiteral("Live"));
    spLive->setToolTip(QStringLiteral("\"Live\" query"));
    buttons->addWidget(btMastExecute);
    buttons->addWidget(tbCloseQuery);
    buttons->addWidget(spLive);
    buttons->addStretch();
    q->addLayout(buttons);
    connect(BtKolone, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::BtKoloneClick));
    connect(cbTabela, &QComboBox::currentTextChanged, this, guard(this, [this] { BtKolone->setEnabled(true); }));
    connect(cbMaster, &QComboBox::currentTextChanged, this, guard(this, [this](const QString &t) {
        if (!t.isEmpty())
            poveziZMasterjem(currAction, t);
    }));
    connect(cbMaster, QOverload<int>::of(&QComboBox::activated), this, guard(this, [this] { cbMasterExit(); }));
    connect(sgMastCol, &QTableWidget::cellClicked, this, guard(this, [this](int row, int) { sgMastColClick(row); }));
    connect(btMastExecute, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::btMastExecuteClick));
    connect(tbCloseQuery, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::tbCloseQueryClick));
    connect(spLive, &QToolButton::clicked, this, guard(this, &TfmMasterDetail::spLiveClick));
}

void TfmMasterDetail::buildBottomPanel(QWidget *central, QVBoxLayout *v)
{
    paBott = new QWidget(central);
    paBott->setObjectName(QStringLiteral("paBott"));
    auto *b = new QHBoxLayout(paBott);
    for (int i = 0; i < 3; ++i) {
        laGet[size_t(i)] = new QLabel(paBott);
        laGet[size_t(i)]->setObjectName(QStringLiteral("laGet%1").arg(i + 1));
        edGet[size_t(i)] = new QLineEdit(paBott);
        edGet[size_t(i)]->setObjectName(QStringLiteral("edGet%1").arg(i + 1));
        b->addWidget(laGet[size_t(i)]);
        b->addWidget(edGet[size_t(i)]);
    }
    btRefresh = new QPushButton(QStringLiteral("Refresh"), paBott);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    spCommit = new QPushButton(QStringLiteral("Commit"), central);
    spCommit->setObjectName(QStringLiteral("spCommit"));
    spRollback = new QPushButton(QStringLiteral("Rollback"), central);
    spRollback->setObjectName(QStringLiteral("spRollback"));
    b->addWidget(btRefresh);
    b->addStretch();
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::btRefreshClick));
    // Enter in a variable edit refreshes; the button shows only while the master has variables.
    setDefaultButton(this, btRefresh);
    connect(spCommit, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::spCommitClick));
    connect(spRollback, &QPushButton::clicked, this, guard(this, &TfmMasterDetail::spRollbackClick));
    paBott->setVisible(false);
    v->addWidget(paBott);
    auto *tx = new QHBoxLayout;
    tx->addWidget(spCommit);
    tx->addWidget(spRollback);
    tx->addStretch();
    v->addLayout(tx);
}

void TfmMasterDetail::setLanguage()
{
    const QString &lang = fm.currLanguage;
    nizErrVar = langText(lang, "VARIABLE MUST BEGIN WITH I(integer),S(string)!", "Prva črka spremenljivke je I(število),S(niz)!");
    nizCommit = langText(lang, "Commit current transaction?", "Potrdi transakcijo?");
    if (!isSlovene(lang))
        return;
    setWindowTitle(QStringLiteral("Pregledovanje (\"master-detail\")"));
    laMaster->setText(QStringLiteral("Oče:"));
    laTabela->setText(QStringLiteral("Tabela"));
    if (auto *f = tabMakeQuery->findChild<QFormLayout *>()) {
        if (auto *l = qobject_cast<QLabel *>(f->labelForField(cbUser)))
            l->setText(QStringLiteral("Upor.:"));
    }
    btMastExecute->setText(QStringLiteral("&Izvedi"));
    tbCloseQuery->setText(QStringLiteral("&Zapri"));
    btRefresh->setToolTip(QStringLiteral("Osveži"));
    spCommit->setToolTip(QStringLiteral("Potrdi"));
    spRollback->setToolTip(QStringLiteral("Prekliči"));
    tbLoad->setToolTip(QStringLiteral("Naloži"));
    tbSave->setToolTip(QStringLiteral("Shrani"));
    tbClear->setToolTip(QStringLiteral("Počisti"));
    tbGrid->setToolTip(QStringLiteral("Pregled"));
    tbD1->setToolTip(QStringLiteral("Glavna poizvedba"));
    tbD2->setToolTip(QStringLiteral("Poizvedba 1"));
    tbD3->setToolTip(QStringLiteral("Poizvedba 2"));
    tbExit->setToolTip(QStringLiteral("Izhod"));
    BtKolone->setToolTip(QStringLiteral("Izvedi"));
}

void TfmMasterDetail::nastaviPlosce()
{
    const bool d2 = quD[1]->Active(), d3 = quD[2]->Active();
    dbgD[1]->setVisible(d2);
    paD1Ost->setVisible(d2 || d3);
    dbgD[2]->setVisible(d3);
    paD2Ost->setVisible(d3);
}

void TfmMasterDetail::urediNivo(int level)
{
    currAction = level;
    currWherePogoj.clear();
    pcGlavni->setCurrentWidget(tabMakeQuery);
    const bool detail = level > 1;
    laMaster->setVisible(detail);
    cbMaster->setVisible(detail);
    const MdqLevel &l = aQuerry[size_t(level - 1)];
    {
        const QSignalBlocker block(cbMaster);
        cbMaster->clear();
        if (detail) {
            cbMaster->addItem(aQuerry[0].table);
            if (level == 3)
                cbMaster->addItem(aQuerry[1].table);
            const int at = cbMaster->findText(l.master);
            cbMaster->setCurrentIndex(at >= 0 ? at : 0);
        }
    }
    cbUser->setEditText(l.owner.isEmpty() ? fm.connUser.toUpper() : l.owner);
    // A detail is linked to the master shown, so it can run without the user touching the choice.
    if (detail && !cbMaster->currentText().isEmpty())
        poveziZMasterjem(level, cbMaster->currentText());
    cbTabela->setEditText(l.table);
    meMastQuery->setPlainText(l.query.join(QLatin1Char('\n')));
    sgMastCol->setVisible(!meMastQuery->toPlainText().isEmpty());
    if (!l.table.isEmpty())
        napolniStolpce();
}

void TfmMasterDetail::tbD1Click() { urediNivo(1); }

void TfmMasterDetail::tbD2Click()
{
    if (quD[0]->Active())
        urediNivo(2);
}

void TfmMasterDetail::tbD3Click()
{
    if (quD[1]->Active())
        urediNivo(3);
}

void TfmMasterDetail::tbGridClick() { pcGlavni->setCurrentWidget(tabGrid); }

void TfmMasterDetail::cbTabelaEnter()
{
    if (currAction != 1)
        return;
    try {
        const QString current = cbTabela->currentText();
        const QSignalBlocker block(cbTabela);
        cbTabela->clear();
        cbTabela->addItems(names(*fm.osOracle,
                                 QStringLiteral("select table_name from all_tables where owner = :upor order by table_name"),
                                 {{QStringLiteral("upor"), cbUser->currentText().toUpper()}}));
        cbTabela->setEditText(current);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmMasterDetail::napolniStolpce()
{
    sgMastCol->setRowCount(0);
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("select column_name, data_type from all_tab_columns where owner = :upor and "
                               "table_name = :tabela order by column_id");
        bindString(q, QStringLiteral("upor"), cbUser->currentText().toUpper());
        bindString(q, QStringLiteral("tabela"), cbTabela->currentText().toUpper());
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            const int r = sgMastCol->rowCount();
            sgMastCol->insertRow(r);
            sgMastCol->setItem(r, 0, new QTableWidgetItem(q.FieldAsString(0)));
            sgMastCol->setItem(r, 1, new QTableWidgetItem(q.FieldAsString(1)));
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmMasterDetail::BtKoloneClick()
{
    const QString table = cbTabela->currentText().trimmed().toUpper();
    if (table.isEmpty())
        return;
    meMastQuery->setPlainText(defaultQuery(cbUser->currentText().toUpper(), table, currWherePogoj).join(QLatin1Char('\n')));
    currMastCol = QStringLiteral("*");
    napolniStolpce();
    sgMastCol->setVisible(true);
    BtKolone->setEnabled(false);
}

void TfmMasterDetail::sgMastColClick(int row)
{
    QStringList lines = meMastQuery->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() < 2 || !sgMastCol->item(row, 0))
        return;
    lines[1] = toggleColumn(lines[1], sgMastCol->item(row, 0)->text());
    currMastCol = lines[1];
    meMastQuery->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmMasterDetail::poveziZMasterjem(int level, const QString &masterTable)
{
    if (level < 2)
        return;
    db::TOracleDataSet &d = ds(level);
    d.DeleteVariables();
    QStringList keys;
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("select c.column_name, t.data_type from all_constraints k, all_cons_columns c, all_tab_columns t "
                               "where k.owner = :upor and k.table_name = :tabela and k.constraint_type = 'P' "
                               "and c.owner = k.owner and c.constraint_name = k.constraint_name "
                               "and t.owner = k.owner and t.table_name = k.table_name and t.column_name = c.column_name "
                               "order by c.position");
        bindString(q, QStringLiteral("upor"), cbUser->currentText().toUpper());
        bindString(q, QStringLiteral("tabela"), masterTable.toUpper());
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            keys << q.FieldAsString(0);
            d.DeclareVariable(q.FieldAsString(0), q.FieldAsString(1) == QLatin1String("INTEGER") ? db::otInteger : db::otString);
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    d.SetMaster(masterTable.compare(aQuerry[0].table, Qt::CaseInsensitive) == 0 ? quD[0].get() : quD[1].get());
    d.MasterFields = keys.join(QLatin1Char(';'));
    currWherePogoj = linkClause(keys);
}

void TfmMasterDetail::cbMasterExit()
{
    poveziZMasterjem(currAction, cbMaster->currentText());
    // The owner's tables that hold the first key column.
    const QString key = ds(currAction).MasterFields.section(QLatin1Char(';'), 0, 0);
    if (key.isEmpty())
        return;
    try {
        const QSignalBlocker block(cbTabela);
        cbTabela->clear();
        cbTabela->addItems(names(*fm.osOracle,
                                 QStringLiteral("select table_name from all_tab_columns where owner = :upor and "
                                                "column_name like :kolona order by table_name"),
                                 {{QStringLiteral("upor"), cbUser->currentText().toUpper()}, {QStringLiteral("kolona"), key}}));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

bool TfmMasterDetail::odpri(int level, const QString &sql)
{
    db::TOracleDataSet &d = ds(level);
    dsD[size_t(level - 1)]->setDataSet(nullptr);
    d.Close();
    d.SQL = sql;
    const bool live = sql.toUpper().contains(QLatin1String("ROWID"));
    d.CachedUpdates = live;
    d.ReadOnly = !live;
    dbgD[size_t(level - 1)]->setEditTriggers(live ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                   : QAbstractItemView::NoEditTriggers);
    try {
        d.Open();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    dsD[size_t(level - 1)]->setDataSet(&d);
    return true;
}

bool TfmMasterDetail::btMastExecuteClick()
{
    const QString sql = meMastQuery->toPlainText();
    if (currAction == 1) {
        for (int i = 0; i < 3; ++i) {
            laGet[size_t(i)]->setVisible(false);
            edGet[size_t(i)]->setVisible(false);
            edGet[size_t(i)]->clear();
        }
        // The names go with the edits: a refresh never binds names whose edits are gone.
        quD[0]->DeleteVariables();
        aQVariables.clear();
        paBott->setVisible(false);
        std::vector<BindVariable> vars;
        QString bad;
        if (!scanBindVariables(sql, vars, bad)) {
            ShowMsgBox(nizErrVar, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
            return false;
        }
        if (vars.size() > 3) {
            // Three edits only: more variables could never be given a value.
            ShowMsgBox(langText(fm.currLanguage, "At most three variables.", "Največ tri spremenljivke."), mtError,
                       msgButtons({mbOK}), 0, fm.currLanguage);
            return false;
        }
        aQVariables = vars;
        for (size_t i = 0; i < vars.size(); ++i) {
            quD[0]->DeclareVariable(vars[i].name, vars[i].integer ? db::otInteger : db::otString);
            quD[0]->SetVariable(vars[i].name, vars[i].defaultValue());
            laGet[i]->setText(vars[i].label());
            edGet[i]->setText(vars[i].defaultValue());
            laGet[i]->setVisible(true);
            edGet[i]->setVisible(true);
        }
    }
    if (!odpri(currAction, sql))
        return false;
    odpriNizje(currAction);
    pcGlavni->setCurrentWidget(tabGrid);
    MdqLevel &l = aQuerry[size_t(currAction - 1)];
    l.owner = cbUser->currentText().toUpper();
    l.master = currAction > 1 ? cbMaster->currentText() : QString();
    l.table = cbTabela->currentText().toUpper();
    l.query = sql.split(QLatin1Char('\n'));
    nastaviPlosce();
    if (currAction == 1)
        paBott->setVisible(!aQVariables.empty());
    return true;
}

void TfmMasterDetail::zapriNivo(int level)
{
    db::TOracleDataSet &d = ds(level);
    dsD[size_t(level - 1)]->setDataSet(nullptr);
    d.Close();
    d.DeleteVariables();
    d.SetMaster(nullptr);
    d.MasterFields.clear();
    d.DetailFields.clear();
    aQuerry[size_t(level - 1)] = {};
}

void TfmMasterDetail::tbCloseQueryClick()
{
    zapriNivo(currAction);
    nastaviPlosce();
    pcGlavni->setCurrentWidget(tabGrid);
}

void TfmMasterDetail::tbClearClick()
{
    for (int level = 3; level >= 1; --level) {
        zapriNivo(level);
        ds(level).SQL.clear();
    }
    currWherePogoj.clear();
    aQuerry = {};
    aQVariables.clear();
    paBott->setVisible(false);
    nastaviPlosce();
    pcGlavni->setCurrentWidget(TabNull);
}

void TfmMasterDetail::btRefreshClick()
{
    dsD[0]->setDataSet(nullptr);
    quD[0]->Close();
    try {
        // A value that does not fit its variable (a text for an :I name) is refused here.
        for (size_t i = 0; i < aQVariables.size(); ++i)
            quD[0]->SetVariable(aQVariables[i].name, edGet[i]->text());
        quD[0]->Open();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    dsD[0]->setDataSet(quD[0].get());
    if (quD[0]->Active())
        odpriNizje(1);
    nastaviPlosce();
}

// Levels below `level` that were open close with it; they open again on its new rows.
void TfmMasterDetail::odpriNizje(int level)
{
    for (int l = level + 1; l <= 3; ++l) {
        db::TOracleDataSet &d = ds(l);
        if (d.Active() || d.SQL.trimmed().isEmpty() || aQuerry[size_t(l - 1)].query.isEmpty() || !ds(l - 1).Active())
            continue;
        odpri(l, d.SQL);
    }
}

void TfmMasterDetail::spLiveClick()
{
    meMastQuery->setPlainText(fm.postaviLiveQuery(spLive, meMastQuery->toPlainText()));
}

void TfmMasterDetail::spCommitClick()
{
    std::vector<db::TOracleDataSet *> cached;
    for (auto &d : quD)
        if (d->Active() && d->CachedUpdates)
            cached.push_back(d.get());
    try {
        // The three levels together: a failing one leaves none of them written on the main session.
        fm.osOracle->ApplyUpdates(cached, true);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    spCommit->setEnabled(false);
    spRollback->setEnabled(false);
}

void TfmMasterDetail::spRollbackClick()
{
    for (auto &d : quD) {
        try {
            if (d->Active())
                d->CancelUpdates();
        } catch (const db::EOracleError &) {
            // Nothing pending to cancel is no reason to keep the session's transaction.
        }
    }
    try {
        fm.osOracle->Rollback();
    } catch (const db::EOracleError &) {
        // A rollback that fails leaves nothing to undo.
    }
    spCommit->setEnabled(false);
    spRollback->setEnabled(false);
}

bool TfmMasterDetail::shraniDatoteko(const QString &file)
{
    QFile f(file);
    const QByteArray bytes = toAnsi(writeMdq(aQuerry));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        ShowMsgBox(file + QStringLiteral(": ") + f.errorString(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    return true;
}

void TfmMasterDetail::tbSaveClick()
{
    QString file = QFileDialog::getSaveFileName(this, QString(), resolvePath(fm.CurrentMDQInitDir),
                                                QStringLiteral("Master/Detail Files (*.mdq)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".MDQ");
    fm.CurrentMDQInitDir = QFileInfo(file).absolutePath();
    fm.CurrentMDQLast = QFileInfo(file).fileName();
    shraniDatoteko(file);
}

void TfmMasterDetail::tbLoadClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), resolvePath(fm.CurrentMDQInitDir),
                                                      QStringLiteral("Master/Detail FILES (*.mdq *.MDQ)"));
    if (file.isEmpty())
        return;
    fm.CurrentMDQInitDir = QFileInfo(file).absolutePath();
    fm.CurrentMDQLast = QFileInfo(file).fileName();
    naloziDatoteko(file);
}

bool TfmMasterDetail::naloziDatoteko(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsgBox(file + QStringLiteral(": ") + f.errorString(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        pcGlavni->setCurrentWidget(tabGrid);
        return false;
    }
    const QByteArray bytes = f.readAll();
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec.decode(bytes);
    if (dec.hasError())
        text = fromAnsi(bytes);
    if (!aQuerry[0].owner.isEmpty() || quD[0]->Active())
        tbClearClick();
    paBott->setVisible(false);
    QApplication::processEvents();
    const MdqFile loaded = readMdq(text);
    for (int level = 1; level <= 3; ++level) {
        const MdqLevel &l = loaded[size_t(level - 1)];
        if (l.owner.isEmpty() || l.query.isEmpty())
            continue;
        aQuerry[size_t(level - 1)] = l;
        urediNivo(level);
        const QString sql = l.query.join(QLatin1Char('\n'));
        const int where = int(sql.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive));
        currWherePogoj = where >= 0 ? sql.mid(where, 5000) : QString();
        if (level > 1)
            poveziZMasterjem(level, l.master);
        if (level == 1)
            btMastExecuteClick();
        else if (odpri(level, sql))
            aQuerry[size_t(level - 1)] = l;
    }
    nastaviPlosce();
    currAction = 1;
    paBott->setVisible(!aQVariables.empty());
    pcGlavni->setCurrentWidget(tabGrid);
    return true;
}

void TfmMasterDetail::closeEvent(QCloseEvent *e)
{
    // A cell still being typed in is part of the edits asked about: its editor hands
    // the value to the grid as leaving the cell would.
    for (TThemedDBGrid *grid : dbgD) {
        for (QWidget *editor : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible())
                continue;
            QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget *, editor));
            QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
    }
    if (spCommit->isEnabled()) {
        // As the script worksheet asks: the edits are never dropped unasked.
        if (ShowMsgBox(nizCommit, mtConfirmation, msgButtons({mbYes, mbNo}), 0, fm.currLanguage) == mrYes) {
            spCommitClick();
            if (spCommit->isEnabled()) {
                e->ignore();  // the commit failed and said why; the edits wait in the grids
                return;
            }
        } else {
            // The edits are cached in the grids, never on the session: dropping them is enough,
            // and other windows' work on the main session stays theirs.
            for (auto &d : quD) {
                try {
                    if (d->Active()) {
                        d->Cancel();
                        d->CancelUpdates();
                    }
                } catch (const db::EOracleError &) {
                    // The window goes; what it cached goes with it.
                }
            }
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        dsD[i]->setDataSet(nullptr);
        quD[i]->Close();
    }
    e->accept();
}

bool TfmMasterDetail::eventFilter(QObject *watched, QEvent *e)
{
    // The combo's own list takes and gives back the focus: no entry or exit, or a pick
    // made with the mouse would be lost to the refilled list.
    const bool popup = (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) &&
                       static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason;
    if (watched == cbTabela && e->type() == QEvent::FocusIn && !popup)
        cbTabelaEnter();
    if (watched == cbTabela && e->type() == QEvent::FocusOut && !popup && BtKolone->isEnabled() &&
        meMastQuery->toPlainText().isEmpty())
        BtKoloneClick();
    return QMainWindow::eventFilter(watched, e);
}

} // namespace vesk::devtools
