#pragma once
// "Table structure": tables and columns of any schema the session sees, also
// through a database link, one table at a time on pages (columns, indexes,
// constraints, triggers, views that mention it, its rows on the lazy grid),
// the favourites of section "SELECTED", and the foreign-key pages (references,
// dependencies, the switch script). The rules are in tabStru.h and refTree.h,
// the dictionary reads in dictionary.h; this file wires the controls.
#include "admin/structure/dictionary.h"
#include "admin/structure/refTree.h"

#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk::db {
class DataSetModel;
class TOracleDataSet;
}

namespace vesk {

class TThemedDBGrid;

class TfmTableStru : public QWidget {
    Q_OBJECT
public:
    explicit TfmTableStru(QWidget *parent = nullptr);
    ~TfmTableStru() override;

    // Window state.
    QString currOwner, currTableName;
    QString ctConstraints, ctIndexes, ctTriggers, ctViews, ctReferences, ctDependencies, ctTabCol, ctData;
    int svHeightCelMemo = 89;
    QString statTastGrCol;
    QString nizSucc, nizUnSucc, nizDrop, nizCreate, nizDisable, nizEnable, nizBack, nizEmpty, nizRestore, nizKept;
    bool p_viewAll = false;
    QStringList bDbaLinks_user;

    // Header.
    QComboBox *cbUser, *cbDBLink;
    QLineEdit *edTabela, *edKolona;
    QCheckBox *cbCol;
    QPushButton *btStru, *btRefresh, *btExit;
    QLabel *laCurrTable, *laUser, *laTabela, *laKolona;
    QToolButton *SpeedButton1, *spUpdate;
    // Pages.
    QTabWidget *pcTable;
    QWidget *tabTables, *tabData, *TabColumns, *tabIndexs, *tabConstr, *tabTrigg, *tabRef, *tabDep, *tabEnDis, *tabView;
    TThemedDBGrid *dbgTables, *dbgKolone, *dbgData, *dbgTrigg, *dbgViews;
    QStandardItemModel *dsTables, *dsColumns, *dsTrigg, *dsViews;
    QLineEdit *edFilter;
    QPushButton *btWhere;
    QPlainTextEdit *dbCelMemo, *meTrigg, *meView;
    QTableWidget *sgColumns, *sgIndex, *sgConstraints;
    QComboBox *cbColOrder;
    QCheckBox *cbMaterlaizedView;
    QMenu *pmConstraints, *pmIndex, *pmTrigg;
    QAction *pmEnDis, *pmDelete, *pmDrop, *mmDisableTrigger, *mmEnableTrigger;
    // References, dependencies, switch script.
    QTreeWidget *tvRef, *tvDep;
    QPlainTextEdit *meBrisi, *meNazaj;
    QCheckBox *cbDrop;
    QPushButton *btPrepare, *btDisable, *btEnable;
    // Favourites.
    QWidget *paSelected;
    QTreeWidget *tvSelected;
    QToolButton *spInsert, *spDelete;
    QPushButton *btSaveSelected;
    QLabel *laSelection;

    std::unique_ptr<db::TOracleDataSet> quData;
    db::DataSetModel *dsData;
    // The data statement without filter, as last run.
    QString dataBase;
    // The triggers and views as read (the memos show their texts).
    std::vector<admin::TriggerInfo> quTrigg;
    std::vector<admin::ViewInfo> quViews;
    // The restoring script last saved.
    QString restoreFile;
    // The field the cell viewer is bound to (empty: unbound).
    QString celMemoField;
    // The site's own application schema, last of the fixed owners.
    static inline QString siteSchema;

    // Runs one statement on the main session; shows the message on failure.
    bool execDyn(const QString &sql);
    QString link() const;

public slots:
    void btStruClick();
    void btRefreshClick();
    void btWhereClick();
    void btSaveSelectedClick();
    void cbColClick();
    void cbUserChange();
    void cbUserExit();
    void cbDBLinkChange();
    void cbColOrderChange();
    void cbMaterlaizedViewClick();
    void dsTablesDataChange();
    void dsColumnsDataChange();
    void pcTableChange();
    void dbgTablesCellClick();
    void dbgKoloneDblClick();
    void dbgDataTitleClick(int column);
    void dbgDataRowChange(const QModelIndex &current, const QModelIndex &previous);
    void tabDataExit();
    void edTabelaExit();
    void sgColumnsClick(int row, int column);
    void sgColumnsExit();
    void spInsertClick();
    void spDeleteClick();
    void SpeedButton1Click();
    void spUpdateClick();
    void tvSelectedClick(QTreeWidgetItem *item);
    void pmEnDisClick();
    void pmDeleteClick();
    void pmDropClick();
    void mmDisableTriggerClick();
    void mmEnableTriggerClick();
    void btPrepareClick();
    void btDisableClick();
    void btEnableClick();
    void cbDropClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildHeader();
    void buildTablesPage();
    void buildDataPage();
    void buildColumnsPage();
    void buildIndexPage();
    void buildConstraintPage();
    void buildTriggerPage();
    void buildViewPage();
    void buildReferencePages();
    void buildFavourites();
    void setLanguage();
    void clearCaches();
    void setCurrentTable(const QString &owner, const QString &table);
    void loadActivePage();
    void loadIndexes();
    void loadConstraints();
    void loadTriggers();
    void loadViews();
    void loadColumns();
    void loadData();
    void loadReferences();
    void loadDependencies();
    void readFavourites();
    void addFavourite(const QString &text, const QString &columns = {}, const QString &filter = {});
    // The selected favourite's top node when its table is the current table.
    QTreeWidgetItem *currentFavourite() const;
    QStringList markedColumns() const;
    void toggleMark(int row);
    admin::ScriptRun runScriptOf(QPlainTextEdit *memo, QPushButton *button);
    // Saves `lines` as the restoring script; false (after a message) when not saved.
    bool saveRestoreScript(const QStringList &lines);
    admin::Dictionary dictionary() const;
    void showError(const QString &text) const;
    // Posts the data page's pending edit (committed at once); false, after the
    // message, when the server refused it: the row stays in editing.
    bool postData();
    // Down on the last row (append) or Insert (before the current row) adds a
    // new row as a data grid does; false when the key is not for that.
    bool newDataRow(bool before, QWidget *editor);
    // The current row is new and nothing was typed into it.
    bool emptyNewRow() const;
    void showCelMemo();
    void hideCelMemo();
    QWidget *shownPage = nullptr;
};

} // namespace vesk
