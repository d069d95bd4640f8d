#pragma once
// The master-detail browser: up to three linked queries (a master and two
// detail levels, each bound to a level above by that level's key columns),
// three stacked grids editable when a query selects the rowid, and the
// arrangement saved to and loaded from a ".mdq" query file.
#include "devtools/worksheet/masterDetail.h"
#include "shell/fmMain.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace vesk::db {
class TOracleDataSet;
class DataSetModel;
}

namespace vesk {
class TThemedDBGrid;
}

namespace vesk::devtools {

class TfmMasterDetail : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMasterDetail(TfmMain &main, QWidget *parent = nullptr);
    ~TfmMasterDetail() override;

    void setLanguage();

    // --- controls
    QToolButton *tbLoad, *tbSave, *tbClear, *tbGrid, *tbD1, *tbD2, *tbD3, *ToolButton3, *tbExit;
    QStackedWidget *pcGlavni;
    QWidget *tabGrid, *tabMakeQuery, *TabNull, *tabHelp;
    QWidget *paD1Ost, *paD2Ost;
    std::array<TThemedDBGrid *, 3> dbgD{};
    QComboBox *cbUser, *cbMaster, *cbTabela;
    QLabel *laMaster, *laTabela;
    QPushButton *BtKolone, *btMastExecute, *tbCloseQuery;
    QToolButton *spLive;
    QTableWidget *sgMastCol;
    QPlainTextEdit *meMastQuery;
    QWidget *paBott;
    std::array<QLabel *, 3> laGet{};
    std::array<QLineEdit *, 3> edGet{};
    QPushButton *btRefresh, *spCommit, *spRollback;

    // --- state
    TfmMain &fm;
    std::array<std::unique_ptr<db::TOracleDataSet>, 3> quD;
    std::array<db::DataSetModel *, 3> dsD{};
    MdqFile aQuerry;
    std::vector<BindVariable> aQVariables;
    int currAction = 1; // the level being edited, 1..3
    QString currMastCol = QStringLiteral("*");
    QString currWherePogoj;
    QString nizErrVar;
    QString nizCommit;

    // Loads a query file without the dialog; false (and a message) when it cannot be read.
    bool naloziDatoteko(const QString &file);
    bool shraniDatoteko(const QString &file);

public slots:
    void tbD1Click();
    void tbD2Click();
    void tbD3Click();
    void tbGridClick();
    void tbLoadClick();
    void tbSaveClick();
    void tbClearClick();
    void BtKoloneClick();
    void cbTabelaEnter();
    void cbMasterExit();
    void sgMastColClick(int row);
    bool btMastExecuteClick();
    void tbCloseQueryClick();
    void btRefreshClick();
    void spLiveClick();
    void spCommitClick();
    void spRollbackClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildUi();
    void buildToolBar();
    void buildGridPage();
    void buildQueryPage();
    void buildBottomPanel(QWidget *central, QVBoxLayout *v);
    void urediNivo(int level);
    void nastaviPlosce();
    void poveziZMasterjem(int level, const QString &masterTable);
    void napolniStolpce();
    void zapriNivo(int level);
    void odpriNizje(int level);
    bool odpri(int level, const QString &sql);
    db::TOracleDataSet &ds(int level) { return *quD[size_t(level - 1)]; }
};

} // namespace vesk::devtools
