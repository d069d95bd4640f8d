/*
 * Fills a grid with the triggers of one owner that have the chosen status, and runs alter trigger
 * statements for the current row or for the whole list. A refresh reads the dictionary into
 * quTrigg and builds the grid from it, one row per entry in the same order, so a row number serves
 * as index into quTrigg for the memo and for switching. The constructor reads no triggers; the
 * first activation of the window does. Database access goes through the connection of fmMain and
 * is skipped while there is none.
 */
#include "admin/structure/fmDisTrigg.h"

#include "admin/structure/fmDisRefQuery.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/CThemedDBGrid.h"
#include "shell/defaultButton.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

namespace vesk {

namespace {
// Gives an empty string while there is no main window, so the callers need no check of their own.
QString language() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmDisTrigg::TfmDisTrigg(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmDisTrigg"));
    auto *l = new QGridLayout(this);
    auto *laOwner = new QLabel(QStringLiteral("Owner: "));
    laOwner->setObjectName(QStringLiteral("laOwner"));
    edOwner = new QLineEdit;
    edOwner->setObjectName(QStringLiteral("edOwner"));
    typeInCapitals(edOwner);
    rbDisabled = new QRadioButton(QStringLiteral("Disabled"));
    rbDisabled->setObjectName(QStringLiteral("rbDisabled"));
    // The layout gives both radio buttons the same parent, so Qt keeps them exclusive and
    // btRefreshClick has to ask only one of them.
    rbDisabled->setChecked(true);
    rbEnabled = new QRadioButton(QStringLiteral("Enabled"));
    rbEnabled->setObjectName(QStringLiteral("rbEnabled"));
    cbShowMemo = new QCheckBox(QStringLiteral("Show Memo"));
    cbShowMemo->setObjectName(QStringLiteral("cbShowMemo"));
    cbAll = new QCheckBox(QStringLiteral("All"));
    cbAll->setObjectName(QStringLiteral("cbAll"));
    btRefresh = new QPushButton(QStringLiteral("&Refresh"));
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btEnable = new QPushButton(QStringLiteral("&Enable"));
    btEnable->setObjectName(QStringLiteral("btEnable"));
    setDefaultButton(this, btEnable);
    // Not the window's cancel button: Escape must never switch triggers off.
    btDisable = new QPushButton(QStringLiteral("&Disable"));
    btDisable->setObjectName(QStringLiteral("btDisable"));
    btEnd = new QPushButton(QStringLiteral("Close"));
    btEnd->setObjectName(QStringLiteral("btEnd"));

    auto *top = new QHBoxLayout;
    top->addWidget(laOwner);
    top->addWidget(edOwner);
    top->addWidget(rbDisabled);
    top->addWidget(rbEnabled);
    top->addWidget(btRefresh);
    top->addStretch();
    l->addLayout(top, 0, 0);
    // The column order must match the items appended in btRefreshClick.
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("TRIGGER_NAME")});
    DBGrid = new TThemedDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(model_);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    l->addWidget(DBGrid, 1, 0);
    DBMemo = new QPlainTextEdit;
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setReadOnly(true);
    l->addWidget(DBMemo, 2, 0);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbShowMemo);
    bottom->addWidget(cbAll);
    bottom->addStretch();
    bottom->addWidget(btEnable);
    bottom->addWidget(btDisable);
    bottom->addWidget(btEnd);
    l->addLayout(bottom, 3, 0);
    l->setRowStretch(1, 2);
    l->setRowStretch(2, 1);

    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmDisTrigg::btRefreshClick));
    connect(btEnable, &QPushButton::clicked, this, safeSlot(this, &TfmDisTrigg::btEnableClick));
    connect(btDisable, &QPushButton::clicked, this, safeSlot(this, &TfmDisTrigg::btDisableClick));
    connect(btEnd, &QPushButton::clicked, this, &QWidget::close);
    connect(cbShowMemo, &QCheckBox::clicked, this, safeSlot(this, &TfmDisTrigg::cbShowMemoClick));
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the former one would no longer report the current row.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot(this, &TfmDisTrigg::showBody));

    // FormCreate
    if (fmMain)
        edOwner->setText(fmMain->currOwner.toUpper());
    // setChecked does not emit clicked, so cbShowMemoClick does not run here and the memo has to
    // be hidden by hand.
    cbShowMemo->setChecked(false);
    DBMemo->hide();
    setLanguage();
    resize(600, 460);
}

// The English captions from the constructor stay unless the language is Slovene; only the title is
// set for both.
void TfmDisTrigg::setLanguage()
{
    const QString lg = language();
    setWindowTitle(langText(lg, "Disabled Triggers", "Triggerji"));
    if (!isSlovene(lg))
        return;
    btEnable->setText(QStringLiteral("&Vklopi"));
    btDisable->setText(QStringLiteral("&Izklopi"));
    rbEnabled->setText(QStringLiteral("Vklopljeni"));
    rbDisabled->setText(QStringLiteral("Izklopljeni"));
    btRefresh->setText(QString::fromUtf8("&Osveži"));
    cbShowMemo->setText(QString::fromUtf8("Prikaži trigger"));
    btEnd->setText(QStringLiteral("&Zapri"));
    // The label is no member, so it is found by its object name. This needs the name given in the
    // constructor and the layout already filled, since that is what makes the label a child of the
    // window.
    findChild<QLabel *>(QStringLiteral("laOwner"))->setText(QStringLiteral("Lastnik:"));
}

bool TfmDisTrigg::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    // FormActivate: every activation shows the list as it is now.
    if (e->type() == QEvent::WindowActivate)
        btRefreshClick();
    return done;
}

void TfmDisTrigg::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Clears quTrigg before the grid, so a failed or impossible read leaves an empty list instead of
// an outdated one, and a row change reported while rows are being removed finds no entry in
// showBody.
void TfmDisTrigg::btRefreshClick()
{
    quTrigg.clear();
    model_->removeRows(0, model_->rowCount());
    if (fmMain && fmMain->osOracle) {
        try {
            quTrigg = admin::Dictionary(*fmMain->osOracle)
                          .triggersOf(edOwner->text().trimmed().toUpper(),
                                      rbDisabled->isChecked() ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED"));
        } catch (const std::exception &e) {
            ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, language());
        }
    }
    // Row n must stay quTrigg[n], because showBody and switchTriggers use the row number as index.
    // The first column shows the owner of the table, while the statements use the owner of the
    // trigger.
    for (const auto &t : quTrigg)
        model_->appendRow({new QStandardItem(t.tableOwner), new QStandardItem(t.table), new QStandardItem(t.name)});
    if (!quTrigg.empty())
        DBGrid->setCurrentIndex(model_->index(0, 0));
    // Called directly as well, so the memo matches the list even when no change of the current row
    // is reported.
    showBody();
}

void TfmDisTrigg::showBody()
{
    // The row is -1 when nothing is current; that and a row past the end of quTrigg empty the
    // memo.
    const int row = DBGrid->currentIndex().row();
    DBMemo->setPlainText(row >= 0 && row < int(quTrigg.size()) ? quTrigg[size_t(row)].body : QString());
}

// Runs one statement per trigger in list order and stops at the first failure. Oracle commits each
// alter on its own, so with five triggers and an error at the third, the first two stay switched
// and the last three are untouched.
void TfmDisTrigg::switchTriggers(const QString &word)
{
    if (!fmMain || !fmMain->osOracle)
        return;
    const int row = DBGrid->currentIndex().row();
    std::vector<admin::TriggerInfo> which;
    // With All the current row does not matter; without it and with no current row the vector
    // stays empty and no statement is run.
    if (cbAll->isChecked())
        which = quTrigg;
    else if (row >= 0 && row < int(quTrigg.size()))
        which.push_back(quTrigg[size_t(row)]);
    try {
        for (const auto &t : which) {
            db::TOracleQuery quDyn(fmMain->osOracle);
            quDyn.SQL = admin::switchTriggerSql(t.owner, t.name, word);
            quDyn.Execute();
        }
    } catch (const std::exception &e) {
        // The remaining triggers stay as they are; the list shows where it stopped.
        ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, language());
        btRefreshClick();
        return;
    }
    // A single switch leaves its row in the grid until the next refresh; only All reads the list
    // again at once.
    if (cbAll->isChecked())
        btRefreshClick();
}

void TfmDisTrigg::btEnableClick() { switchTriggers(QStringLiteral("ENABLE")); }
void TfmDisTrigg::btDisableClick() { switchTriggers(QStringLiteral("DISABLE")); }

// Only shows or hides: showBody fills the memo even while it is hidden, so the text is up to date
// when it appears.
void TfmDisTrigg::cbShowMemoClick() { DBMemo->setVisible(cbShowMemo->isChecked()); }

} // namespace vesk
