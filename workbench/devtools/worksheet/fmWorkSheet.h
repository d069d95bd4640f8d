#pragma once
// The one-statement SQL worksheet: runs a statement or PL/SQL block in a worker
// thread with Break, shows the result grid, output or marked error, keeps the
// statement ring and the per-user history, explains plans, shows the session
// statistics, and has its own session on request.
#include "devtools/worksheet/selectThread.h"
#include "devtools/worksheet/worksheetText.h"
#include "shell/fmMain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class QsciScintilla;

namespace vesk::db {
class TOracleSession;
class TOracleDataSet;
class DataSetModel;
}

namespace vesk {
class TThemedDBGrid;
}

namespace vesk::devtools {

class TWorksheetModel;
class TWorksheetGenerators;

class TfmWorkSheet : public QMainWindow, public TTransactionWindow {
    Q_OBJECT
public:
    explicit TfmWorkSheet(TfmMain &main, QWidget *parent = nullptr);
    ~TfmWorkSheet() override;

    bool jeVTransakciji(const QString &database) override;
    void setLanguage();

    // --- controls
    QsciScintilla *meWork;
    QMenu *pmWorkMacros;
    QToolButton *spExe, *spBack, *spNext, *spExplain, *spSaveHist, *spClearMemo, *btLive;
    QWidget *paButtons;
    QStackedWidget *pcResp;
    QWidget *TabRespGrid, *TabRespSQL, *TabRespError, *tabExplain, *tabSesStat, *tabHist, *TabHelp;
    TThemedDBGrid *dbgSelect;
    QPlainTextEdit *dbmMemo;
    QPlainTextEdit *meRespSQL, *meRespError, *meExplain;
    QLabel *laTime;
    QLabel *laCakanje;  // shown while the statement waits for another session's lock
    QPushButton *btCommit, *btRollback;
    QTimer *tiCas;
    QAction *mmConnect, *mmDisconnect, *mmOpen, *mmSave, *mmSaveAs, *mmExit;
    QAction *mmViewData, *mmViewStatistics, *mmViewOutput;
    QAction *mmStatistics, *mmQueryAllRecords, *mmQueryByExample, *mmDBMS_Output, *mmClearOutputON, *mmEchoON,
        *mmMakeLive, *mmLargeRB, *mmHistory, *mmHelp;
    QLabel *laBlockGets, *laConsistentGets, *laPhysicalReads, *laConsistentChanges, *laBlockChanges;
    QLineEdit *edOwner;
    QTableView *dbgHist;
    QPushButton *spRefreshHist, *spUpdateHist, *spDeleteHist;
    QPlainTextEdit *meHelp;
    QToolButton *spConvertToAscii;
    TWorksheetGenerators *generators;

    // --- state
    TfmMain &fm;
    db::TOracleSession *currDataBase;
    std::unique_ptr<db::TOracleSession> tmpDataBase;
    std::unique_ptr<db::TOracleDataSet> quDynWork;
    TWorksheetModel *dsDynWork;
    std::unique_ptr<db::TOracleDataSet> quHistory;
    db::DataSetModel *dsHistory;
    QWidget *oNavigator;
    QToolButton *nbInsert, *nbDelete, *nbEdit, *nbPost, *nbCancel, *nbRefresh;
    bool lSelect = false, lUpdate = false, lDelete = false, lInsert = false;
    bool lError = false;
    bool pTipkaF9 = false;
    bool cachedUpdates = false;
    QString zadnjiEkran;
    QDateTime currdt, dtOra;
    TSQLRing ring;
    QString nizErrThread, nizSpExeHint, nizSpExeHintBreak;
    QString nizErrStat, nizErrHist, nizErrExp, nizErrOn, nizCloseForm, nizComCur, nizCakanje;
    QString sCaption, sUserCaption;
    int WorkStevec = 0;
    QString ORACLEVersion;
    int ORACLESid = -1;
    int iBlock = 0, iCGts = 0, iPhRd = 0, iBlChg = 0, iCChg = 0;
    int sBlock = 0, sCGts = 0, sPhRd = 0, sBlChg = 0, sCChg = 0;
    QString currentFile;
    TMacroKeys macroKeys;
    QStringList quError;

    bool running() const { return m_worker != nullptr; }
    // Disconnected: the window has no session; nothing runs until the next Connect.
    bool disconnected() const { return m_odklopljen; }
    QStringList editorLines() const;
    QString editorText() const;
    void setEditorText(const QString &text);
    // Types a template (its ":?" filled from the clipboard) at the caret.
    void vstaviPredlogo(bool newLine, const QString &templ);
    // The file commands without their dialogs.
    void naloziDatoteko(const QString &file);
    // Output pane text goes out as UTF-16 only with `unicodeOutput` (a file just chosen).
    void shraniDatoteko(const QString &file, bool unicodeOutput = false);

public slots:
    void spExeClick();
    void spBackClick();
    void spNextClick();
    void spExplainClick();
    void spSaveHistClick();
    void spClearMemoClick();
    void btCommitClick();
    void btRollbackClick();
    void mmConnectClick();
    void mmDisconnectClick();
    void mmHistoryClick();
    void spUpdateHistClick();
    void spDeleteHistClick();
    void mmStatisticsClick();
    void Open2Click();
    void Save2Click();
    void SaveAs1Click();
    void tiCasTimer();
    void dbgSelectDblClick(const QModelIndex &index);
    void dbgSelectTitleClick(int column);
    void oNavigatorClick(const QString &button);

signals:
    // A run has been handed back and the window is idle again.
    void runFinished();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class TWorksheetGenerators;
    void buildUi();
    QMenu *buildMenus();  // returns the Utilities menu the generators fill
    void buildButtons(QWidget *central);
    void buildEditor(QSplitter *split);
    void buildGridPage();
    void buildOutputPage();
    void buildErrorPage();
    void buildExplainPage();
    void buildStatisticsPage();
    void buildHistoryPage();
    void buildHelpPage();
    void FormActivate();
    void medIzvajanjem(bool running);
    void FormCreate();
    void zacniIzvajanje();
    void prekini();
    void selectKoncano(TWorkerThread &t);
    void sqlKoncano(TWorkerThread &t);
    void pokaziNapako(int line, int position, const QString &message);
    bool preveriNapake();
    void poIzvajanju();
    // The hourglass of a run, set and restored once whatever way the run ends.
    void kazalecCakanja(bool on);
    // Runs a hand-back; whatever it meets, the window is idle and told why afterwards.
    void predaja(TWorkerThread &t, const std::function<void()> &handBack);
    void pokaziCas(bool withMs);
    void nastaviTransakcijo();
    // Asks whether to commit the session's open work and does so; false when that failed.
    bool odlociTransakcijo();
    // The commit question answered: Yes commits the window's work, No rolls it back (may throw).
    void commitOrRollback();
    // The window leaves its session: the disconnected state.
    void odklopljeno();
    // Session work (menus and buttons) on or off; off while running or disconnected.
    void omogociSejo(bool on);
    void javiTransakcijo();
    void statistika(bool start);
    void najdiSid();
    void naloziZgodovino();
    void beriIzhod(bool toError);
    void pokaziStran(QWidget *page);
    void vstaviTekst(const QString &text);
    void pmWorkMacrosClick(int number);
    void nastaviNapisDatoteke();
    void historyRowChanged(const QModelIndex &current);

    QPointer<TWorkerThread> m_worker;
    QList<QPointer<QWidget>> m_lockedWidgets;
    PreparedText m_prepared;
    bool m_describe = false;
    bool m_breaking = false;
    bool m_waitCursor = false;
    bool m_odklopljen = false;
    QString m_exeText;  // the Execute button's caption when idle
    QBoxLayout *m_vrstica = nullptr;  // the row of buttons; two rows when the window is narrow
    QHBoxLayout *m_gumbiIzvajanja = nullptr, *m_gumbiTransakcije = nullptr;
    QElapsedTimer m_clock;
    bool m_fileUtf8 = false;   // the open file was read as UTF-8 and is saved so
    bool m_fileBom = false;
};

} // namespace vesk::devtools
