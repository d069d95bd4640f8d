#pragma once
// The main window of vesk_sql: the main session, the shared state and the
// services tool windows call through fmMain, the menus and toolbar.
#include "shell/mainState.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QWidget;

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

class TfmMain;
extern TfmMain *fmMain;

// Creates a tool window for a menu item; returns the window (shown by the main
// window when it is not yet visible) or nullptr when it ran modally itself.
using ToolOpener = std::function<QWidget *(TfmMain &)>;

// The batch interpreter, registered by the program's entry file.
class TBatchInterpreter {
public:
    virtual ~TBatchInterpreter() = default;
    // Runs the command lines once (first activation, connected, not hosting).
    virtual void IzvediCeloSkripto(TfmMain &main, const QStringList &lines) = 0;
    // Runs them once per hosted installation (hosting mode).
    virtual void IzvediVecUserjev(TfmMain &main, const QStringList &lines) = 0;
};

// Implemented by worksheet windows so SessionInTransaction can ask them.
class TTransactionWindow {
public:
    virtual ~TTransactionWindow() = default;
    virtual bool jeVTransakciji(const QString &database) = 0;
};

class TfmMain : public QMainWindow, public MainState {
    Q_OBJECT
public:
    // `args` are the command-line words without the program.
    explicit TfmMain(const QStringList &args, QWidget *parent = nullptr);
    ~TfmMain() override;

    // The opener of a menu item ("mmNormal", "mmExecScript", "ToolButton4", ...).
    // Items and toolbar buttons without an opener stay out of sight.
    void setOpener(const QString &item, ToolOpener opener);
    void setBatchInterpreter(std::unique_ptr<TBatchInterpreter> interpreter);

    // The main session of every tool window that has none of its own.
    db::TOracleSession *osOracle;
    QTimer *tiCloseForm;              // armed by the batch interpreter
    QStringList missingCommandFiles;  // command file named but not found

    // --- services for tool windows ---
    static void FileDirName(const QString &path, QString &fileName, QString &dirName);
    bool sporocilo(const QString &text);
    QString zamenjave(const QString &text, const QString &kind) const;
    QString getClipboard() const;
    QString prepareInsertTemplate(bool newLine, const QString &templ) const;
    QString pretvoriDescriptor() const;
    void userVhodniParametri();
    // Adds one item per popup macro to `popup`; `onMacro` gets the macro's 1-based number.
    void preberiMacroTipke(QWidget *editor, QMenu *popup, const std::function<void(int)> &onMacro);
    bool SessionInTransaction();
    bool aliJeVecInstacijNaTrenutniInstanci(const QString &instance) const;
    void getOracleVersion(db::TOracleSession &session, QString &minor, QString &major);
    bool changeDateFormat(db::TOracleSession &session, const QString &format);
    bool execDyn(const QString &sql);
    void BeriParameter(const QString &key, QString &value, QString &description);
    QString GetParam107(const QString &name);
    QString NajdiLastnika(const QString &name) const;
    QString NajdiLastnikPred(const QString &text, bool delimiter, int &pos) const;
    void najdiglavnegaUserja();
    QString postaviLiveQuery(QObject *sender, const QString &sql);
    bool obstajaTabela(const QString &owner, const QString &table);
    void NastaviUserIPL();
    void ReadLoginData();
    void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias);
    void ClearLoginData();
    // Shows a message in the program's own box.
    void sporociloInfo(const QString &text);
    void sporociloNapaka(const QString &text);
    // The program ends (Exit of the login dialog).
    void koncajProgram();
    bool terminating() const { return m_terminating; }

    // The large rollback segment switch; true when the segment was switched.
    bool preklopiLargeRB();
    // Takes offline a segment this run brought online ("D"); nothing otherwise.
    void takeLargeRBOffline();
    void nastaviRestricted(const QString &mode);
    QString neomejeneSeje(const QString &kind);
    void omogociOrodja(bool enabled);
    void skrciGlavnoFormo(bool force);
    void FormActivate();
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QMenu *menu(const QString &name) const { return m_menus.value(name); }

signals:
    // The main session was logged off: windows working on it are disconnected.
    void mainSessionLoggedOff();
    // A window committed, rolled back or ran a statement on `session`: windows on
    // the same session read its transaction state again.
    void transactionChanged(vesk::db::TOracleSession *session);

public slots:
    void tbConnectClick();
    void mmConnectClick();
    void mmDisconnectClick();
    void mmActivateLargeRBClick();
    void mmRestrictedEnableClick();
    void mmRestrictedDisableClick();
    void mmShowSessionClick();
    void tbMinClick();
    void tbOknaClick();
    void tbExitClick();
    void tiCloseFormTimer();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void FormCreate(const QStringList &args);
    void nastaviJezik();
    void buildUi();
    void openTool(const QString &item);
    void toolbarOpener(const QString &item, const QString &prefix, QWidget *button);
    void fillChooser(const std::function<bool(const QWidget *)> &accept);
    bool izberiOkno(const QString &prefix, int x);
    void aktivirajOkno(int index);
    void novoOkno();
    void updateItemVisibility();
    void updatePicture();
    void fitCaption();
    QAction *addItem(QMenu *menu, const QString &name, const QString &text);

    QHash<QString, ToolOpener> m_openers;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QPointer<QWidget>> m_single;
    std::unique_ptr<TBatchInterpreter> m_batch;
    QToolBar *tbMain = nullptr;
    QWidget *paMain = nullptr;
    QLabel *laInfo = nullptr;
    QMenu *popMain = nullptr;
    QMenu *pmOkna = nullptr;
    QAction *miVersion = nullptr, *miServer = nullptr, *miUser = nullptr;
    QList<QPointer<QWidget>> aTrenOkna;
    int trenOkna = 0;
    QString lastPMFunction;
    int visinaCela = 0, visinaSlika = 0;
    bool m_multiUser = false;
    bool m_terminating = false;
    bool m_inActivate = false;
    bool m_activatePending = false;
    int m_placed = 0;   // tool windows placed so far (the cascade step)
};

} // namespace vesk
