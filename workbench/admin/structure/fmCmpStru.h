#pragma once
// "Compare structure": dumps a schema's structure through
// VESK_UTIL.PCKSTRUKTURE into a ".sfg" file, compares two such files and
// saves the differences to a ".dfr" file. The batch command COMPARE runs it
// unattended (pAuto): dump of TLVR's tables, comparison, differences saved,
// closed; only a failed step keeps it open.
// The file format and the comparison are structureDump.h.
#include "admin/structure/structureDump.h"

#include <QWidget>
#include <functional>

class QAction;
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

class TfmCmpStru : public QWidget {
    Q_OBJECT
public:
    explicit TfmCmpStru(QWidget *parent = nullptr);

    // The file dialogs (save or open, filter, default suffix); empty when
    // cancelled. Tests replace it.
    static std::function<QString(QWidget *, bool save, const QString &filter, const QString &suffix)> chooseFile;

    // unattended job, set before the window is shown
    bool pAuto = false;
    QString pShraniDir;   // difference file of an unattended run
    // state
    bool pNapake = false; // the last comparison found differences
    int stNapak = 0;
    std::vector<admin::StructureDifference> bError;

    QMenuBar *mmCmp;
    QAction *mmOpenSource, *mmOpenDestinationFile, *mmCreate, *mmCompare, *mmExit;
    QToolButton *spOpen, *spDest, *spCreate, *spCompare, *sbPrint;
    QLabel *laKind;
    QStackedWidget *pcCmp;
    QWidget *tabSource, *tabDest, *TabCreateSource, *TabCompare;
    QPlainTextEdit *meSource, *meDest, *meTemp, *meError;
    QLineEdit *edFileSource, *edFileDest, *edUser, *edName, *edfSource, *edfDest;
    QPushButton *btSourceSearch, *btDestSearch, *btCreateScript, *spSave, *btSource, *btDest, *btCompare, *btSaveDiff;
    QComboBox *cbType;
    QLabel *laStatus;
    QTableWidget *sgError;
    QTimer *tiStart;

    QString nizCrSrc, nizSrc, nizDest, nizEmpSrc, nizEmpDest, nizCr, nizPrep, nizCmp, nizNeObstaja, nizNiEnako,
        nizNiNapak, nizToMuch;

public slots:
    void tiStartTimer();
    void btCreateScriptClick();
    void spSaveClick();
    void btSourceSearchClick();
    void btDestSearchClick();
    void btCompareClick();
    void btSaveDiffClick();
    void spOpenClick();
    void spDestClick();
    void spCreateClick();
    void spCompareClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    QWidget *buildSourcePage(const char *label, QPlainTextEdit *&editor, QLineEdit *&file, QPushButton *&search);
    void buildCreatePage();
    void buildComparePage();
    void setLanguage();
    void showPage(QWidget *page, const QString &title);
    void message(const QString &text);
    // The steps; false when the step failed (its message was shown) or was cancelled.
    bool createScript();
    bool saveScript();
    bool loadFile(bool source);
    // Also true when an empty text left nothing to compare (after its message):
    // that is the comparison's outcome, not a failed step.
    bool compare();
    bool saveDifferences();
    QString textOf(bool source) const;

    QString sourceText_, destText_;  // as loaded, with their own line ends
    QString failure_;                // why the last step failed
};

} // namespace vesk
