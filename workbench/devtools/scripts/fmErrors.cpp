#include "devtools/scripts/fmErrors.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/ident.h"
#include "db/oracle.h"
#include "shell/toolWidgets.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/queryBind.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

using devtools::guard;

QPointer<TfmErrors> fmErrors;

namespace {
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmErrors::TfmErrors(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmErrors"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 560);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    tbInvalid = addToolButton(this, bar, "tbInvalid", QStyle::SP_MessageBoxCritical);
    tbSP = addToolButton(this, bar, "tbSP", QStyle::SP_FileDialogListView);
    tbErrors = addToolButton(this, bar, "tbErrors", QStyle::SP_MessageBoxWarning);
    tbCompile = addToolButton(this, bar, "tbCompile", QStyle::SP_BrowserReload);
    tbCompileAll = addToolButton(this, bar, "tbCompileAll", QStyle::SP_DialogApplyButton);
    tbExit = addToolButton(this, bar, "tbExit", QStyle::SP_DialogCloseButton);
    bar->addStretch();
    root->addLayout(bar);

    auto *mid = new QHBoxLayout;
    PCMain = new QStackedWidget(this);
    TabEmpty = new QWidget;
    tabInvalid = new QWidget;
    tabErrors = new QWidget;
    DBGrid1 = new TThemedDBGrid(tabInvalid);
    invalidModel = new QStandardItemModel(0, 4, this);
    invalidModel->setHorizontalHeaderLabels({QStringLiteral("OBJECT_NAME"), QStringLiteral("OBJECT_TYPE"),
                                             QStringLiteral("STATUS"), QStringLiteral("LAST_MODIFICATION")});
    DBGrid1->setModel(invalidModel);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    (new QVBoxLayout(tabInvalid))->addWidget(DBGrid1);
    DBGrid2 = new TThemedDBGrid(tabErrors);
    errorsModel = new QStandardItemModel(0, 4, this);
    errorsModel->setHorizontalHeaderLabels({QStringLiteral("NAME"), QStringLiteral("TYPE"), QStringLiteral("LINE"),
                                            QStringLiteral("POSITION")});
    DBGrid2->setModel(errorsModel);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBMemo1 = new QPlainTextEdit;
    DBMemo1->setReadOnly(true);
    auto *el = new QVBoxLayout(tabErrors);
    el->addWidget(DBGrid2, 2);
    el->addWidget(DBMemo1, 1);
    PCMain->addWidget(TabEmpty);
    PCMain->addWidget(tabInvalid);
    PCMain->addWidget(tabErrors);
    mid->addWidget(PCMain, 1);

    paDesno = new QWidget(this);
    auto *dl = new QVBoxLayout(paDesno);
    laSearch = new QLabel;
    edSearch = new QLineEdit;
    btRefresh = new QPushButton(QStringLiteral("Refresh"));
    btRefresh->setDefault(true);
    btDropObject = new QPushButton;
    gbOrder = new QGroupBox;
    rbType = new QRadioButton;
    rbObject = new QRadioButton;
    rbLast = new QRadioButton;
    rbLast->setChecked(true);
    cbInvalid = new QCheckBox;
    auto *gl = new QVBoxLayout(gbOrder);
    for (QWidget *w : std::initializer_list<QWidget *>{rbType, rbObject, rbLast, cbInvalid})
        gl->addWidget(w);
    for (QWidget *w : std::initializer_list<QWidget *>{laSearch, edSearch, btRefresh, btDropObject, gbOrder})
        dl->addWidget(w);
    dl->addStretch();
    mid->addWidget(paDesno);
    root->addLayout(mid, 1);

    auto *bottom = new QHBoxLayout;
    laOwner = new QLabel;
    edOwner = new QLineEdit;
    cbPrekini = new QCheckBox;
    cbPrekini->hide();
    bottom->addWidget(laOwner);
    bottom->addWidget(edOwner);
    bottom->addWidget(cbPrekini);
    bottom->addStretch();
    root->addLayout(bottom);

    connect(tbInvalid, &QToolButton::clicked, this, guard(this, &TfmErrors::tbInvalidClick));
    connect(tbSP, &QToolButton::clicked, this, guard(this, &TfmErrors::tbSPClick));
    connect(tbErrors, &QToolButton::clicked, this, guard(this, &TfmErrors::tbErrorsClick));
    connect(tbCompile, &QToolButton::clicked, this, guard(this, &TfmErrors::tbCompileClick));
    connect(tbCompileAll, &QToolButton::clicked, this, guard(this, &TfmErrors::tbCompileAllClick));
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmErrors::btRefreshClick));
    connect(edSearch, &QLineEdit::returnPressed, this, guard(this, &TfmErrors::btRefreshClick));
    connect(btDropObject, &QPushButton::clicked, this, guard(this, &TfmErrors::btDropObjectClick));
    for (QRadioButton *rb : {rbType, rbObject, rbLast})
        connect(rb, &QRadioButton::clicked, this, guard(this, &TfmErrors::rbTypeClick));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guard(this, [this] {
        if (tbCompile->isEnabled())
            tbCompileClick();
    }));
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, guard(this, [this](const QModelIndex &i) {
        DBMemo1->setPlainText(i.row() >= 0 && i.row() < quErrors.size() ? quErrors[i.row()].text : QString());
    }));
    typeInCapitals(edOwner);

    // FormCreate
    setLanguage();
    tbCompile->setEnabled(false);
    if (edOwner->text().isEmpty() && fmMain)
        edOwner->setText(fmMain->currOwner.toUpper());
    fmErrors = this;
    tbInvalidClick();
}

void TfmErrors::setLanguage()
{
    const QString lg = lang();
    auto t = [&](const char *e, const char *s) { return langText(lg, e, s); };
    nizInvalid = t("INVALID OBJECTS", "OBJEKTI Z NAPAKAMI");
    nizErrors = t("ERRORS", "NAPAKE");
    nizState = t("OBJECTS STATE", "OBJEKTI-STANJE,ZADNJI POPRAVKI");
    nizErrDrop = t("ERROR ON DROPPING", "NAPAKA PRI BRISANJE OBJEKTA");
    nizDroped = t("DROPED", "BRISAN");
    tbInvalid->setToolTip(t("Invalid objects", "Objekti z napakami"));
    tbSP->setToolTip(t("Status of Procedures,Functions,Triggers", "Status objektov"));
    tbErrors->setToolTip(t("User Errors", "Napake"));
    tbCompile->setToolTip(t("Compile", "Prevedi trenuten objekt"));
    tbCompileAll->setToolTip(t("Recompile All", "Prevedi vse objekte"));
    tbExit->setToolTip(t("Exit", "Izhod"));
    laOwner->setText(t("Owner:", "Lastnik:"));
    gbOrder->setTitle(t("Order:", "Vrstni red"));
    laSearch->setText(t("Search:", "Išči:"));
    rbType->setText(t("type", "Tip"));
    rbObject->setText(t("name", "Ime"));
    rbLast->setText(t("last modification", "Zadnji popravek"));
    cbInvalid->setText(t("Invalid", "z napakami"));
    btDropObject->setText(t("&Drop object", "Briši objekt"));
    cbPrekini->setText(t("Cancel", "Prekini"));
    setWindowTitle(t("Status of Procedures,Functions,Triggers...", "Stanje PL/SQL blokov"));
}

devtools::ObjectOrder TfmErrors::radioOrder() const
{
    if (rbType->isChecked())
        return devtools::ObjectOrder::ByType;
    if (rbObject->isChecked())
        return devtools::ObjectOrder::ByName;
    return devtools::ObjectOrder::ByLast;
}

void TfmErrors::openList(const QString &stat, const QString &ime, devtools::ObjectOrder order)
{
    quInvalid.clear();
    invalidModel->removeRows(0, invalidModel->rowCount());
    if (!fmMain)
        return;
    try {
        quInvalid = devtools::listObjects(*fmMain->osOracle, edOwner->text().toUpper(), stat, ime, order);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    for (const auto &r : quInvalid)
        invalidModel->appendRow({new QStandardItem(r.name), new QStandardItem(r.type), new QStandardItem(r.status),
                                 new QStandardItem(r.lastModification)});
    if (!quInvalid.isEmpty())
        DBGrid1->setCurrentIndex(invalidModel->index(0, 0));
}

int TfmErrors::currentRow() const
{
    const int r = DBGrid1->currentIndex().row();
    return r >= 0 && r < quInvalid.size() ? r : -1;
}

void TfmErrors::tbInvalidClick()
{
    openList(QStringLiteral("INVALID"), QStringLiteral("%"), devtools::ObjectOrder::Invalid);
    gbOrder->hide();
    laSearch->hide();
    edSearch->hide();
    btDropObject->hide();
    PCMain->setCurrentWidget(tabInvalid);
    setWindowTitle(nizInvalid);
    tbCompile->setEnabled(true);
}

void TfmErrors::tbSPClick()
{
    openList(QStringLiteral("ALL"), QStringLiteral("%"), radioOrder());
    gbOrder->show();
    laSearch->show();
    edSearch->show();
    btDropObject->show();
    paDesno->show();
    PCMain->setCurrentWidget(tabInvalid);
    setWindowTitle(nizState);
    tbCompile->setEnabled(false);
}

void TfmErrors::tbErrorsClick()
{
    paDesno->hide();
    quErrors.clear();
    errorsModel->removeRows(0, errorsModel->rowCount());
    if (fmMain) {
        try {
            db::TOracleQuery q(fmMain->osOracle);
            q.SQL = QStringLiteral("select name,type,line,position,text from all_errors where owner=:lastnik order by name,sequence");
            bindString(q, QStringLiteral("lastnik"), edOwner->text().toUpper());
            q.Execute();
            for (; !q.Eof(); q.Next())
                quErrors << ErrorRow{q.FieldAsString(0), q.FieldAsString(1), q.FieldAsString(2), q.FieldAsString(3),
                                     q.FieldAsString(4)};
        } catch (const db::EOracleError &e) {
            ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
        }
    }
    for (const ErrorRow &r : quErrors)
        errorsModel->appendRow({new QStandardItem(r.name), new QStandardItem(r.type), new QStandardItem(r.line),
                                new QStandardItem(r.position)});
    if (!quErrors.isEmpty())
        DBGrid2->setCurrentIndex(errorsModel->index(0, 0));
    PCMain->setCurrentWidget(tabErrors);
    setWindowTitle(nizErrors);
    tbCompile->setEnabled(false);
}

void TfmErrors::rbTypeClick()
{
    openList(cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
             QLatin1Char('%') + edSearch->text().toUpper() + QLatin1Char('%'), radioOrder());
}

void TfmErrors::btRefreshClick()
{
    if (gbOrder->isHidden()) {
        tbInvalidClick();
        return;
    }
    openList(cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"),
             QLatin1Char('%') + edSearch->text().toUpper() + QLatin1Char('%'), radioOrder());
}

void TfmErrors::tbCompileClick()
{
    lNapaka = false;
    const int r = currentRow();
    if (r < 0 || !fmMain)
        return;
    const devtools::CompileResult c =
        devtools::compileObject(*fmMain->osOracle, edOwner->text().toUpper(), quInvalid[r].name, quInvalid[r].type);
    if (!c.executed) {
        ShowMsgBox(c.error, mtInformation, msgButtons({mbOK}), 0, lang());
        return;
    }
    lNapaka = c.stillInvalid;
}

void TfmErrors::tbCompileAllClick()
{
    for (int r = 0; r < quInvalid.size(); ++r) {
        if (cbPrekini->isChecked())
            break;
        QApplication::processEvents();
        DBGrid1->setCurrentIndex(invalidModel->index(r, 0));
        tbCompileClick();
        if (lNapaka && cbPrekini->isHidden()) {
            cbPrekini->setChecked(false);
            cbPrekini->show();
        }
    }
    tbInvalidClick();
    cbPrekini->hide();
    cbPrekini->setChecked(false);
    QThread::msleep(pauseAfterPass);
}

void TfmErrors::btDropObjectClick()
{
    const int r = currentRow();
    if (r < 0 || !fmMain)
        return;
    const QString owner = edOwner->text().toUpper();
    const QString type = quInvalid[r].type.trimmed();
    const QString name = quInvalid[r].name;
    // Only an object type made of the dictionary's words, and quoted names:
    // nothing read from the dictionary can change the statement.
    static const QRegularExpression typeWords(QStringLiteral("^[A-Z]+( [A-Z]+)*$"));
    if (!typeWords.match(type).hasMatch()) {
        ShowMsgBox(nizErrDrop + QLatin1Char(' ') + owner + QLatin1Char('.') + name + QLatin1Char(' ') + type, mtError,
                   msgButtons({mbOK}), 0, lang());
        return;
    }
    try {
        db::TOracleQuery quDyn(fmMain->osOracle);
        quDyn.SQL = QStringLiteral("DROP ") + type + QLatin1Char(' ') + db::quoteIdentifier(owner) + QLatin1Char('.') +
                    db::quoteIdentifier(name);
        quDyn.Execute();
        ShowMsgBox(owner + QLatin1Char('.') + name + QLatin1Char(' ') + type + QStringLiteral("  ") + nizDroped,
                   mtInformation, msgButtons({mbOK}), 0, lang());
    } catch (const db::EOracleError &) {
        ShowMsgBox(nizErrDrop + QLatin1Char(' ') + owner + QLatin1Char('.') + name + QLatin1Char(' ') + type,
                   mtError, msgButtons({mbOK}), 0, lang());
    }
}

} // namespace vesk
