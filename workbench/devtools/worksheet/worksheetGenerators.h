#pragma once
// The worksheet's "&Utilities": the call builder and query builder pages of
// its result area, and the two converters. The texts come from generators.h;
// this class reads the dictionary and wires the controls.
#include <QObject>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vesk::devtools {

class TfmWorkSheet;

class TWorksheetGenerators : public QObject {
    Q_OBJECT
public:
    // Adds the two pages to the worksheet's result area and the items to `menu`.
    TWorksheetGenerators(TfmWorkSheet &ws, QMenu *menu);

    QWidget *tabProcFunc, *tabTabela;
    QLineEdit *edUser, *edFilter, *edUserTabela, *edFilterTabela;
    QPushButton *btRefresh, *btInsert, *btStavek;
    QTreeWidget *tvSQL;
    QTreeWidgetItem *tnProc, *tnFunc, *tnPck;
    QTableWidget *sgParams, *sgColumns;
    QComboBox *cbTabela;
    QCheckBox *cbLive;
    bool firstTimeFunc = true;
    QString nizErrStr;

public slots:
    void ExecuteFunction1Click();
    void PrepareSelectStatement1Click();
    void btRefreshClick();
    void tvSQLClick();
    void btInsertClick();
    void cbTabelaEnter();
    void cbTabelaChange();
    void btStavekClick();
    void CovertDelphiString1Click();
    void spConvertToAsciiClick();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildProcFunc();
    void buildTabela();
    TfmWorkSheet &ws_;
};

} // namespace vesk::devtools
