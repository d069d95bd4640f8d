#pragma once
// "EXECUTE SCRIPT": loads a ".sql" script, stores it statement by statement in
// VESK_UTIL.VESK_EXS, runs the stored statements and maintains the store.
// The work itself is done by devtools/scriptStore; this window wires it.
#include "devtools/scripts/execSqlThread.h"
#include "devtools/scripts/scriptStore.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QToolButton;

namespace vesk {

class TThemedDBGrid;

class TfmScript : public QWidget {
    Q_OBJECT
public:
    explicit TfmScript(QWidget *parent = nullptr);
    ~TfmScript() override;

    // Picks a script file when the named one cannot be loaded (the open
    // dialog when unset); tests answer it.
    static std::function<QString(QWidget *, const QString &dir)> chooseFile;

    // --- pages and controls ---
    QStackedWidget *pcExec;
    QWidget *tabEmpty, *tabOpenFile, *tabExec, *TabDeleteMore, *TabSearch, *tabStat;
    QWidget *paGlava;
    QComboBox *cbAllScripts, *cbStat, *cbShowType, *cbFIndStat;
    QLineEdit *edFilter, *edNapaka;
    QPushButton *spFltScript, *btRefresh;
    QToolButton *tbOpenF, *tbRun, *tbSearch, *tbStat, *tbLargeRB, *ToolButton2, *tbDeleteMore, *tbExit;
    QLabel *laVerzija, *laLargeRBStat, *laSkripta, *laLastVersion, *laFltErr, *LabelType, *laSkriptName;
    // load and store
    QLineEdit *edDir, *edSkripta;
    QPushButton *btOpenFile, *btSaveScript, *btScriptPut;
    QPlainTextEdit *meVse;
    // run page
    TThemedDBGrid *dbgSkripte;
    QStandardItemModel *skripteModel;
    QPlainTextEdit *meLong, *dbmError, *meTekocaSkripta;
    QPushButton *spExecAllScript, *spExecOne, *spDelete, *spDeleteAll, *sbNeizvedeno, *btCommit, *btRollback, *btStop;
    QCheckBox *cbStopOnError, *cbThread, *cbMess;
    QWidget *paStat;
    QLabel *laStevec, *laCurrent, *laSkriptNumber, *laErrors, *laError, *Label1, *Label5;
    // maintenance pages
    QListWidget *lbSkripte;
    QPushButton *btDelete;
    QLineEdit *edFindScript, *edFindErr, *edFindFlt;
    QPushButton *btFind;
    QTableWidget *dbgSearch;
    QPlainTextEdit *DBMemo1, *DBMemo2;
    QTableWidget *sgStat;
    QLineEdit *edStatScript;
    QCheckBox *cbN, *cbE, *cbD;
    QLabel *Label12;
    QPushButton *btStatRefresh, *btShowScript;
    QTimer *tiClose;

    // --- work fields ---
    bool konec = false;
    bool p_auto = false;
    bool p_napaka = false;
    bool brezVprasanja = false;
    bool p_owner = false;
    bool p_scriptDateOwner = false;
    QString p_zadVnosFilterSkripta;
    QString currFile;
    QString zadnjaSkripta;
    QString tekocaScr;
    devtools::ThreadShared thread;   // threadNadaljuj, threadsqlNapaka, threadSQLErr
    QVector<devtools::ExsRow> quSkripte;   // the statement list
    QVector<devtools::ExsRow> quFind;      // the search result
    bool quSkripteOpen = false;
    bool jobDone = false;          // the unattended job has run

    // texts
    QString nizErrorAdd, nizSkrPrazna, nizRec, nizActScript, nizNoFile, nizUspesno, nizNeuspesno, nizEnaUspesno,
        nizEnaNeUspesno, nizDoesntExist, nizAll, nizdelPerm, nizChange, nizNi, nizDelete;

    // --- store side ---
    void odpriSkripto();
    void shraniVTabelo(devtools::CutResult &result);
    void napolniSeznamSkript();
    void napolniSkriptoIzTabele();
    // --- run side ---
    bool ExecScript();
    void showMessagePoSQL(const QString &text);
    void enDisButtons(bool on);
    void postaviSkripte();
    int currentRow() const;
    void setCurrentRow(int row);
    devtools::ScriptStore &store();
    void FormActivate();
    void runJob();

public slots:
    void btOpenFileClick();
    void btSaveScriptClick();
    void btScriptPutClick();
    void meVseChange();
    void edSkriptaExit();
    void edDirChange();
    void meLongExit();
    void tbRunClick();
    void btRefreshClick();
    void cbShowTypeChange();
    void cbAllScriptsChange();
    void cbAllScriptsClick();
    void spFltScriptClick();
    void spExecAllScriptClick();
    void spExecOneClick();
    void btCommitClick();
    void btRollbackClick();
    void btStopClick();
    void tbLargeRBClick();
    void ToolButton2Click();
    // maintenance
    void spDeleteClick();
    void sbNeizvedenoClick();
    void spDeleteAllClick();
    void deleteSelectedScript();   // the Delete key on the chooser
    void Delete1Click();
    void tbDeleteMoreClick();
    void btDeleteClick();
    void tbSearchClick();
    void btFindClick();
    void dbgSearchDblClick();
    void tbStatClick();
    void btStatRefreshClick();
    void btShowScriptClick();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void buildToolBar(QVBoxLayout *root);
    void buildHeader(QVBoxLayout *root);
    void buildOpenFilePage();
    void buildExecPage();
    void buildDeleteMorePage();
    void buildSearchPage();
    void buildStatPage();
    void connectControls();
    void scheduleActivate();
    void loadText(const QByteArray &bytes);
    void setLanguage();
    void restoreListView();
    void fillSkripteModel();
    devtools::ExsOptions options() const;
    // The executor of the window's run settings.
    devtools::ScriptExecutor executor();
    void hideGlavaShow(QWidget *page);
    QString showTypeLetter() const;
    std::unique_ptr<devtools::ScriptStore> m_store;
    bool m_activatePending = false;
    bool m_inActivate = false;
    bool m_jobStarted = false;
    bool m_fileUtf8 = false;
    QString m_listedScript;    // the script btRefreshClick listed last ("Execute All" runs it)   // the loaded file was UTF-8 (saved back the same way)
};

// The script window created last (the batch interpreter and the hosting
// window use it).
extern QPointer<TfmScript> fmScript;

} // namespace vesk
