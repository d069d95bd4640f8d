#pragma once
// vesk_qmt's main window "OSVEŽEVANJE TABEL": menus, pages, settings, login,
// the unattended run. Transfers run as procedures over context(); the pages
// only wire controls to them.
//
// A fixed family adds its pages through a page installer (qmtFamilies.h):
//     int i = w.addPage(page);              // page->objectName() as the Part names it
//     connect(w.menuItem("mmOsveziSKS"), &QAction::triggered, [&w, page] { w.showPage(page); });
// Its fields are found by name for c.ui.progress(field, value).
#include "db/oracle.h"
#include "qmtContext.h"
#include "qmtScript.h"
#include "qmtState.h"
#include "transferUi.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace vesk {

class TfmConnectOn;
class TfmQMT;
class GeneralPages;

// The window's side of the transfers' callbacks.
class QmtWindowCallbacks : public TransferCallbacks {
public:
    explicit QmtWindowCallbacks(TfmQMT &w) : w_(w) {}
    void progress(const QString &field, const QString &value) override;
    void processEvents() override;
    void showResultFile(const QString &fileName) override;

private:
    TfmQMT &w_;
};

class TfmQMT : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmQMT(const QStringList &args, QWidget *parent = nullptr);
    ~TfmQMT() override;

    QmtState st;
    db::TOracleSession osOracle;
    QmtContext &context() { return ctx_; }
    TQmtScript &script() { return script_; }

    // --- what family pages use
    int addPage(QWidget *page);
    void showPage(QWidget *page);
    QWidget *currentPage() const;
    // A menu item by its name ("mmOsveziSKS", "mmPripraviSKS", ...); nullptr when none.
    QAction *menuItem(const QString &objectName) const;
    QMenu *mmOsvezevanje = nullptr;
    QMenu *mmPriprava = nullptr;

    // --- pages of the window
    QStackedWidget *pcQMT = nullptr;
    QWidget *TabNull = nullptr;
    QWidget *tabNastavi = nullptr;
    QWidget *tabHelp = nullptr;
    QTabWidget *pcHelp = nullptr;
    QPlainTextEdit *meKlic = nullptr, *mePriprava = nullptr, *meOsvezi = nullptr;
    QLineEdit *edNPot = nullptr, *edNPotLog = nullptr, *edNReplPot = nullptr, *edNReplPotLog = nullptr,
              *edOwner = nullptr;
    QCheckBox *cbNSamoPreverjanje = nullptr, *cbReplikacija = nullptr;
    QTimer *tiAutoStart = nullptr;
    QPointer<TfmConnectOn> fmConnectOn;
    GeneralPages *general = nullptr;

    QString pOrgMainCaption, p_nizMain;

    // Start-up of the first activation (runs once).
    void FormActivate();
    void prikaziPrijavo();
    void omogociMenije(bool on);
    bool preveriDirektorije();
    // Settings into the page's fields.
    void nastavitevVPolja();
    // The folders and the owner alone (each time the window shows).
    void potiVPolja();

public slots:
    void Connect1Click();
    void Prijava1Click();
    void Nastavitev1Click();
    void btNShraniClick();
    void mmActivateLargeRBClick();
    void Pomo1Click();
    void mmKonecClick();
    void tiAutoStartTimer();

protected:
    void showEvent(QShowEvent *e) override;
    // FormClose: every DBF table is closed, so a pending change is written.
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    QAction *addItem(QMenu *menu, const QString &caption, const QString &name);
    void scriptConnect();

    QmtWindowCallbacks callbacks_;
    QmtContext ctx_;
    TQmtScript script_;
    bool activationQueued_ = false;
};

extern TfmQMT *fmQMT;

} // namespace vesk
