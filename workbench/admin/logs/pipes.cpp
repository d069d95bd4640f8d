/*
 * Shows the database pipes in a grid and removes the selected one. The window fills itself once
 * when created and again on each refresh, when btRefreshClick takes the SQL and the three binds
 * from serverFiles and reopens quPipes. Removal reads the pipe's name from the dataset row that
 * matches the grid row, asks, calls closePipe and then refreshes. The dataset is shared by both
 * paths and by the grid's model, so it has to exist before buildUi.
 */
#include "admin/logs/pipes.h"

#include "admin/logs/serverFiles.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/qt/DataSetModel.h"
#include "shell/defaultButton.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmPipes::TfmPipes(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmPipes"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Owned by the window and deleted in its destructor; without a main form there is no session.
    quPipes = new db::TOracleDataSet(fmMain ? fmMain->osOracle : nullptr);
    quPipes->ReadOnly = true;
    // Declared once, because every sort order uses the same three names; the SQL text itself is
    // set at each refresh.
    for (const char *v : {"upor", "pipa", "allPipes"})
        quPipes->DeclareVariable(QLatin1String(v), db::otString);
    buildUi();
    FormCreate();
}

TfmPipes::~TfmPipes()
{
    // The model is destroyed only later, with the window's children, so it must not hold the
    // dataset beyond this point.
    pipesModel->setDataSet(nullptr);
    delete quPipes;
}

void TfmPipes::buildUi()
{
    resize(640, 440);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    laUser = new QLabel(this);
    laUser->setObjectName(QStringLiteral("laUser"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    laPipe = new QLabel(this);
    laPipe->setObjectName(QStringLiteral("laPipe"));
    edPipe = new QLineEdit(this);
    edPipe->setObjectName(QStringLiteral("edPipe"));
    cbOnlyHanging = new QCheckBox(this);
    cbOnlyHanging->setObjectName(QStringLiteral("cbOnlyHanging"));
    for (QWidget *w : std::initializer_list<QWidget *>{laUser, edUser, laPipe, edPipe, cbOnlyHanging})
        bar->addWidget(w);
    root->addLayout(bar);

    auto *bar2 = new QHBoxLayout;
    auto *order = new QGroupBox(this);
    auto *ol = new QHBoxLayout(order);
    // The buttons share the group box as parent, which makes them exclude one another.
    auto radio = [&](const char *name) {
        auto *b = new QRadioButton(order);
        b->setObjectName(QLatin1String(name));
        ol->addWidget(b);
        return b;
    };
    rbUser = radio("rbUser");
    rbPipe = radio("rbPipe");
    rbSize = radio("rbSize");
    // FormCreate refreshes at once, so an order is chosen before the first query.
    rbPipe->setChecked(true);
    bar2->addWidget(order);
    bar2->addStretch();
    auto button = [&](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        bar2->addWidget(b);
        return b;
    };
    btRefresh = button("btRefresh");
    setDefaultButton(this, btRefresh);
    btDelete = button("btDelete");
    btKonec = button("btKonec");
    root->addLayout(bar2);

    dbPipes = new TThemedDBGrid(this);
    dbPipes->setObjectName(QStringLiteral("dbPipes"));
    pipesModel = new db::DataSetModel(this);
    pipesModel->setDataSet(quPipes);
    dbPipes->setModel(pipesModel);
    dbPipes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected, since btDeleteClick works on the current row whatever its column.
    dbPipes->setSelectionBehavior(QAbstractItemView::SelectRows);
    root->addWidget(dbPipes, 1);

    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmPipes::btRefreshClick));
    connect(btDelete, &QPushButton::clicked, this, safeSlot(this, &TfmPipes::btDeleteClick));
    connect(btKonec, &QPushButton::clicked, this, safeSlot(this, &TfmPipes::btKonecClick));
}

void TfmPipes::setLanguage()
{
    const QString l = lang();
    setWindowTitle(langText(l, "Editing Pipes", "Ažuriranje pipe sistema"));
    laUser->setText(langText(l, "Username:", "Uporabnik:"));
    laPipe->setText(QStringLiteral("Pipe:"));
    cbOnlyHanging->setText(QStringLiteral("Only hanging pipes"));
    rbUser->setText(QStringLiteral("User"));
    rbPipe->setText(QStringLiteral("Pipe"));
    rbSize->setText(QStringLiteral("Size"));
    btRefresh->setText(langText(l, "&Refresh", "&Osveži"));
    btDelete->setText(QStringLiteral("&Close Pipe"));
    btKonec->setText(langText(l, "Close", "&Konec"));
    nizDeletePipe = langText(l, "Delete pipe ?", "Brisanje ?");
    nizNoRights = langText(l, "Rights problem! Connect as SYS user!", "Nimate pravic za brisanje! Prijavite se kot SYS uporabnik!");
}

void TfmPipes::FormCreate()
{
    setLanguage();
    // Needs the finished widgets, whose fields it reads, and the language texts set just before.
    btRefreshClick();
}

void TfmPipes::btRefreshClick()
{
    // Without a session the grid simply stays empty and no message appears.
    if (!quPipes->Session)
        return;
    // Pipe is also the fallback when neither of the other two is checked.
    const logs::PipeOrder order = rbUser->isChecked() ? logs::PipeOrder::User
                                : rbSize->isChecked() ? logs::PipeOrder::Size : logs::PipeOrder::Pipe;
    const QStringList binds = logs::pipeBinds({edUser->text(), edPipe->text(), cbOnlyHanging->isChecked()});
    try {
        quPipes->Close();
        // The sort order is part of the SQL text, not a bind, so the text is replaced while the
        // dataset is closed.
        quPipes->SQL = logs::pipesSql(order).join(QLatin1Char('\n'));
        // The indexes follow the order in which pipeBinds returns its values: owner, pipe name,
        // hanging switch.
        quPipes->SetVariable(QStringLiteral("upor"), binds[0]);
        quPipes->SetVariable(QStringLiteral("pipa"), binds[1]);
        quPipes->SetVariable(QStringLiteral("allPipes"), binds[2]);
        quPipes->Open();
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
    }
}

void TfmPipes::btDeleteClick()
{
    const int row = dbPipes->currentIndex().row();
    // SetRecNo moves the dataset to the row selected in the grid; without it NAME would come from
    // wherever the cursor stood. A row of -1 means that nothing is selected. An active dataset
    // also implies a session, because btRefreshClick opens it only with one, so the session can be
    // dereferenced below.
    if (!quPipes->Active() || row < 0 || !quPipes->SetRecNo(row))
        return;
    // The name is copied before the question, so the answer applies to the pipe that was selected
    // when the button was pressed.
    const QString pipe = quPipes->FieldAsString(QStringLiteral("NAME"));
    if (ShowMsgBox(nizDeletePipe, mtConfirmation, msgButtons({mbYes, mbNo}), 0, lang()) != mrYes)
        return;
    try {
        logs::closePipe(*quPipes->Session, pipe);
    } catch (const db::EOracleError &) {
        // Every database error in the removal is shown as missing rights; its own text is not
        // displayed.
        ShowMsgBox(nizNoRights, mtError, msgButtons({mbOK}), 0, lang());
    }
    // Runs after a failure too, so the grid shows what the server holds now.
    btRefreshClick();
}

void TfmPipes::btKonecClick() { close(); }

} // namespace vesk
