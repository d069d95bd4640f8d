#pragma once
// "Status of Procedures,Functions,Triggers...": the PL/SQL objects and views of
// one owner with their status, recompilation one by one or all, drop, and the
// owner's compilation errors.
#include "devtools/scripts/objectStatus.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace vesk {

class TThemedDBGrid;

class TfmErrors : public QWidget {
    Q_OBJECT
public:
    explicit TfmErrors(QWidget *parent = nullptr);

    QStackedWidget *PCMain;
    QWidget *TabEmpty, *tabInvalid, *tabErrors;
    TThemedDBGrid *DBGrid1, *DBGrid2;
    QStandardItemModel *invalidModel, *errorsModel;
    QPlainTextEdit *DBMemo1;
    QLineEdit *edOwner, *edSearch;
    QCheckBox *cbPrekini, *cbInvalid;
    QWidget *paDesno;
    QLabel *laOwner, *laSearch;
    QPushButton *btRefresh, *btDropObject;
    QGroupBox *gbOrder;
    QRadioButton *rbType, *rbObject, *rbLast;
    QToolButton *tbInvalid, *tbSP, *tbErrors, *tbCompile, *tbCompileAll, *tbExit;

    bool lNapaka = false;
    QString nizInvalid, nizState, nizErrors, nizErrDrop, nizDroped;
    // The listed objects (quInvalid) and errors (quErrors).
    QVector<devtools::ObjectRow> quInvalid;
    struct ErrorRow {
        QString name, type, line, position, text;
    };
    QVector<ErrorRow> quErrors;
    // A short pause after a recompile pass (milliseconds).
    static inline int pauseAfterPass = 300;

public slots:
    void tbInvalidClick();
    void tbSPClick();
    void tbErrorsClick();
    void rbTypeClick();
    void btRefreshClick();
    void tbCompileClick();
    void tbCompileAllClick();
    void btDropObjectClick();

private:
    void setLanguage();
    void openList(const QString &stat, const QString &ime, devtools::ObjectOrder order);
    devtools::ObjectOrder radioOrder() const;
    int currentRow() const;
};

// The object-status window created last (the batch interpreter uses it).
extern QPointer<TfmErrors> fmErrors;

} // namespace vesk
