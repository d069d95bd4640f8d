#pragma once
// TFmSetup: the modal settings dialog of vesk_sql. It edits the main window's
// settings and writes them to "ZOVAROD.INI", edits the keyboard macro file and,
// on the "Special" page, the Oracle version override in VESK_UTIL.TALVORESYS.
// The rules it follows are plain code in setupRules.h and setupDb.h.
#include "shell/macroFile.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace vesk {

class TfmMain;

// The last script version of the current alias and user (kept by the table
// utility); given by the composition root.
struct LastVerStore {
    std::function<QString()> GetLastVer;
    std::function<void(const QString &)> ShraniLastVer;
};

class TFmSetup : public QDialog {
    Q_OBJECT
public:
    TFmSetup(TfmMain &main, const LastVerStore &lastVer, QWidget *parent = nullptr);

    bool autoSave = false;
    QString trenUser;

    QMenuBar *mmMain;
    QStackedWidget *pcSetup;
    QWidget *TabParam, *TabSM, *tabVeskSys, *TabPrazno;
    QLineEdit *edDateFormat, *edUser, *edPassword, *edPasswordUtil, *edServer, *edTalvoreUser, *edLanguage, *edLastnik;
    QCheckBox *cbSavePassword;
    QComboBox *cbEditPLFont, *cbForceOCI, *cbCharSet;
    QLineEdit *edDesc, *edMDQDir, *edMDQFile, *edPartDir, *edPartFile, *edPLDir, *edPLFont;
    QLineEdit *edVerUser, *edVerType, *edVerFile, *edLastVer, *edPrProject, *edPrType, *edScriptDir, *edScriptFile;
    QLineEdit *edMacroFile, *edRefreshDir, *edCompareDir, *edTop, *edLeft, *edComment, *edShowLog, *edLoader;
    QCheckBox *cbSmall, *cbUnicode;
    QLineEdit *edLargeRB, *edTalvoreDir, *edCubeCompany;
    QPushButton *btSaveToDisk, *btChangeParam, *btExit;
    // Macros.
    QLineEdit *edShortFile;
    QPushButton *btRead;
    QToolButton *spNew, *spDelete, *spSave;
    QLabel *laStat;
    QStackedWidget *pcMacros;
    QWidget *tab1Short, *Tab1Macro;
    QTableWidget *sgMacro, *sgMC;
    QPlainTextEdit *meMacro;
    // Special.
    QLineEdit *edSysVersion;
    QPushButton *sysSysSave, *sysExit;
    QPlainTextEdit *currMemo;
    QTimer *tiAutoSave;

    QString nizTrenDir, nizTrenDat, nizShortcuts, nizMacro, nizMcrOK, nizMcrErr, nizErrNiTabele, nizTabNOK;

    // The macros as the grids hold them (rows in order).
    QList<Macro> shortcuts() const { return m_shortcuts; }
    QList<Macro> popups() const { return m_popups; }

public slots:
    void btReadClick();
    void spNewClick();
    void spDeleteClick();
    void spSaveClick();
    void mmShortCutsClick();
    void mmMacrosPopUpClick();
    void mmParamsClick();
    void mmSpecialClick();
    void mmSaveClick();
    void mmExitClick();
    void btSaveToDiskClick();
    bool btChangeParamClick();
    void btExitClick();
    void cbSmallClick();
    void edDescExit();
    void tiAutoSaveTimer();
    void sysSysSaveClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormCreate();
    void FormActivate();
    void buildUi();
    void buildMenus();
    QWidget *buildParamPage();
    QWidget *buildMacroPage();
    QWidget *buildSpecialPage();
    void setLanguage();
    bool prevzemiNastavitve();
    void shraniSistemskiParameter(const QString &key, const QString &value, const QString &description);
    void showMacros();
    void sgMCRowSelected(int row);
    void meMacroChange();
    void moveRow(QList<Macro> &list, QTableWidget *grid, int from, int to);

    TfmMain &m_main;
    LastVerStore m_lastVer;
    QList<Macro> m_shortcuts;
    QList<Macro> m_popups;
    bool m_filling = false;
    bool m_activated = false;
    QList<QLabel *> m_labels;
};

} // namespace vesk
