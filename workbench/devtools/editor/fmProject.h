#pragma once
// A project of script files (rows of VESK_UTIL.VESK_PL): the file list of the
// active project and type, the content and long comment of the selected file,
// insert and delete, opening a file in the PL/SQL editor with or without a
// compile, compile all, search across the files and the script generator.
// Each window is its own: the editors it opens tell it, and only it, when they
// close, so a search that waits for one ends with either side.
#include "devtools/editor/projectText.h"
#include "shell/fmMain.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QComboBox;
class QEventLoop;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QPushButton;

namespace vesk {
class TThemedDBGrid;
}
namespace vesk::db {
class TOracleDataSet;
class DataSetModel;
}

namespace vesk::devtools {

class TfmEditPL;

// A project file's text (its folder written for Windows or natively); false with
// the platform's message when it cannot be read. `utf8` tells how it was written.
bool preberiDatoteko(const QString &file, QString &text, QString &error, bool *utf8 = nullptr);

class TfmProject : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmProject(TfmMain &main, QWidget *parent = nullptr);
    ~TfmProject() override;

    void setLanguage();
    QString pretvoriDirektorij(const QString &folder) const { return aliases.pretvoriDirektorij(folder); }
    QString dajAlias(const QString &folder) const { return aliases.dajAlias(folder); }
    // Inserts rows for these files (the dialog's choice).
    void vstaviDatoteke(const QStringList &files);
    // The file of the current row.
    QString dolociDatoteko();
    // Opens the current row's file in a new editor (shown); compile runs it at once.
    TfmEditPL *odpriUrejevalnik(bool compile);

    // --- controls
    QComboBox *cbActiveProject, *cbType;
    QLineEdit *edName, *edSearch;
    QPushButton *BitBtn1;
    TThemedDBGrid *dbgProject;
    QPlainTextEdit *dbmOpis = nullptr, *meFileCont = nullptr;
    QToolButton *tbInsert, *tbDelete, *btCompile, *btCompileAll, *tbEditPL, *tbNotCompiled, *tbCreateScript,
        *tbGrants, *tbVersion, *tbExit;

    // --- state
    TfmMain &fm;
    std::unique_ptr<db::TOracleDataSet> quVESK_PL;
    db::DataSetModel *dsVesk_pl;
    DirAliases aliases;
    QString activeFile;
    bool nadaljuj = false;
    QString nizActP, nizActT, nizDef, nizIzberi, nizEdit;
    // Files whose compile failed in the last compile-all, each ended by CR.
    QString neuspesni;

public slots:
    void cbActiveProjectChange();
    void cbTypeChange();
    void odpriProjekt();
    void tbInsertClick();
    void tbDeleteClick();
    void Findpath1Click();
    void btCompileClick();
    void tbEditPLClick();
    void btCompileAllClick();
    void BitBtn1Click();
    void tbCreateScriptClick();
    void dbgProjectCellClick();

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void postaviStolpce();
    void napolniProjekte();
    void naloziAliase();
    void dsVesk_plDataChange();
    void dsVesk_plStateChange();
    void quVESK_PLAfterPost();
    bool shrani();
    void prikaziOpis();
    void shraniOpis();
    bool m_posting = false;
    bool m_closing = false;
    bool m_loadingMemo = false;
};

} // namespace vesk::devtools
