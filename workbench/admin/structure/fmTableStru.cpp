/*
 * Shows one database table at a time on ten tab pages: a search fills the table list, a chosen row
 * sets currOwner and currTableName, and the page in front loads itself for that pair. Seven pages
 * keep in a ct... string the owner, table and link they were read for and skip a repeated read
 * while it matches. The data page holds a live dataset whose statement comes from the columns
 * marked "+" and the typed filter, so loadColumns has to run before it. Pending edits are posted
 * on leaving a row, on Enter, before a reread and on close. Foreign keys are switched by a pair of
 * scripts, and the restoring one must be on disk before the other runs.
 */
#include "admin/structure/fmTableStru.h"

#include "admin/structure/refTree.h"
#include "admin/structure/tabStru.h"
#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

QString lang() { return fmMain ? fmMain->currLanguage : QString(); }

// Loading and saving the favourites both build the path here, so they meet in the same file.
QString iniName() { return withTrailingSlash(appDir()) + QStringLiteral("ZOVAROD.INI"); }

// The number of titles fixes the number of columns; rows given to setRows have to list their
// values in the same order. The parent owns the model.
QStandardItemModel *listModel(QObject *parent, const QStringList &titles)
{
    auto *m = new QStandardItemModel(0, int(titles.size()), parent);
    m->setHorizontalHeaderLabels(titles);
    return m;
}

// Removes the rows instead of calling clear(), which would take the header titles too. A view on
// the model loses its current row on the way, so the row-change handlers must accept row -1.
void setRows(QStandardItemModel *m, const std::vector<QStringList> &rows)
{
    m->removeRows(0, m->rowCount());
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &v : r)
            items << new QStandardItem(v);
        m->appendRow(items);
    }
}

// Values beyond the grid's columns are ignored, and a row that is too short leaves cells without
// an item: three values in a four-column grid give no item in column 3. cell() reads such a cell
// as empty text.
void setRows(QTableWidget *g, const std::vector<QStringList> &rows)
{
    g->clearContents();
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[size_t(r)].size() && c < g->columnCount(); ++c)
            g->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
}

// Starts read-only with whole rows selected; spUpdateClick later changes both settings for the
// index and constraint grids. The row height follows the font, so a font 14 pixels high gives rows
// of 20.
QTableWidget *stringGrid(QWidget *parent, const char *name, int columns)
{
    auto *g = new QTableWidget(0, columns, parent);
    g->setObjectName(QLatin1String(name));
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

// setModel gives the view a new selection model, so connections to selectionModel() may only be
// made after this returns. The view does not own the model.
TThemedDBGrid *grid(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *g = new TThemedDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

QPlainTextEdit *memo(QWidget *parent, const char *name, bool readOnly)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// Has no parent yet: the page belongs to the tab widget once addTab has taken it.
QWidget *page(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

// Depth first: a node without parent becomes a top-level item, and its own item is then the parent
// for its children. For A with child B, the first call adds A to the tree and the nested call
// hangs B under A; an empty child list ends the recursion.
void fillTree(QTreeWidget *tree, const std::vector<admin::TreeNode> &nodes, QTreeWidgetItem *parent = nullptr)
{
    for (const admin::TreeNode &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent, {n.text}) : new QTreeWidgetItem(tree, {n.text});
        fillTree(tree, n.children, item);
    }
}

// Empty text for a cell without an item, and also for row -1, which is what currentRow() gives
// when nothing is selected. Callers can therefore compare the result without testing the row
// first.
QString cell(const QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *i = g->item(row, column);
    return i ? i->text() : QString();
}

// Tabs with half the usual side padding: the ten pages' tabs then fit beside
// the favourites at the window's default size, without scroll arrows.
class CompactTabs : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only the horizontal tab padding is halved, in whole numbers (25 becomes 12); every other
    // metric passes through unchanged.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

// The order matters: the dataset comes before the data page that shows it, the pages before
// setLanguage, which writes into their widgets, and the dictionary reads last. Without a main
// window the construction ends before those reads and leaves an empty but complete window.
TfmTableStru::TfmTableStru(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmTableStru"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(980, 640);
    quData = std::make_unique<db::TOracleDataSet>(fmMain ? fmMain->osOracle : nullptr);
    // Rows arrive in blocks, not all at once, and the model on the data page uses the same block
    // size. The row count is thus only what has been fetched so far, which newDataRow has to allow
    // for.
    quData->ReadBuffer = 50;
    quData->QueryAllRecords = false;
    // Nothing else commits for this window: a posted row is committed at once.
    quData->AfterPost = [](db::TOracleDataSet &ds) { ds.Session->Commit(); };

    auto *root = new QVBoxLayout(this);
    buildHeader();
    pcTable = new QTabWidget(this);
    pcTable->setObjectName(QStringLiteral("pcTable"));
    // Owned by the window, which deletes it after the tab bar.
    auto *tabStyle = new CompactTabs(QStyleFactory::create(QApplication::style()->name()));
    tabStyle->setParent(this);
    pcTable->tabBar()->setStyle(tabStyle);
    buildTablesPage();
    buildDataPage();
    buildColumnsPage();
    buildIndexPage();
    buildConstraintPage();
    buildTriggerPage();
    buildReferencePages();
    buildViewPage();
    buildFavourites();
    auto *head = new QGridLayout;
    head->addWidget(laUser, 0, 0);
    head->addWidget(cbUser, 0, 1);
    head->addWidget(laTabela, 0, 2);
    head->addWidget(edTabela, 0, 3);
    head->addWidget(cbCol, 0, 4);
    head->addWidget(laKolona, 0, 5);
    head->addWidget(edKolona, 0, 6);
    head->addWidget(cbDBLink, 0, 7);
    head->addWidget(btStru, 0, 8);
    head->addWidget(btRefresh, 0, 9);
    head->addWidget(btExit, 0, 10);
    head->addWidget(laCurrTable, 1, 0, 1, 8);
    head->addWidget(SpeedButton1, 1, 9);
    head->addWidget(spUpdate, 1, 10);
    root->addLayout(head);
    auto *body = new QHBoxLayout;
    body->addWidget(pcTable, 1);
    body->addWidget(paSelected);
    root->addLayout(body, 1);
    // Connected after the pages are in place: the first addTab already changes the current page,
    // and pcTableChange would then run while later widgets do not exist.
    connect(pcTable, &QTabWidget::currentChanged, this, safeSlot(this, &TfmTableStru::pcTableChange));

    // FormCreate
    setLanguage();
    // Has to follow setLanguage, which sets the plain title this appends to, giving for example
    // "Table structure  (USER@SERVER)".
    if (fmMain)
        setWindowTitle(windowTitle() + QStringLiteral("  (") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer +
                       QLatin1Char(')'));
    paSelected->setVisible(fmMain && fmMain->CurrStructureSelected == QLatin1String("D"));
    clearCaches();
    statTastGrCol.clear();
    laCurrTable->clear();
    svHeightCelMemo = 89;
    // Puts the page in the state of the unticked box: table list shown, column list hidden, column
    // pattern off.
    cbColClick();
    pcTable->setCurrentWidget(tabTables);
    readFavourites();
    if (!fmMain)
        return;
    try {
        const admin::Dictionary d(*fmMain->osOracle);
        cbUser->addItems(admin::ownerComboItems(d.users(), siteSchema));
        cbUser->setEditText(fmMain->currOwner.toUpper());
        // Set by hand as well, because setEditText sends no change signal when the text stays the
        // same, and cbUserChange would then not run.
        currOwner = cbUser->currentText();
        try {
            // Called for its exception alone; the result is discarded. A database error here only
            // switches off the text search, while any other exception leaves to the outer handler
            // and ends the reading of the links.
            d.views(QStringLiteral("TLVR"), QStringLiteral("*"), false);
            p_viewAll = true;
        } catch (const db::EOracleError &) {
            // Without the application's search function the views page lists every view of the owner.
            p_viewAll = false;
        }
        for (const admin::DbLinkInfo &l : d.links()) {
            // The two lists grow together but are shifted by one, as the combo already has an
            // empty item 0: the link at combo item 3 has its user at position 2.
            cbDBLink->addItem(l.name);
            bDbaLinks_user << l.userName;
        }
    } catch (const std::exception &e) {
        showError(db::errorText(e));
    }
    edTabela->setFocus();
}

void TfmTableStru::closeEvent(QCloseEvent *e)
{
    // A value typed last is written too; a refusal is shown before the window goes.
    postData();
    QWidget::closeEvent(e);
}

TfmTableStru::~TfmTableStru()
{
    // The model is a child object and is deleted by the base class, after the member quData has
    // already gone. Detaching it first keeps it from holding a pointer to a destroyed dataset.
    dsData->setDataSet(nullptr);
}

// Creates and wires the controls only. The constructor places them in the layout, which also gives
// them their parent, and setLanguage supplies the captions.
void TfmTableStru::buildHeader()
{
    laUser = new QLabel;
    laTabela = new QLabel;
    laKolona = new QLabel;
    cbUser = new QComboBox;
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(true);
    cbUser->setInsertPolicy(QComboBox::NoInsert);
    cbUser->setMinimumWidth(140);
    typeInCapitals(cbUser->lineEdit());
    edTabela = new QLineEdit;
    edTabela->setObjectName(QStringLiteral("edTabela"));
    typeInCapitals(edTabela);
    cbCol = new QCheckBox;
    cbCol->setObjectName(QStringLiteral("cbCol"));
    edKolona = new QLineEdit;
    edKolona->setObjectName(QStringLiteral("edKolona"));
    typeInCapitals(edKolona);
    cbDBLink = new QComboBox;
    cbDBLink->setObjectName(QStringLiteral("cbDBLink"));
    cbDBLink->setEditable(true);
    // Typed links must not enter the list, since its positions are matched with bDbaLinks_user.
    cbDBLink->setInsertPolicy(QComboBox::NoInsert);
    // The empty item stands for the local database: link() is then empty.
    cbDBLink->addItem(QString());
    typeInCapitals(cbDBLink->lineEdit());
    btStru = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString());
    btStru->setObjectName(QStringLiteral("btStru"));
    btStru->setDefault(true);
    btRefresh = new QPushButton;
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton;
    btExit->setObjectName(QStringLiteral("btExit"));
    laCurrTable = new QLabel;
    laCurrTable->setObjectName(QStringLiteral("laCurrTable"));
    QFont f = laCurrTable->font();
    f.setBold(true);
    laCurrTable->setFont(f);
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    SpeedButton1->setToolTip(QStringLiteral("Selection ON/OFF"));
    spUpdate = new QToolButton;
    spUpdate->setObjectName(QStringLiteral("spUpdate"));
    spUpdate->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    spUpdate->setCheckable(true);

    connect(btStru, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btStruClick));
    connect(edTabela, &QLineEdit::returnPressed, this, safeSlot(this, &TfmTableStru::btStruClick));
    connect(edKolona, &QLineEdit::returnPressed, this, safeSlot(this, &TfmTableStru::btStruClick));
    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btRefreshClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cbCol, &QCheckBox::clicked, this, safeSlot(this, &TfmTableStru::cbColClick));
    // Fires for setEditText too, so an owner set by cbDBLinkChange passes through cbUserChange
    // just as a typed one does.
    connect(cbUser, &QComboBox::currentTextChanged, this, safeSlot(this, &TfmTableStru::cbUserChange));
    connect(cbDBLink, &QComboBox::currentTextChanged, this, safeSlot(this, &TfmTableStru::cbDBLinkChange));
    connect(SpeedButton1, &QToolButton::clicked, this, safeSlot(this, &TfmTableStru::SpeedButton1Click));
    connect(spUpdate, &QToolButton::clicked, this, safeSlot(this, &TfmTableStru::spUpdateClick));
    edTabela->installEventFilter(this);
}

// Both lists share the page, and cbColClick shows one of them at a time.
void TfmTableStru::buildTablesPage()
{
    tabTables = page("tabTables");
    auto *l = new QVBoxLayout(tabTables);
    dsTables = listModel(this, {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLESPACE_NAME")});
    dbgTables = grid(tabTables, "dbgTables", dsTables);
    dsColumns = listModel(this, {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("COLUMN_NAME"),
                                 QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_LENGTH"), QStringLiteral("DATA_PRECISION"),
                                 QStringLiteral("NULLABLE"), QStringLiteral("COLUMN_ID"), QStringLiteral("DATA_DEFAULT")});
    dbgKolone = grid(tabTables, "dbgKolone", dsColumns);
    l->addWidget(dbgTables);
    l->addWidget(dbgKolone);
    pcTable->addTab(tabTables, QString());
    // Moving with the keys only raises this row change, while a click raises it first and then
    // clicked as well. So the keys browse the tables and a click goes on to the data page.
    connect(dbgTables->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            safeSlot(this, &TfmTableStru::dsTablesDataChange));
    connect(dbgTables, &QAbstractItemView::clicked, this, safeSlot(this, &TfmTableStru::dbgTablesCellClick));
    connect(dbgKolone->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            safeSlot(this, &TfmTableStru::dsColumnsDataChange));
    connect(dbgKolone, &QAbstractItemView::doubleClicked, this, safeSlot(this, &TfmTableStru::dbgKoloneDblClick));
}

void TfmTableStru::buildDataPage()
{
    tabData = page("tabData");
    auto *l = new QVBoxLayout(tabData);
    auto *bar = new QHBoxLayout;
    edFilter = new QLineEdit;
    edFilter->setObjectName(QStringLiteral("edFilter"));
    btWhere = new QPushButton(QStringLiteral("Where"));
    btWhere->setObjectName(QStringLiteral("btWhere"));
    bar->addWidget(edFilter, 1);
    bar->addWidget(btWhere);
    l->addLayout(bar);
    dbgData = TThemedDBGrid::Create(tabData);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    // The model shows quData without owning it; the destructor separates the two.
    dsData = new db::DataSetModel(this);
    dsData->setFetchBlock(50);
    dsData->setDataSet(quData.get());
    dbgData->setModel(dsData);
    // Without this the header sends no sectionClicked, and title clicks open neither the cell memo
    // nor extend the filter.
    dbgData->horizontalHeader()->setSectionsClickable(true);
    dbCelMemo = memo(tabData, "dbCelMemo", true);
    dbCelMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    dbCelMemo->setFixedHeight(svHeightCelMemo);
    dbCelMemo->hide();
    l->addWidget(dbgData, 1);
    l->addWidget(dbCelMemo);
    pcTable->addTab(tabData, QString());
    connect(btWhere, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btWhereClick));
    connect(edFilter, &QLineEdit::returnPressed, this, safeSlot(this, &TfmTableStru::btWhereClick));
    connect(dbgData->horizontalHeader(), &QHeaderView::sectionClicked, this, safeSlot(this, &TfmTableStru::dbgDataTitleClick));
    connect(dsData, &db::DataSetModel::errorOccurred, this, safeSlot([this](const QString &m) { showError(m); }));
    // A typed value is written when its row is left or Enter is pressed.
    connect(dbgData->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot(this, &TfmTableStru::dbgDataRowChange));
    connect(dbgData->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            safeSlot([this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Enter closes an editor with this hint, and by now the typed value is in the row.
                // newDataRow closes its editor with NoHint and posts by itself, so the row is not
                // posted twice.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    postData();
            }));
    // Keeps an open memo in step with edits and rereads; while no memo is open, showCelMemo
    // returns at once.
    connect(dsData, &QAbstractItemModel::dataChanged, this, safeSlot(this, &TfmTableStru::showCelMemo));
    connect(dsData, &QAbstractItemModel::modelReset, this, safeSlot(this, &TfmTableStru::showCelMemo));
    edFilter->installEventFilter(this);
    dbCelMemo->installEventFilter(this);
    dbgData->installEventFilter(this);
}

void TfmTableStru::buildColumnsPage()
{
    TabColumns = page("TabColumns");
    auto *l = new QVBoxLayout(TabColumns);
    cbColOrder = new QComboBox;
    cbColOrder->setObjectName(QStringLiteral("cbColOrder"));
    // These texts are also the sort keys given to admin::sortColumns, so they are not translated
    // with the other captions.
    cbColOrder->addItems({QStringLiteral("Column_name"), QStringLiteral("Column_id"), QStringLiteral("Data_length"),
                          QStringLiteral("Data_type"), QStringLiteral("Nullable")});
    // Done before the signal is connected, so choosing the starting order does not run
    // cbColOrderChange.
    cbColOrder->setCurrentIndex(1);
    auto *bar = new QHBoxLayout;
    bar->addWidget(cbColOrder);
    bar->addStretch();
    l->addLayout(bar);
    sgColumns = stringGrid(TabColumns, "sgColumns", 9);
    sgColumns->setSelectionBehavior(QAbstractItemView::SelectItems);
    l->addWidget(sgColumns, 1);
    pcTable->addTab(TabColumns, QString());
    connect(cbColOrder, &QComboBox::currentIndexChanged, this, safeSlot(this, &TfmTableStru::cbColOrderChange));
    connect(sgColumns, &QTableWidget::cellPressed, this, safeSlot(this, &TfmTableStru::sgColumnsClick));
    // The filter handles Space, which toggles a mark, and the loss of focus, which stores the
    // marks in the favourite.
    sgColumns->installEventFilter(this);
}

void TfmTableStru::buildIndexPage()
{
    tabIndexs = page("tabIndexs");
    sgIndex = stringGrid(tabIndexs, "sgIndex", 2);
    (new QVBoxLayout(tabIndexs))->addWidget(sgIndex);
    pcTable->addTab(tabIndexs, QString());
    pmIndex = new QMenu(this);
    pmDrop = pmIndex->addAction(QStringLiteral("Drop"));
    pmDrop->setObjectName(QStringLiteral("pmDrop"));
    sgIndex->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, so it is mapped from the viewport, not from the
    // grid with its headers.
    connect(sgIndex, &QWidget::customContextMenuRequested, this,
            safeSlot([this](const QPoint &p) { pmIndex->popup(sgIndex->viewport()->mapToGlobal(p)); }));
    connect(pmDrop, &QAction::triggered, this, safeSlot(this, &TfmTableStru::pmDropClick));
}

void TfmTableStru::buildConstraintPage()
{
    tabConstr = page("tabConstr");
    sgConstraints = stringGrid(tabConstr, "sgConstraints", 4);
    (new QVBoxLayout(tabConstr))->addWidget(sgConstraints);
    pcTable->addTab(tabConstr, QString());
    pmConstraints = new QMenu(this);
    pmEnDis = pmConstraints->addAction(QStringLiteral("Disable"));
    pmEnDis->setObjectName(QStringLiteral("pmEnDis"));
    pmDelete = pmConstraints->addAction(QStringLiteral("Drop"));
    pmDelete->setObjectName(QStringLiteral("pmDelete"));
    sgConstraints->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgConstraints, &QWidget::customContextMenuRequested, this, safeSlot([this](const QPoint &p) {
        // pmConstraintsPopup
        const int row = sgConstraints->currentRow();
        // Without a selected row both actions are off; cell() copes with row -1, so the caption
        // below can be worked out regardless.
        pmEnDis->setEnabled(row >= 0);
        pmDelete->setEnabled(row >= 0);
        // The caption offers the opposite of the status: "ENABLED" gives Disable, anything else
        // Enable. pmEnDisClick decides from the cell again and does not read this caption.
        pmEnDis->setText(cell(sgConstraints, row, 3) == QLatin1String("ENABLED") ? QStringLiteral("Disable")
                                                                                  : QStringLiteral("Enable"));
        pmConstraints->popup(sgConstraints->viewport()->mapToGlobal(p));
    }));
    connect(pmEnDis, &QAction::triggered, this, safeSlot(this, &TfmTableStru::pmEnDisClick));
    connect(pmDelete, &QAction::triggered, this, safeSlot(this, &TfmTableStru::pmDeleteClick));
}

void TfmTableStru::buildTriggerPage()
{
    tabTrigg = page("tabTrigg");
    auto *split = new QSplitter(Qt::Vertical, tabTrigg);
    dsTrigg = listModel(this, {QStringLiteral("TRIGGER_NAME"), QStringLiteral("STATUS"), QStringLiteral("TRIGGER_TYPE"),
                               QStringLiteral("TRIGGERING_EVENT"), QStringLiteral("REFERENCING_NAMES"),
                               QStringLiteral("WHEN_CLAUSE"), QStringLiteral("DESCRIPTION")});
    dbgTrigg = grid(split, "dbgTrigg", dsTrigg);
    meTrigg = memo(split, "meTrigg", true);
    (new QVBoxLayout(tabTrigg))->addWidget(split);
    pcTable->addTab(tabTrigg, QString());
    // The grid row is the position in quTrigg. loadTriggers replaces that vector before it empties
    // the grid, so for a moment a row may have no entry; the range test then shows empty text.
    connect(dbgTrigg->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot([this](const QModelIndex &i) {
        meTrigg->setPlainText(i.row() >= 0 && i.row() < int(quTrigg.size()) ? quTrigg[size_t(i.row())].body : QString());
    }));
    pmTrigg = new QMenu(this);
    mmDisableTrigger = pmTrigg->addAction(QStringLiteral("Disable"));
    mmDisableTrigger->setObjectName(QStringLiteral("mmDisableTrigger"));
    mmEnableTrigger = pmTrigg->addAction(QStringLiteral("Enable"));
    mmEnableTrigger->setObjectName(QStringLiteral("mmEnableTrigger"));
    dbgTrigg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgTrigg, &QWidget::customContextMenuRequested, this,
            safeSlot([this](const QPoint &p) { pmTrigg->popup(dbgTrigg->viewport()->mapToGlobal(p)); }));
    connect(mmDisableTrigger, &QAction::triggered, this, safeSlot(this, &TfmTableStru::mmDisableTriggerClick));
    connect(mmEnableTrigger, &QAction::triggered, this, safeSlot(this, &TfmTableStru::mmEnableTriggerClick));
}

void TfmTableStru::buildReferencePages()
{
    tabRef = page("tabRef");
    tvRef = new QTreeWidget(tabRef);
    tvRef->setObjectName(QStringLiteral("tvRef"));
    tvRef->setHeaderHidden(true);
    (new QVBoxLayout(tabRef))->addWidget(tvRef);
    pcTable->addTab(tabRef, QString());

    tabDep = page("tabDep");
    tvDep = new QTreeWidget(tabDep);
    tvDep->setObjectName(QStringLiteral("tvDep"));
    tvDep->setHeaderHidden(true);
    (new QVBoxLayout(tabDep))->addWidget(tvDep);
    pcTable->addTab(tabDep, QString());

    tabEnDis = page("tabEnDis");
    auto *l = new QVBoxLayout(tabEnDis);
    auto *bar = new QHBoxLayout;
    cbDrop = new QCheckBox;
    cbDrop->setObjectName(QStringLiteral("cbDrop"));
    btPrepare = new QPushButton;
    btPrepare->setObjectName(QStringLiteral("btPrepare"));
    btDisable = new QPushButton;
    btDisable->setObjectName(QStringLiteral("btDisable"));
    // Becomes available once btPrepareClick has saved a restoring script.
    btDisable->setEnabled(false);
    btEnable = new QPushButton;
    btEnable->setObjectName(QStringLiteral("btEnable"));
    // Becomes available only after btDisableClick has run something, so the buttons lead through
    // prepare, disable and enable in that order.
    btEnable->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{cbDrop, btPrepare, btDisable, btEnable})
        bar->addWidget(w);
    bar->addStretch();
    l->addLayout(bar);
    // Both memos can be edited, and what runs is the text they hold at that moment, so changes
    // made by hand count.
    meBrisi = memo(tabEnDis, "meBrisi", false);
    meNazaj = memo(tabEnDis, "meNazaj", false);
    l->addWidget(meBrisi, 1);
    l->addWidget(meNazaj, 1);
    pcTable->addTab(tabEnDis, QString());
    connect(cbDrop, &QCheckBox::clicked, this, safeSlot(this, &TfmTableStru::cbDropClick));
    connect(btPrepare, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btPrepareClick));
    connect(btDisable, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btDisableClick));
    connect(btEnable, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btEnableClick));
}

void TfmTableStru::buildViewPage()
{
    tabView = page("tabView");
    auto *l = new QVBoxLayout(tabView);
    cbMaterlaizedView = new QCheckBox(QStringLiteral("Materialized views"));
    cbMaterlaizedView->setObjectName(QStringLiteral("cbMaterlaizedView"));
    l->addWidget(cbMaterlaizedView);
    auto *split = new QSplitter(Qt::Vertical, tabView);
    dsViews = listModel(this, {QStringLiteral("OWNER"), QStringLiteral("VIEW_NAME")});
    dbgViews = grid(split, "dbgViews", dsViews);
    meView = memo(split, "meView", true);
    l->addWidget(split, 1);
    pcTable->addTab(tabView, QString());
    connect(cbMaterlaizedView, &QCheckBox::clicked, this, safeSlot(this, &TfmTableStru::cbMaterlaizedViewClick));
    // Same pairing as for the triggers: the row picks the text from quViews, and a row outside the
    // vector shows nothing.
    connect(dbgViews->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot([this](const QModelIndex &i) {
        meView->setPlainText(i.row() >= 0 && i.row() < int(quViews.size()) ? quViews[size_t(i.row())].text : QString());
    }));
}

void TfmTableStru::buildFavourites()
{
    paSelected = new QWidget(this);
    paSelected->setObjectName(QStringLiteral("paSelected"));
    paSelected->setFixedWidth(230);
    auto *l = new QVBoxLayout(paSelected);
    auto *bar = new QHBoxLayout;
    laSelection = new QLabel;
    spInsert = new QToolButton;
    spInsert->setObjectName(QStringLiteral("spInsert"));
    spInsert->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    spDelete = new QToolButton;
    spDelete->setObjectName(QStringLiteral("spDelete"));
    spDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // Off until a top-level entry is current.
    spDelete->setEnabled(false);
    btSaveSelected = new QPushButton;
    btSaveSelected->setObjectName(QStringLiteral("btSaveSelected"));
    bar->addWidget(laSelection);
    bar->addStretch();
    bar->addWidget(spInsert);
    bar->addWidget(spDelete);
    l->addLayout(bar);
    tvSelected = new QTreeWidget(paSelected);
    tvSelected->setObjectName(QStringLiteral("tvSelected"));
    tvSelected->setHeaderHidden(true);
    l->addWidget(tvSelected, 1);
    l->addWidget(btSaveSelected);
    connect(spInsert, &QToolButton::clicked, this, safeSlot(this, &TfmTableStru::spInsertClick));
    connect(spDelete, &QToolButton::clicked, this, safeSlot(this, &TfmTableStru::spDeleteClick));
    connect(btSaveSelected, &QPushButton::clicked, this, safeSlot(this, &TfmTableStru::btSaveSelectedClick));
    connect(tvSelected, &QTreeWidget::itemClicked, this, safeSlot([this](QTreeWidgetItem *i) { tvSelectedClick(i); }));
    // tvSelectedChange; only whole favourites are deleted, so every one keeps its two children.
    connect(tvSelected, &QTreeWidget::currentItemChanged, this,
            safeSlot([this](QTreeWidgetItem *i) { spDelete->setEnabled(i && !i->parent()); }));
}

// Fills in every caption and the message texts used later. The constructor calls it once all pages
// exist, since it writes into widgets of each of them.
void TfmTableStru::setLanguage()
{
    const QString lg = lang();
    auto t = [&](const char *e, const char *s) { return langText(lg, e, s); };
    const bool slo = isSlovene(lg);
    setWindowTitle(t("Table structure", "TABELE-strukture,podatki..."));
    // Both lists need the nine titles in the order of admin::columnGridRow. Other methods read
    // this grid by position, not by title: 0 is the mark, 1 the name and 2 the type.
    sgColumns->setHorizontalHeaderLabels(
        slo ? QStringList{QStringLiteral("Prik."), QStringLiteral("Ime polja"), QStringLiteral("Tip"), QStringLiteral("Dol"),
                          QStringLiteral("Dec"), QStringLiteral("Prazno"), QStringLiteral("Komentar"),
                          QStringLiteral("Zap.št"), QStringLiteral("Prednast.")}
            : QStringList{QStringLiteral("Show"), QStringLiteral("Column name"), QStringLiteral("Type"), QStringLiteral("Len"),
                          QStringLiteral("Prec"), QStringLiteral("Null"), QStringLiteral("Comment"), QStringLiteral("id"),
                          QStringLiteral("Default")});
    sgIndex->setHorizontalHeaderLabels({t("Index Name", "Indeks"), t("Columns", "Polje")});
    sgConstraints->setHorizontalHeaderLabels({t("Constraint Name", "Konstraint"),
                                              t("Primary Key / Value", "Primarni ključ /Vrednost"), t("Type", "Tip"),
                                              t("Status", "Status")});
    laUser->setText(t("Owner:", "Upor.:"));
    laKolona->setText(t("Column:", "Polje:"));
    laTabela->setText(t("Table:", "Tabela:"));
    cbCol->setText(t("Search columns", "Iskanje kolon"));
    laSelection->setText(t("Selection", "Izbira"));
    // Pairs captions with page widgets instead of tab numbers, so the order of the entries need
    // not follow the order of the tabs.
    const struct {
        QWidget *page;
        const char *eng, *slo;
    } pages[] = {{tabTables, "Tables", "Tabele"},
                 {tabData, "D A T A", "P O D A T K I"},
                 {TabColumns, "Columns", "Struktura"},
                 {tabIndexs, "Indexes", "Indeksi"},
                 {tabConstr, "Constraints", "Konstrainti"},
                 {tabTrigg, "Triggers", "Trigerji"},
                 {tabRef, "References", "Reference"},
                 {tabDep, "Dependencies", "Odvisnosti"},
                 {tabEnDis, "Enable/Disable", "Ukini/Dovoli"},
                 {tabView, "VIEWS", "VIEWS"}};
    for (const auto &p : pages)
        pcTable->setTabText(pcTable->indexOf(p.page), t(p.eng, p.slo));
    // The shared captions come from the main window where it has them; otherwise the English text
    // stands.
    btRefresh->setText(fmMain && !fmMain->nizRefresh.isEmpty() ? fmMain->nizRefresh : QStringLiteral("&Refresh"));
    btExit->setText(fmMain && !fmMain->nizExit.isEmpty() ? fmMain->nizExit : QStringLiteral("E&xit"));
    btSaveSelected->setText(fmMain && !fmMain->nizSave.isEmpty() ? fmMain->nizSave : QStringLiteral("Save"));
    // Kept as members because cbDropClick swaps these four captions long after this method has
    // ended.
    nizDrop = t("Drop References", "Briši reference");
    nizCreate = t("Create References", "Kreiraj reference");
    nizDisable = t("Disable References", "Izklopi reference");
    nizEnable = t("Enable References", "Vklopi reference");
    nizBack = t("Script is saved into ", "Skripta je shranjena v datoteko ");
    nizSucc = t("SUCCESFULL", "USPEŠNO");
    nizUnSucc = t("UNSUCCESFULL", "NEUSPEŠNO");
    nizEmpty = t("The script is empty: nothing was run.", "Skripta je prazna: nič ni bilo izvedeno.");
    nizRestore = t("Restoring script: ", "Skripta za obnovo: ");
    nizKept = t("The new script has no statements; the restoring script is kept: ",
                "Nova skripta nima stavkov; skripta za obnovo ostane: ");
    cbDrop->setText(t("Drop option", "Tip brisanja"));
    btPrepare->setText(t("Prepare Script", "Pripravi skripto"));
    // These captions fit an unticked cbDrop, the state the box starts in.
    btDisable->setText(t("Disable  References", "Izklopi reference"));
    btEnable->setText(t("Enable References", "Vklopi reference"));
}

// --- state ---

QString TfmTableStru::link() const
{
    // " prod " becomes "PROD", so spelling variants of one link share a cache key; an empty result
    // means the local database.
    return cbDBLink->currentText().trimmed().toUpper();
}

// Built anew for each call, so it takes the link chosen at that moment. It dereferences fmMain:
// callers need a main window.
admin::Dictionary TfmTableStru::dictionary() const
{
    return admin::Dictionary(*fmMain->osOracle, link());
}

void TfmTableStru::showError(const QString &text) const
{
    ShowMsgBox(text, mtError, msgButtons({mbOK}), 0, lang());
}

// Reports a failure itself and returns false, so callers change the grid or reload only after a
// statement that went through.
bool TfmTableStru::execDyn(const QString &sql)
{
    try {
        db::TOracleQuery q(fmMain->osOracle);
        q.SQL = sql;
        q.Execute();
        return true;
    } catch (const std::exception &e) {
        ShowMsgBox(db::errorText(e), mtInformation, msgButtons({mbOK}), 0, lang());
        return false;
    }
}

// Marks the pages as not loaded but leaves what they show; each is read again when it next comes
// to the front.
void TfmTableStru::clearCaches()
{
    for (QString *c : {&ctConstraints, &ctIndexes, &ctTriggers, &ctViews, &ctReferences, &ctDependencies, &ctTabCol, &ctData})
        c->clear();
}

namespace {
// What a page cache holds: the table it was loaded for, with its owner and link.
QString cacheKey(const QString &owner, const QString &table, const QString &link)
{
    // Gives "HR.EMP@" for the local table and "HR.EMP@PROD" through a link, so equal names in two
    // databases stay apart. An empty key means that no table is chosen, and most loaders then do
    // nothing.
    return table.isEmpty() ? QString() : owner + QLatin1Char('.') + table + QLatin1Char('@') + link;
}
} // namespace

// Changes the names only and loads nothing. The page caches need no clearing here, because their
// keys no longer match once the owner or the table differs.
void TfmTableStru::setCurrentTable(const QString &owner, const QString &table)
{
    currOwner = owner;
    currTableName = table;
    laCurrTable->setText(table);
    btPrepare->setEnabled(true);
}

void TfmTableStru::btStruClick()
{
    pcTable->setCurrentWidget(tabTables);
    if (!fmMain)
        return;
    try {
        const admin::Dictionary d = dictionary();
        std::vector<QStringList> rows;
        // The typed text is a prefix: "EMP" searches "EMP%", and an empty edit searches "%", every
        // table. The owner gets the same treatment, so "HR" also finds the tables of "HR2" and
        // each row has to carry its own owner.
        for (const auto &t : d.tables(cbUser->currentText() + QLatin1Char('%'), edTabela->text() + QLatin1Char('%')))
            rows.push_back({t.owner, t.name, t.tablespace});
        setRows(dsTables, rows);
        if (cbCol->isChecked()) {
            rows.clear();
            for (const auto &c : d.columnsLike(cbUser->currentText(), edTabela->text() + QLatin1Char('%'),
                                               edKolona->text() + QLatin1Char('%'))) {
                // The grid row is built only to reuse its formatted texts: positions 3, 4, 5 and 7
                // are length, precision, nullable and id, which go under the matching titles of
                // dsColumns.
                const QStringList g = admin::columnGridRow(c, false);
                rows.push_back({c.owner, c.table, c.name, c.dataType, g[3], g[4], g[5], g[7], c.defaultValue});
            }
            setRows(dsColumns, rows);
        }
    } catch (const std::exception &e) {
        showError(db::errorText(e));
    }
    // The focus goes to the list that cbColClick left visible.
    if (cbCol->isChecked())
        dbgKolone->setFocus();
    else
        dbgTables->setFocus();
}

// Also called after a successful drop or trigger switch. The emptied keys make the dictionary
// pages read again when next shown, and pcTableChange sees to the page in front at once.
void TfmTableStru::btRefreshClick()
{
    clearCaches();
    pcTableChange();
}

// The two lists exclude each other. Switching off also clears the column pattern, so an old one
// does not come back with the next column search.
void TfmTableStru::cbColClick()
{
    const bool on = cbCol->isChecked();
    edKolona->setEnabled(on);
    dbgKolone->setVisible(on);
    dbgTables->setVisible(!on);
    if (!on)
        edKolona->clear();
}

void TfmTableStru::cbUserChange()
{
    const QString owner = cbUser->currentText();
    // Runs for every character typed, so "HR" passes through "H" first; the caches are dropped
    // only when the owner really differs from the one last stored.
    if (owner != currOwner)
        clearCaches();
    currOwner = owner;
}

void TfmTableStru::cbUserExit()
{
    cbUserChange();
}

// Applies a change of link: hides the pages not offered through one, takes over the link's user as
// owner, and drops the caches. The tables, data, columns, indexes and triggers pages stay.
void TfmTableStru::cbDBLinkChange()
{
    const bool viaLink = !link().isEmpty();
    for (QWidget *p : {tabConstr, tabDep, tabEnDis, tabRef, tabView})
        pcTable->setTabVisible(pcTable->indexOf(p), !viaLink);
    // A link typed rather than chosen has no user: the owner stays.
    const int i = cbDBLink->findText(link());
    // Item 0 is the empty one, so i = 3 takes user 2; a typed link is not found, giving -1, and is
    // passed over.
    if (viaLink && i > 0 && i - 1 < bDbaLinks_user.size())
        cbUser->setEditText(bDbaLinks_user[i - 1]);
    else if (!viaLink)
        cbUser->setEditText(QString());
    // Needed even when the owner text stays the same: then cbUserChange does not run, yet the
    // pages belong to another database.
    clearCaches();
}

void TfmTableStru::dsTablesDataChange()
{
    const int row = dbgTables->currentIndex().row();
    if (row < 0)
        return;
    const QString table = dsTables->item(row, 1)->text();
    // Compared before setCurrentTable overwrites the old names; afterwards the two would always be
    // equal.
    const bool changed = table != currTableName || dsTables->item(row, 0)->text() != currOwner;
    // The row's owner: an owner pattern may list tables of several owners.
    setCurrentTable(dsTables->item(row, 0)->text(), table);
    // A condition typed for the previous table may name columns this one does not have.
    edFilter->clear();
    if (changed) {
        try {
            // Read at once, whatever page is in front, because the data page takes its marked
            // columns and the LOB check from this grid.
            loadColumns();
        } catch (const std::exception &e) {
            showError(db::errorText(e));
        }
    }
    // The columns page has just been served above; any other page still has to load for the new
    // table.
    if (pcTable->currentWidget() != TabColumns)
        loadActivePage();
}

void TfmTableStru::dsColumnsDataChange()
{
    const int row = dbgKolone->currentIndex().row();
    // Only moves made by the user count: refilling the list changes the current row too, but
    // without the focus being in it.
    if (row < 0 || !dbgKolone->hasFocus())
        return;
    setCurrentTable(dsColumns->item(row, 0)->text(), dsColumns->item(row, 1)->text());
}

// A click on a table row makes the table current, drops the scripts of the previous one and opens
// the data page.
void TfmTableStru::dbgTablesCellClick()
{
    const int row = dbgTables->currentIndex().row();
    if (row < 0)
        return;
    setCurrentTable(dsTables->item(row, 0)->text(), dsTables->item(row, 1)->text());
    meBrisi->clear();
    meNazaj->clear();
    btDisable->setEnabled(false); // its script is gone with the memos
    // Lets waiting events, repaints among them, through before the query for the data page starts.
    QApplication::processEvents();
    if (fmMain)
        setWindowTitle(currTableName + QStringLiteral("  (") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer +
                       QLatin1Char(')'));
    // Changing the tab already runs pcTableChange and with it loadActivePage. The further call
    // below finds the statement unchanged and, with the dataset open, only sets the focus.
    pcTable->setCurrentWidget(tabData);
    loadActivePage();
}

// Leaving the table edit makes the list's current row the current table again, even if a favourite
// had chosen another since. The scripts go with it, as they name the table they were prepared for.
void TfmTableStru::edTabelaExit()
{
    const int row = dbgTables->currentIndex().row();
    if (row < 0 || currTableName.isEmpty())
        return;
    setCurrentTable(dsTables->item(row, 0)->text(), dsTables->item(row, 1)->text());
    meBrisi->clear();
    meNazaj->clear();
    btDisable->setEnabled(false); // its script is gone with the memos
}

void TfmTableStru::pcTableChange()
{
    // The signal comes after the change, so shownPage still names the page that was left; only
    // leaving the data page closes its memo.
    if (shownPage == tabData && pcTable->currentWidget() != tabData)
        tabDataExit();
    shownPage = pcTable->currentWidget();
    // The views page is the one that works without a table: it searches by owner and by the text
    // in edTabela.
    if (currTableName.isEmpty() && pcTable->currentWidget() != tabView)
        return;
    btStru->setDefault(true);
    btWhere->setDefault(false);
    loadActivePage();
}

// Single entry for loading the page in front. Errors of all loaders end here in a message box, so
// the loaders themselves do not catch them. The tables and Enable/Disable pages have no loader, as
// their contents come from buttons.
void TfmTableStru::loadActivePage()
{
    if (!fmMain)
        return;
    QWidget *p = pcTable->currentWidget();
    try {
        if (p == tabIndexs)
            loadIndexes();
        else if (p == tabConstr)
            loadConstraints();
        else if (p == tabTrigg)
            loadTriggers();
        else if (p == tabView)
            loadViews();
        else if (p == TabColumns)
            loadColumns();
        else if (p == tabData)
            loadData();
        else if (p == tabRef)
            loadReferences();
        else if (p == tabDep)
            loadDependencies();
    } catch (const std::exception &e) {
        // The page stays unloaded.
        showError(db::errorText(e));
    }
}

// The pattern of the cached loaders: build the key, leave if it matches or no table is chosen,
// read, show, then store the key.
void TfmTableStru::loadIndexes()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctIndexes == key || key.isEmpty())
        return;
    std::vector<QStringList> rows;
    for (const auto &i : dictionary().indexes(currOwner, currTableName))
        rows.push_back(admin::indexGridRow(i));
    setRows(sgIndex, rows);
    // Stored last: if the read throws, the old key stays and the next visit tries again.
    ctIndexes = key;
}

void TfmTableStru::loadConstraints()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctConstraints == key || key.isEmpty())
        return;
    setRows(sgConstraints, admin::constraintGridRows(dictionary().constraints(currOwner, currTableName)));
    // Titles and check conditions whole; a long condition gets a scroll bar.
    sgConstraints->resizeColumnsToContents();
    ctConstraints = key;
}

void TfmTableStru::loadTriggers()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctTriggers == key || key.isEmpty())
        return;
    // Kept beyond the grid rows, because the body shown in the memo and the owner used for
    // switching are not grid columns.
    quTrigg = dictionary().triggers(currOwner, currTableName);
    std::vector<QStringList> rows;
    for (const auto &t : quTrigg)
        rows.push_back({t.name, t.status, t.type, t.event, t.referencing, t.whenClause, t.description});
    setRows(dsTrigg, rows);
    meTrigg->clear();
    // Selecting the first row runs the row-change handler, which fills the memo with its body.
    if (!quTrigg.empty())
        dbgTrigg->setCurrentIndex(dsTrigg->index(0, 0));
    ctTriggers = key;
}

void TfmTableStru::loadViews()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    // Unlike the other loaders it goes on with an empty key: without a table the views are read on
    // every visit.
    if (!ctViews.isEmpty() && ctViews == key)
        return;
    // An empty edit asks for "*". When the probe in the constructor failed, p_viewAll is false and
    // an empty text goes to the dictionary instead.
    const QString text = edTabela->text().isEmpty() ? QStringLiteral("*") : edTabela->text();
    quViews = dictionary().views(currOwner + QLatin1Char('%'), p_viewAll ? text : QString(),
                                 cbMaterlaizedView->isChecked());
    std::vector<QStringList> rows;
    for (const auto &v : quViews)
        rows.push_back({v.owner, v.name});
    setRows(dsViews, rows);
    meView->clear();
    if (!quViews.empty())
        dbgViews->setCurrentIndex(dsViews->index(0, 0));
    if (!currTableName.isEmpty())
        ctViews = key;
}

void TfmTableStru::cbMaterlaizedViewClick()
{
    // The tick is not part of the cache key, so without this the page would keep the list of the
    // other kind.
    ctViews.clear();
    loadActivePage();
}

QTreeWidgetItem *TfmTableStru::currentFavourite() const
{
    QTreeWidgetItem *i = tvSelected->currentItem();
    // Only a top-level entry counts, and it needs both children, since callers use child 0 (the
    // columns) and child 1 (the filter) without testing again.
    if (!i || i->parent() || i->childCount() < 2)
        return nullptr;
    QString table, owner;
    admin::splitFavourite(i->text(0), table, owner);
    // The entry counts only while its table is the current one; otherwise marks or a filter of
    // this table would be written into another table's favourite.
    return table == currTableName ? i : nullptr;
}

void TfmTableStru::loadColumns()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctTabCol == key || key.isEmpty())
        return;
    auto cols = dictionary().columns(currOwner, currTableName);
    admin::sortColumns(cols, cbColOrder->currentText());
    // With a matching favourite selected, the marks come from its saved column list; without one
    // every column starts unmarked.
    const QTreeWidgetItem *fav = currentFavourite();
    std::vector<QStringList> rows;
    for (const auto &c : cols)
        rows.push_back(admin::columnGridRow(c, fav && admin::favouriteHasColumn(fav->child(0)->text(0), c.name)));
    setRows(sgColumns, rows);
    ctTabCol = key;
}

void TfmTableStru::cbColOrderChange()
{
    // The order is not part of the key, so the key is emptied to make loadColumns read and sort
    // again.
    ctTabCol.clear();
    if (currTableName.isEmpty() || !fmMain)
        return;
    // Keep the marks the user set: they are the data page's column choice.
    const QStringList marked = markedColumns();
    try {
        loadColumns();
    } catch (const std::exception &e) {
        showError(db::errorText(e));
    }
    // The marks are put back by name, since sorting has moved the rows: a "+" on NAME follows NAME
    // to its new row. This also overrides marks that loadColumns took from a favourite.
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        sgColumns->item(r, 0)->setText(marked.contains(cell(sgColumns, r, 1)) ? QStringLiteral("+") : QStringLiteral(" "));
}

// Gives the names in grid order, so the sorting chosen in cbColOrder also decides the order of the
// names handed on.
QStringList TfmTableStru::markedColumns() const
{
    QStringList out;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        if (cell(sgColumns, r, 0) == QLatin1String("+"))
            out << cell(sgColumns, r, 1);
    return out;
}

void TfmTableStru::loadData()
{
    ctData = cacheKey(currOwner, currTableName, link());
    btStru->setDefault(false);
    btWhere->setDefault(false);
    // Has to come before markedColumns, which would otherwise read the marks of the table shown
    // earlier.
    loadColumns();
    const QString base = admin::dataStatement(currOwner, currTableName, link(), markedColumns());
    // The query runs again only if the statement differs or nothing is open. Coming back to the
    // page with the same table and marks keeps the fetched rows, the position and any pending
    // edit.
    if (base != dataBase || !quData->Active()) {
        dataBase = base;
        btWhereClick();
    }
    dbgData->setFocus();
}

// Runs the base statement with the typed filter. loadData calls it when the statement has changed,
// and the Where button and Enter in the filter call it directly.
void TfmTableStru::btWhereClick()
{
    const QString filter = admin::upperOutsideLiterals(edFilter->text());
    // The converted text goes back into the edit, so what is shown is also what runs and what the
    // favourite keeps.
    edFilter->setText(filter);
    if (dataBase.isEmpty())
        return;
    // Reading the rows again ends a pending edit: written, or dropped after its refusal was shown.
    if (!postData())
        quData->Cancel();
    // Noted before the query, because a failed query is tried once more without the LOB columns.
    bool hasLob = false;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        hasLob = hasLob || admin::isLobType(cell(sgColumns, r, 2));
    quData->Close();
    quData->SQL = admin::withFilter(dataBase, filter);
    // Rows read through a link are for viewing only.
    quData->ReadOnly = !link().isEmpty();
    bool failed = false;
    try {
        quData->Open();
    } catch (const db::EOracleError &e) {
        failed = true;
        showError(QStringLiteral("SQL :\r\n") + quData->SQL + QStringLiteral("\r\n\r\n") + e.Message() +
                  QStringLiteral("\r\nLine : ") + QString::number(e.ErrorLine()) + QStringLiteral("  Pos:") +
                  QString::number(e.ErrorPosition()));
    } catch (const std::exception &e) {
        failed = true;
        showError(QStringLiteral("SQL :\r\n") + quData->SQL + QStringLiteral("\r\n\r\n") + db::errorText(e));
    }
    // The selected favourite takes the filter even when the query failed; it reaches the INI file
    // only with Save.
    if (QTreeWidgetItem *fav = currentFavourite())
        fav->child(1)->setText(0, filter);
    if (failed && hasLob) {
        bool changed = false;
        for (int r = 0; r < sgColumns->rowCount(); ++r) {
            // Marks every column except the LOBs: for ID, NAME and a LOB column the marks become
            // "+", "+" and " ".
            const QString mark = admin::isLobType(cell(sgColumns, r, 2)) ? QStringLiteral(" ") : QStringLiteral("+");
            changed = changed || cell(sgColumns, r, 0) != mark;
            sgColumns->item(r, 0)->setText(mark);
        }
        // loadData comes back into this method with the new marks. If the query fails again, the
        // marks are already as wanted, changed stays false and the retries end.
        if (changed)
            loadData();
    }
}

void TfmTableStru::dbgDataTitleClick(int column)
{
    // With the memo open, a click on any title only closes it; the next click acts on its column.
    if (dbCelMemo->isVisible()) {
        hideCelMemo();
        return;
    }
    if (!quData->Active() || column < 0 || column >= quData->FieldCount())
        return;
    // One click has two meanings: titleClick looks at the filter and the column name and says
    // whether the filter is being extended. If it is, the new text goes into the edit and no memo
    // opens.
    const admin::TitleClick t = admin::titleClick(edFilter->text(), quData->FieldName(column));
    if (t.extend) {
        edFilter->setText(t.filter);
        return;
    }
    // The name is kept, not the position, since a reread with other marks can move the column or
    // leave it out.
    celMemoField = quData->FieldName(column);
    showCelMemo();
    dbCelMemo->show();
}

// Copies the current row's value of the chosen field into the memo. It is called on every row
// change, edit and reset, and an empty celMemoField means that no memo is open.
void TfmTableStru::showCelMemo()
{
    if (celMemoField.isEmpty())
        return;
    const int column = quData->Active() ? quData->FieldIndex(celMemoField) : -1;
    if (column < 0) {
        // The rows read again lack the field.
        hideCelMemo();
        return;
    }
    // Without a current row the first one is shown; if there are no records at all, the test below
    // gives empty text.
    const int row = dbgData->currentIndex().isValid() ? dbgData->currentIndex().row() : 0;
    dbCelMemo->setPlainText(row < quData->RecordCount() ? db::variantToString(quData->Value(row, column)) : QString());
}

void TfmTableStru::hideCelMemo()
{
    // The empty name is what marks the memo as closed; hiding the widget alone would let the next
    // row change fill it again.
    celMemoField.clear();
    dbCelMemo->clear();
    dbCelMemo->hide();
}

void TfmTableStru::tabDataExit()
{
    hideCelMemo();
}

bool TfmTableStru::postData()
{
    // True means that no edit is pending any more: there was none, an empty new row was dropped,
    // or the row was written. False means the row was refused and is still being edited, so the
    // caller has to stay on it or cancel.
    if (!quData->Active() || quData->State() == db::TOracleDataSet::dsBrowse)
        return true;
    // A new row left untouched is dropped, not written as a row of NULLs.
    if (emptyNewRow()) {
        dsData->Cancel();
        return true;
    }
    return dsData->Post();
}

// Tells an inserted row in which every field is still null; one value is enough to make it a row
// worth writing. A changed existing row never counts as empty.
bool TfmTableStru::emptyNewRow() const
{
    if (!quData->Active() || quData->State() != db::TOracleDataSet::dsInsert)
        return false;
    for (int c = 0; c < quData->FieldCount(); ++c)
        if (!quData->FieldIsNull(c))
            return false;
    return true;
}

// Adds a row above the current one (before) or at the end. The result tells whether the key was
// used up: false lets the grid treat it as an ordinary key, and true also covers the cases where
// no row could be added.
bool TfmTableStru::newDataRow(bool before, QWidget *editor)
{
    if (!quData->Active() || !quData->CanModify())
        return false;
    const QModelIndex current = dbgData->currentIndex();
    // Down adds a row only from the last one, and only when everything is fetched. With 50 rows
    // loaded, row 48 just moves on, and so does row 49 while more rows wait in the database.
    if (!before && ((current.isValid() && current.row() < dsData->rowCount() - 1) || dsData->canFetchMore({})))
        return false;
    if (editor) {
        // The typed value goes to its row first, as a move to another row takes it.
        QAbstractItemDelegate *d = dbgData->itemDelegateForIndex(current);
        emit d->commitData(editor);
        emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Down on a new row that is still empty adds no second one.
    if (!before && emptyNewRow())
        return true;
    // A refused row keeps the edit; the key is used up so that the grid does not leave that row.
    if (!postData())
        return true;
    const int column = current.isValid() ? current.column() : 0;
    // Insert takes the place of the current row, so at row 3 the new row becomes row 3. Without a
    // current row the -1 is raised to 0, and the limit allows for rows that went away with the
    // post.
    const int at = before ? std::max(0, std::min(current.row(), dsData->rowCount())) : dsData->rowCount();
    if (!dsData->insertRows(at, 1))
        return true;
    // The same column stays current, so typing continues where it was.
    dbgData->setCurrentIndex(dsData->index(at, column));
    return true;
}

void TfmTableStru::dbgDataRowChange(const QModelIndex &current, const QModelIndex &previous)
{
    // The row being edited, or -1 when nothing is pending. A move within the edited row keeps the
    // numbers equal and posts nothing.
    const int edited = quData->Active() && quData->State() != db::TOracleDataSet::dsBrowse ? quData->RecNo() : -1;
    if (edited >= 0 && current.row() != edited && !postData()) {
        // Refused: back to the edited row once the move that left it is done.
        const int column = previous.isValid() ? previous.column() : 0;
        // Runs from the event loop, as the selection is still changing here. Tied to this, the
        // call is dropped if the window is gone by then; the row test covers a list that has
        // become shorter.
        QTimer::singleShot(0, this, [this, edited, column] {
            if (edited < dsData->rowCount())
                dbgData->setCurrentIndex(dsData->index(edited, column));
        });
        return;
    }
    showCelMemo();
}

void TfmTableStru::toggleMark(int row)
{
    if (row < 0 || row >= sgColumns->rowCount())
        return;
    QTableWidgetItem *i = sgColumns->item(row, 0);
    // Anything other than "+" counts as unmarked and becomes "+".
    i->setText(i->text() == QLatin1String("+") ? QStringLiteral(" ") : QStringLiteral("+"));
}

void TfmTableStru::sgColumnsClick(int row, int column)
{
    // A selection that a key caused does not toggle.
    if (column == 0 && statTastGrCol.isEmpty())
        toggleMark(row);
    statTastGrCol.clear();
}

void TfmTableStru::sgColumnsExit()
{
    // Keeps the marks as "ID,NAME" in the selected favourite, where loadColumns looks for them
    // next time. Only the tree changes; the file is written by btSaveSelectedClick.
    if (QTreeWidgetItem *fav = currentFavourite())
        fav->child(0)->setText(0, markedColumns().join(QLatin1Char(',')));
}

// Gathers the key, focus and double-click handling of the filtered widgets. True ends an event
// here; the others still reach their widget after the extra work.
bool TfmTableStru::eventFilter(QObject *o, QEvent *e)
{
    if (o == sgColumns && e->type() == QEvent::KeyPress) {
        // Space is used up, so the grid does not also act on it.
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space) {
            statTastGrCol = QStringLiteral("SPACE");
            toggleMark(sgColumns->currentRow());
            statTastGrCol.clear();
            return true;
        }
        statTastGrCol = QStringLiteral("NE");
    } else if (o == sgColumns && e->type() == QEvent::FocusOut) {
        sgColumnsExit();
    } else if (o == edTabela && e->type() == QEvent::FocusOut) {
        edTabelaExit();
    } else if (o == edFilter && e->type() == QEvent::FocusIn) {
        // edFilterEnter
        if (edFilter->text().isEmpty())
            edFilter->setText(QStringLiteral("WHERE "));
        btWhere->setDefault(true);
    } else if (o == dbCelMemo && e->type() == QEvent::FocusIn) {
        // The height is remembered before the memo grows: 89 becomes 229 while it has the focus
        // and goes back to 89 when it loses it.
        svHeightCelMemo = dbCelMemo->height();
        dbCelMemo->setFixedHeight(svHeightCelMemo + 140);
    } else if (o == dbCelMemo && e->type() == QEvent::FocusOut) {
        dbCelMemo->setFixedHeight(svHeightCelMemo);
    } else if (o == dbCelMemo && e->type() == QEvent::MouseButtonDblClick) {
        hideCelMemo();
    } else if (o == dbgData && e->type() == QEvent::KeyPress) {
        // Enter in an open editor reaches the grid too, before the editor's value
        // is set: that one is posted when the editor closes (closeEditor).
        const auto *k = static_cast<QKeyEvent *>(e);
        // The open editor of the current cell, or null when none is open. It decides who posts the
        // row, and newDataRow needs it to bring the typed value in first.
        QWidget *editor = dbgData->indexWidget(dbgData->currentIndex());
        // The keypad flag is ignored, so its arrow keys count as plain ones, while Shift or Ctrl
        // with Down keeps its usual meaning in the grid.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!editor && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter))
            postData();
        else if (plain && k->key() == Qt::Key_Down && newDataRow(false, editor))
            return true;
        else if (plain && !editor && k->key() == Qt::Key_Insert && newDataRow(true, nullptr))
            return true;
    }
    return QWidget::eventFilter(o, e);
}

// --- favourites ---

void TfmTableStru::addFavourite(const QString &text, const QString &columns, const QString &filter)
{
    // Every favourite has the same shape: the top item is the name, child 0 the columns and child
    // 1 the filter. currentFavourite, tvSelectedClick and the saving depend on these positions.
    auto *top = new QTreeWidgetItem(tvSelected, {text});
    new QTreeWidgetItem(top, {columns});
    new QTreeWidgetItem(top, {filter});
}

void TfmTableStru::readFavourites()
{
    // Emptied first, so reading again replaces the entries instead of doubling them.
    tvSelected->clear();
    const ProfileFile ini(iniName());
    for (const admin::Favourite &f : admin::readFavourites(ini))
        addFavourite(f.table, f.columns, f.filter);
}

void TfmTableStru::spInsertClick()
{
    const int row = dbgTables->currentIndex().row();
    if (row < 0)
        return;
    // The name is table, then owner: EMP of HR is stored as "EMP.HR", the form that splitFavourite
    // takes apart.
    addFavourite(dsTables->item(row, 1)->text() + QLatin1Char('.') + cbUser->currentText());
    paSelected->show();
}

// Adds the whole table of the column that was double-clicked; the column itself is not taken over.
void TfmTableStru::dbgKoloneDblClick()
{
    const int row = dbgKolone->currentIndex().row();
    if (row < 0)
        return;
    addFavourite(dsColumns->item(row, 1)->text() + QLatin1Char('.') + currOwner);
    paSelected->show();
}

void TfmTableStru::spDeleteClick()
{
    QTreeWidgetItem *i = tvSelected->currentItem();
    // Deleting the item also takes it out of the tree, together with its two children.
    if (i && !i->parent())
        delete i;
}

void TfmTableStru::tvSelectedClick(QTreeWidgetItem *item)
{
    if (!item || item->parent())
        return;
    // The owner starts as the current one and so stands unless splitFavourite supplies another.
    QString table, owner = currOwner;
    admin::splitFavourite(item->text(0), table, owner);
    const bool changed = table != currTableName || owner != currOwner;
    setCurrentTable(owner, table);
    // Set before the page loads, so a query started below already uses the favourite's filter.
    edFilter->setText(item->childCount() > 1 ? item->child(1)->text(0) : QString());
    if (changed)
        ctTabCol.clear();
    try {
        loadColumns();
    } catch (const std::exception &e) {
        showError(db::errorText(e));
        // Stops here because the data page would otherwise build its statement from marks that are
        // still those of the old columns.
        return;
    }
    if (pcTable->currentWidget() != TabColumns)
        loadActivePage();
}

void TfmTableStru::btSaveSelectedClick()
{
    std::vector<admin::Favourite> favs;
    for (int i = 0; i < tvSelected->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *t = tvSelected->topLevelItem(i);
        // Missing children are saved as empty texts, so each entry has its three parts.
        favs.push_back({t->text(0), t->childCount() > 0 ? t->child(0)->text(0) : QString(),
                        t->childCount() > 1 ? t->child(1)->text(0) : QString()});
    }
    ProfileFile ini(iniName());
    if (!admin::saveFavourites(ini, favs))
        showError(QStringLiteral("Cannot write ") + ini.fileName());
}

void TfmTableStru::SpeedButton1Click()
{
    paSelected->setVisible(!paSelected->isVisible());
    // Kept in the main window, where the constructor of the next window of this kind reads it.
    if (fmMain)
        fmMain->CurrStructureSelected = paSelected->isVisible() ? QStringLiteral("D") : QStringLiteral("N");
}

// Switches the two grids between selecting rows and editing cells. Only the widgets change:
// nothing typed into them is sent to the database from here.
void TfmTableStru::spUpdateClick()
{
    const bool edit = spUpdate->isChecked();
    for (QTableWidget *g : {sgIndex, sgConstraints}) {
        g->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        g->setEditTriggers(edit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    }
}

// --- actions ---

void TfmTableStru::pmEnDisClick()
{
    const int row = sgConstraints->currentRow();
    if (row < 0)
        return;
    // Any status other than "ENABLED" asks for enabling, the same rule as in the popup menu.
    const bool enable = cell(sgConstraints, row, 3) != QLatin1String("ENABLED");
    // After success only the status cell is changed, which saves a reread; after a failure it
    // keeps the old status.
    if (execDyn(admin::switchConstraintSql(currOwner, currTableName, cell(sgConstraints, row, 0), enable)))
        sgConstraints->item(row, 3)->setText(enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
}

void TfmTableStru::pmDeleteClick()
{
    const int row = sgConstraints->currentRow();
    // The statement runs only for a valid row, and the reload only if it went through.
    if (row >= 0 && execDyn(admin::dropConstraintSql(currOwner, currTableName, cell(sgConstraints, row, 0))))
        btRefreshClick();
}

void TfmTableStru::pmDropClick()
{
    const int row = sgIndex->currentRow();
    if (row >= 0 && execDyn(admin::dropIndexSql(currOwner, cell(sgIndex, row, 0))))
        btRefreshClick();
}

void TfmTableStru::mmDisableTriggerClick()
{
    const int row = dbgTrigg->currentIndex().row();
    // The owner comes from the trigger itself, since a trigger may belong to another schema than
    // its table.
    if (row >= 0 && row < int(quTrigg.size()) &&
        execDyn(admin::switchTriggerSql(quTrigg[size_t(row)].owner, quTrigg[size_t(row)].name, false)))
        btRefreshClick();
}

void TfmTableStru::mmEnableTriggerClick()
{
    const int row = dbgTrigg->currentIndex().row();
    if (row >= 0 && row < int(quTrigg.size()) &&
        execDyn(admin::switchTriggerSql(quTrigg[size_t(row)].owner, quTrigg[size_t(row)].name, true)))
        btRefreshClick();
}

// --- foreign keys ---

void TfmTableStru::loadReferences()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctReferences == key || key.isEmpty())
        return;
    ctReferences = key;
    tvRef->clear();
    const admin::Dictionary d = dictionary();
    // The tree is complete in memory before fillTree turns it into items. dictionaryLevel(d)
    // supplies the reading of the levels.
    fillTree(tvRef, admin::referencesTree(currOwner, currTableName, admin::dictionaryLevel(d)));
    tvRef->expandAll();
}

void TfmTableStru::loadDependencies()
{
    const QString key = cacheKey(currOwner, currTableName, link());
    if (ctDependencies == key || key.isEmpty())
        return;
    ctDependencies = key;
    tvDep->clear();
    fillTree(tvDep, admin::dependenciesTree(dictionary(), currOwner, currTableName));
    tvDep->expandAll();
}

void TfmTableStru::btPrepareClick()
{
    // Memos and button are reset before anything can fail, so after an error no old script is left
    // to be run for this table.
    meBrisi->clear();
    meNazaj->clear();
    btDisable->setEnabled(false);
    if (!fmMain || currTableName.isEmpty())
        return;
    admin::SwitchScripts s;
    try {
        // The tick is read here, so it decides between dropping and disabling at the moment the
        // scripts are made.
        s = admin::switchScripts(currOwner, currTableName,
                                 admin::primaryKeyReferences(dictionary(), currOwner, currTableName), cbDrop->isChecked());
    } catch (const std::exception &e) {
        showError(db::errorText(e));
        return;
    }
    meBrisi->setPlainText(s.off.join(QLatin1Char('\n')));
    meNazaj->setPlainText(s.on.join(QLatin1Char('\n')));
    // Remembered for later: btDisableClick saves to the same file again, and an empty name tells
    // it that nothing was prepared.
    restoreFile = admin::restoreScriptName(fmMain->currCommentsFile, currOwner, currTableName);
    // If saving fails the scripts stay visible, but Disable remains off.
    if (!saveRestoreScript(s.on))
        return;
    btDisable->setEnabled(true);
    ShowMsgBox(nizBack + restoreFile + QLatin1Char('!'), mtInformation, msgButtons({mbOK}), 0, lang());
}

bool TfmTableStru::saveRestoreScript(const QStringList &lines)
{
    QString error;
    bool kept = false;
    // Two kinds of refusal come back: kept means the new script had no statements and the existing
    // file was left alone, otherwise error says why. Both count as not saved.
    if (admin::saveRestoreScript(restoreFile, lines, &error, &kept))
        return true;
    // The saved script is the way back: without it nothing is switched off.
    showError(kept ? nizKept + restoreFile : error);
    return false;
}

admin::ScriptRun TfmTableStru::runScriptOf(QPlainTextEdit *memo, QPushButton *button)
{
    // Takes the memo's text as it is now, one entry per line, so edits made after preparing are
    // run too.
    const admin::ScriptRun r = admin::runScript(*fmMain->osOracle, memo->toPlainText().split(QLatin1Char('\n')));
    // Only an empty enabling run names the saved file, as that is where the missing statements can
    // be found.
    if (r.statements == 0)
        showError(restoreFile.isEmpty() || button != btEnable ? nizEmpty
                                                              : nizEmpty + QStringLiteral("\r\n") + nizRestore + restoreFile);
    if (!r.errors.isEmpty())
        ShowMsgBox(r.errors.join(QStringLiteral("\r\n\r\n")), mtError, msgButtons({mbOK}), 0, lang());
    // The verdict follows lastOk, while the individual errors were listed in the box before. The
    // caller decides about the buttons from the number of statements, not from this verdict.
    ShowMsgBox(button->text() + QStringLiteral("  ") + (r.lastOk ? nizSucc : nizUnSucc), mtInformation,
               msgButtons({mbOK}), 0, lang());
    return r;
}

// The steps go from a prepared file name, through saving the restoring script, to running the
// other one; each has to succeed before the next starts.
void TfmTableStru::btDisableClick()
{
    if (!fmMain)
        return;
    // The keys come back only through the saved script (dropped keys above all):
    // save it as it stands now, and switch nothing off without it.
    if (restoreFile.isEmpty()) {
        showError(QStringLiteral("No restoring script: prepare the script first."));
        return;
    }
    if (!saveRestoreScript(meNazaj->toPlainText().split(QLatin1Char('\n'))))
        return;
    // Nothing was run, so no key has changed and the buttons keep their state.
    if (runScriptOf(meBrisi, btDisable).statements == 0)
        return;
    // Done even if some statements failed, because others may have taken effect and need the way
    // back. Prepare goes off, as it would replace both memos, the restoring script included.
    btEnable->setEnabled(true);
    btPrepare->setEnabled(false);
    btDisable->setEnabled(false);
}

void TfmTableStru::btEnableClick()
{
    if (!fmMain)
        return;
    // A run of nothing switched nothing on: the way back stays offered.
    if (runScriptOf(meNazaj, btEnable).statements == 0)
        return;
    // Disable stays off: a new round starts with Prepare, which builds and saves the scripts
    // again.
    btEnable->setEnabled(false);
    btPrepare->setEnabled(true);
}

void TfmTableStru::cbDropClick()
{
    // Only the captions follow the tick here; the scripts take it into account when they are
    // prepared.
    btDisable->setText(cbDrop->isChecked() ? nizDrop : nizDisable);
    btEnable->setText(cbDrop->isChecked() ? nizCreate : nizEnable);
}

} // namespace vesk
