#pragma once
// The PL/SQL editor: one source file, compiled block by block into the main
// session's database, its compile errors listed and stepped through; the file
// history of "PL_SQL.INI"; the tools panel at its right (table structures,
// text templates, a file for comparison) and the finder of a block's end.
// A project window loads a file with naloziFile, may set AutoCompile, and
// listens to `closed` to go on with its search.
#include "devtools/editor/plsqlText.h"
#include "devtools/worksheet/worksheetText.h"
#include "shell/fmMain.h"

#include <QMainWindow>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class QToolButton;
class QsciScintilla;

namespace vesk::devtools {

// A source editor with the SQL lexer, line numbers and the caret line marked.
QsciScintilla *makeSqlEditor(QWidget *parent, const char *name);

class TfmEditPL : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmEditPL(TfmMain &main, QWidget *parent = nullptr);
    ~TfmEditPL() override;

    void setLanguage();
    // Loads an existing file (false and the message `neObstaja` otherwise).
    bool naloziFile(const QString &fileName);
    // Saves the editor text to `fileName` in the file's own encoding; false
    // (and a message) when it cannot be written.
    bool shraniFile(const QString &fileName);
    void vstaviPredlogo(bool newLine, const QString &templ);
    void vstaviTekst(const QString &text);
    // The editor's lines, without line ends.
    QStringList editorLines() const;
    void setEditorText(const QString &text);
    bool spremembe() const;

    // --- controls
    QsciScintilla *mePLSQL;
    QToolButton *spCompile, *spExit, *spDataBase, *spErrors, *spLoad, *spSave, *spSaveAs, *spNew, *spFindEQ;
    QLineEdit *edStatus;
    QCheckBox *cbTranslate;
    QStatusBar *sbEdit;
    QLabel *sbLine, *sbFile;
    QWidget *paPLSQLError;
    QLabel *laError, *laAllErr, *laErrors;
    QLineEdit *meError;
    QPushButton *btErrCodeNr;
    QToolButton *spbNazaj, *spbNaprej, *spDebug;
    QPushButton *btCloseErrorScreen;
    QListWidget *lbHistFile;
    QMenu *pmMacros = nullptr, *pmHist = nullptr;

    // --- tools panel
    QWidget *paPLUtil;
    QToolButton *spUtilStructure, *spUtilTemplate, *spUtilFile, *spUtilBack;
    QStackedWidget *pcUtil;
    QWidget *tabUtilTable, *tabUtilTemplate, *TabUtilFile;
    QComboBox *lcbUsers, *lcbTables;
    QTableWidget *sgColumns;
    QPushButton *spInsert, *btConstraints, *btRef;
    QLineEdit *edTemplate, *edDesc;
    QPushButton *btFindTpl, *btNew, *btUpdate, *btSaveTemplate, *btCancel, *btCopy;
    QPlainTextEdit *meTemplate = nullptr;
    QTableWidget *dbgTemplate;
    QsciScintilla *meCompare;
    QPushButton *btOpenCompare;
    QLabel *wpStatusBar;

    // --- state
    TfmMain &fm;
    QString CurrentFile, currFName, formCaption, lastnik;
    std::vector<TNapake> ListaNapak;
    int stNapak = 0;
    int trenutnaNapaka = 1;
    QVector<Tdatoteke> aDatoteke;
    bool AutoCompile = false;
    bool autoOpen = true;
    TMacroKeys macroKeys;
    int SirinaLeft = 480, SirinaAll = 620, pozicijaLeft = 0;
    QString nizNoActive, nizLine, neObstaja, nizFile, nizVTrans;
    QString currCont;          // the text as last loaded or saved
    bool fileUtf8 = false;     // the file was UTF-8 (saved so again)
    bool fileCrLf = true;      // its lines end in CR LF

    // The settings file of the history.
    static QString historyFile();
    void preberiZgodovino();
    void zapisiZgodovino();

public slots:
    void spCompileClick();
    void spLoadClick();
    void spSaveClick();
    bool spSaveAsClick();
    void spNewClick();
    void spErrorsClick();
    void spbNazajClick();
    void spbNaprejClick();
    void btCloseErrorScreenClick();
    void pokaziNapako(int n);
    void lbHistFileDblClick();
    void lbHistFileDelete();
    // tools panel
    void spDataBaseClick();
    void spUtilStructureClick();
    void spUtilTemplateClick();
    void spUtilFileClick();
    void lcbUsersExit();
    void lcbTablesCloseUp();
    void spInsertClick();
    void sgColumnsDblClick();
    void btConstraintsClick();
    void btRefClick();
    void btFindTplClick();
    void btNewClick();
    void btUpdateClick();
    void btSaveTemplateClick();
    void btCancelClick();
    void btCopyClick();
    void OpenFile();
    void meCompareClick();
    void spFindEQClick();

signals:
    // The window is closing (a project window waiting for it goes on).
    void closed();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void buildErrorPanel(QWidget *parent);
    void buildToolsPanel();
    void buildStructurePage();
    void buildTemplatePage();
    void buildComparePage();
    void FormCreate();
    void zapriNapake();
    void osveziVrstico();
    void osveziNapis();
    void touchZgodovina(const QString &name, const QString &folder);
    // False when the user wanted the text saved and it was not (a cancelled name, a failed write).
    bool ponudiShranjevanje();
    void pokaziZgodovino(int row);
    void nastaviPredloge(bool editing, bool newMode);
};

} // namespace vesk::devtools
