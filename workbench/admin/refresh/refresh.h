#pragma once
// "Refresh Tables": copies the rows of a table read through a database link
// (upper row, "Source") into a table of the same structure (lower row,
// "Destination"), by a unique key. The window generates the block
// (refreshBlock.h), runs it in a worker on its own session and follows the
// pipe "REFRESH" on the main session (refreshRun.h); ".QMT" scripts
// (refreshScript.h) drive any number of refreshes in a row.
//
//   auto *w = new TfmRefresh(nullptr, scriptFile);  // the script runs here
//   w->show();                                      // and the window stays open
#include "admin/refresh/refreshRun.h"
#include "admin/refresh/refreshScript.h"
#include "db/oracle.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDrag;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace vesk {

class TfmRefresh : public QWidget {
    Q_OBJECT
public:
    // `runSkripta`: a refresh script file run while the window is created.
    explicit TfmRefresh(QWidget *parent = nullptr, const QString &runSkripta = {});
    ~TfmRefresh() override;

    QComboBox *cbUserSource, *cbTableSource, *cbDBLDest, *cbUserDest, *cbTableDest;
    QTableWidget *sgSelCol;
    QListWidget *lbDestColType, *lbUnique;
    QCheckBox *cbUpdate, *cbDelete;
    QTabWidget *pcRefresh;
    QWidget *tabRefresh, *TabSheet1, *tabError, *tabBlock, *tabScriptErr, *tabHelp;
    QLabel *laStatus, *laCounter, *laUpdated, *laInserted, *laDeleted;
    QPushButton *btRefresh, *btCommit, *btRollback, *Button1, *btRunSkript, *btSkript;
    QCheckBox *cbPipe, *cbSequence, *cbProc, *cbErrorON;
    QWidget *paSequence;
    QLineEdit *edSeqField, *edProcedure;
    QComboBox *cbSeqName;
    QPlainTextEdit *meErr, *meBlock, *meScriptErr, *meHelp;
    QTimer *tmColumns;

    db::TOracleSession osOracleThread;
    QStringList Skripte;
    QString runSkripta;
    bool commitStat = false;
    bool runScript = false;
    // Blocks of the last script that did not run or failed.
    int failedBlocks = 0;

    // The file of "Run skript"; tests replace the dialog.
    static std::function<QString(QWidget *, const QString &dir)> chooseFile;
    // Runs a column drag started in the grid; tests replace it, as a drag
    // cannot run modally without a display.
    static std::function<void(QDrag *)> runDrag;

    bool running() const { return worker_ != nullptr; }

public slots:
    void cbUserSourceChange();
    void cbTableSourceChange();
    void cbUserDestChange();
    void cbDBLDestChange();
    void cbTableDestExit();
    void tmColumnsTimer();
    void sgSelColClick(int row, int column);
    void lbUniqueDblClick();
    void cbSequenceClick();
    void cbProcClick();
    void btRefreshClick();
    void btSkriptClick();
    void btRunSkriptClick();
    void btCommitClick();
    void btRollbackClick();
    void runRefreshScriptFile(const QString &file);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormCreate();
    void buildUi();
    QWidget *buildTablesPanel();
    QWidget *buildColumnsPanel();
    QWidget *buildRefreshPage();
    QWidget *buildOptionsPage();
    void naloziStolpce();
    bool prepareRefresh(bool run, bool pipe);
    void buildRefreshBlock(bool run, bool pipe);
    void pozeniNit();
    void pollRefreshPipe();
    void parsePipeMessage(const admin::PipeReport &r);
    void showRefreshError();
    void updateTransactionButtons();
    void clearCounters();
    void runScriptBlock(const admin::QmtBlock &b);
    void setRunning(bool on);
    void fillTables(QComboBox *box, const QString &user, const QString &link);
    // Runs `lookup` when the box's name is taken (picked, Enter, or the box
    // left), unless it was looked up last for the same name and `context`.
    void onTaken(QComboBox *box, void (TfmRefresh::*lookup)(), std::function<QString()> context);
    void listError(const std::exception &e);
    db::TOracleSession *mainSession() const;
    QString upperText(QComboBox *box) const;

    std::unique_ptr<db::TOracleQuery> quDyn;
    std::unique_ptr<admin::TExecSqlThread> worker_;
    admin::RefreshWorkerState state_;
    bool closeAfterRun_ = false;
};

} // namespace vesk
