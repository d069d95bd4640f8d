#pragma once
// TfmInstUsers: the register of customer installations over VESK_UTIL.vesk_inst
// on the main session: a lazy grid filtered by description, the row's fields on
// five pages, each posted change committed.
#include "shell/settings/dbControls.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vesk::db {
class DataSetModel;
}

namespace vesk {

class TfmMain;
class TThemedDBGrid;

// The description filter as the query's pattern: the text followed by "%".
QString instFilterPattern(const QString &text);
// What a new INST_OS holds.
QString instOsTemplate();

class TfmInstUsers : public QWidget {
    Q_OBJECT
public:
    explicit TfmInstUsers(TfmMain &main, QWidget *parent = nullptr);
    ~TfmInstUsers() override;

    std::unique_ptr<db::TOracleDataSet> quInstUsers;
    db::DataSetModel *dsModel;
    TDataSource *dsInstUsers;
    TDBNavigator *DBNavigator1;
    TThemedDBGrid *dbgInstUsers;
    QLineEdit *edUpor;
    QPushButton *btRefresh;
    QTabWidget *pcInstalations;
    QWidget *tabParam, *tabInit, *tabOraOS, *tabSave, *tabInstHints;
    QLineEdit *dbeDesc, *dbeVersion, *dbeInstance, *dbeCurrent, *dbeLast;
    QPlainTextEdit *dbmFiles, *dbmInit, *dbmOS, *dbmSave, *dbmHints;
    QLabel *laDesc, *laVersion, *laInstance, *laCurrent, *laLast;

public slots:
    void btRefreshClick();
    void pcInstalationsChange();

private:
    void FormCreate();
    void setLanguage();
    void buildUi();

    TfmMain &m_main;
};

} // namespace vesk
