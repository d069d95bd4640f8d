#pragma once
// The multi-statement worksheet: statements separated by "/" lines, run one at
// a time on the main session (current, previous, next, or all from the caret),
// query rows in the grid, output or errors in the result memo. The batch
// command "IZVEDISQL" runs it unattended (pAuto, pFile, pShraniFile).
#include "shell/fmMain.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vesk::db {
class TOracleDataSet;
class DataSetModel;
}

namespace vesk {
class TThemedDBGrid;
}

namespace vesk::devtools {

class TfmSQLPart : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmSQLPart(TfmMain &main, QWidget *parent = nullptr);
    ~TfmSQLPart() override;

    void setLanguage();

    // --- controls
    QPlainTextEdit *mePart;
    QToolButton *spExe, *spBack, *spNext, *spAll, *spEdit, *spClearMemo;
    QStackedWidget *pcPart;
    QWidget *tabResult, *tabMemo;
    TThemedDBGrid *dgResult;
    QPushButton *spShraniVText;
    QPlainTextEdit *MeResult;
    QPushButton *btCommit, *btRollback;
    QWidget *oNavigator;
    QAction *mmLoad, *mmSaveAs, *mmNew, *mmExecute, *mmExit;
    QTimer *tiStart;

    // --- state
    TfmMain &fm;
    std::unique_ptr<db::TOracleDataSet> quDyn;
    db::DataSetModel *dsDyn;
    int lLastPoz = -1;
    bool lIzvediVse = false;
    bool pAuto = false;
    QString pFile, pShraniFile;
    QString nizClear, nizCommit, nizEnd;
    // Set by an unattended job that could not read its file or write its result.
    QString jobError;

    QString text() const;
    // Load without the dialog; false (and a message) on a file error.
    bool naloziDatoteko(const QString &file);

public slots:
    void spExeClick();
    void spBackClick();
    void spNextClick();
    void spAllClick();
    void spEditClick();
    void spClearMemoClick();
    void mmExecuteClick();
    void mmLoadClick();
    void mmSaveAsClick();
    void mmNewClick();
    void spShraniVTextClick();
    void btCommitClick();
    void btRollbackClick();
    void oNavigatorClick(const QString &button);
    void tiStartTimer();

signals:
    // An unattended job has run (its result written or its error set).
    void jobFinished();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildUi();
    void nastaviUrejanje(bool on);
    void nastaviTransakcijo();
    // Runs the statement under the caret (or the selection); false when it failed.
    bool izvediTrenutni();
    bool premakniNaStavek(int direction);
    void izberi(int start, int end);
    void dodaj(const QStringList &lines);
    QList<QStringList> m_napakeVsi;  // error blocks of the failed statements of a run of all
};

} // namespace vesk::devtools
