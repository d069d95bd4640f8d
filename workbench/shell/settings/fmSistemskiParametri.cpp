/*
 * Edits the parameter rows of vesk_util.sistemski_parametri in a modal dialog with two pages over
 * one dataset. The definition page works on the rows whose partner is SETUP; the values page works
 * on the rows of the partner typed by the user. Both grids and both sets of edits hang on the same
 * dataset and data source, so changing the page reopens the query with that page's partner and
 * name filter. Posting runs through the data source, which calls the value check first, and the
 * dataset commits after the post. Moving to another row shows or hides the value fields that the
 * row's definition asks for.
 */
#include "shell/settings/fmSistemskiParametri.h"

#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"
#include "shell/fmMain.h"
#include "shell/queryBind.h"
#include "shell/settings/sistemskiParametri.h"
#include "shell/slotGuard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The name becomes the Qt object name. With readOnly the edit is only marked by a dynamic
// property; QLineEdit itself does not react to it, so this is a mark for other code and not a
// lock.
QLineEdit *fieldEdit(QWidget *owner, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    if (readOnly)
        e->setProperty("alwaysReadOnly", true);
    return e;
}

QPushButton *button(QWidget *owner, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfmSistemskiParametri::TfmSistemskiParametri(TfmMain &main, QWidget *parent)
    : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmSistemskiParametri"));
    setWindowTitle(QStringLiteral("fmSistemskiParametri"));
    // Closing deletes the dialog, so it must be created with new, and a caller must not use its
    // pointer after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(900, 640);
    quSisPar = std::make_unique<db::TOracleDataSet>(main.osOracle);
    // The rowid ties a fetched row to its record in UpdatingTable when an edit is written back.
    // Oracle needs the alias before the star because another column stands beside it in the select
    // list.
    quSisPar->SQL = QStringLiteral("select rowid,xxx.* from vesk_util.sistemski_parametri xxx\n"
                                   "where  param_partner=:partner and param_ime like :vred");
    quSisPar->DeclareVariable(QStringLiteral("partner"), db::otString);
    quSisPar->DeclareVariable(QStringLiteral("vred"), db::otString);
    quSisPar->UpdatingTable = QStringLiteral("vesk_util.sistemski_parametri");
    // Each posted row is committed at once, so a later Cancel cannot take it back. Deletes get
    // their commit in dbnSisParClick.
    quSisPar->AfterPost = [this](db::TOracleDataSet &) { m_main.osOracle->Commit(); };
    dsSisPar = new db::DataSetModel(this);
    dsSisPar->setDataSet(quSisPar.get());
    dsSource = new TDataSource(quSisPar.get(), true, this);
    dsSource->onError = [this](const QString &m) { m_main.sporociloNapaka(m); };
    // The check refuses a post by throwing EOracleError. It must be connected before the user can
    // edit, since the pages built below bind their widgets to this source.
    dsSource->BeforePost = [this] { preveriPredVpisom(); };

    auto *v = new QVBoxLayout(this);
    pcSisPar = new QTabWidget(this);
    pcSisPar->setObjectName(QStringLiteral("pcSisPar"));
    // Both builders use dsSource and dsSisPar, so they run after these exist. They also create the
    // widgets that pokaziPolja touches, which is why rowChanged is connected only afterwards.
    tabVnos = buildValuesPage();
    tabDefinicija = buildDefinitionPage();
    pcSisPar->addTab(tabVnos, QStringLiteral("Vnos"));
    pcSisPar->addTab(tabDefinicija, QStringLiteral("Definicija"));
    v->addWidget(pcSisPar);
    connect(dsSource, &TDataSource::rowChanged, this, safeSlot(this, &TfmSistemskiParametri::pokaziPolja));
    // The two pages show one dataset: a page opens its own rows.
    connect(pcSisPar, &QTabWidget::currentChanged, this, safeSlot([this](int) {
        if (pcSisPar->currentWidget() == tabDefinicija)
            btOsveziClick();
        else
            btVnosOsveziClick();
    }));
    // The first tab added, Vnos, is current until here. Moving to the other one fires
    // currentChanged, and that runs the first query through btOsveziClick. Done before the connect
    // above, or with Definicija added first, it would open no rows.
    pcSisPar->setCurrentWidget(tabDefinicija);  // FormCreate: the definitions
}

TfmSistemskiParametri::~TfmSistemskiParametri()
{
    // The model is a child of the dialog and is destroyed after the members, so it outlives the
    // dataset held by quSisPar. Detaching it here keeps it from holding a pointer to a destroyed
    // dataset.
    dsSisPar->setDataSet(nullptr);
}

QWidget *TfmSistemskiParametri::buildDefinitionPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabDefinicija"));
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    edParam = fieldEdit(page, "edParam");
    edParam->setText(QStringLiteral("%"));
    btOsvezi = button(page, "btOsvezi", QStringLiteral("&Osvezi"));
    dbnSisPar = new TDBNavigator(dsSource, {TDBNavigator::nbNext, TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                            TDBNavigator::nbEdit, TDBNavigator::nbPost, TDBNavigator::nbCancel},
                                 page);
    dbnSisPar->setObjectName(QStringLiteral("dbnSisPar"));
    dbnSisPar->OnClick = [this](TDBNavigator::Button b) { dbnSisParClick(b); };
    auto *konec = button(page, "btKonec", QStringLiteral("Konec"));
    bar->addWidget(new QLabel(QStringLiteral("Parameter:"), page));
    bar->addWidget(edParam);
    bar->addWidget(btOsvezi);
    bar->addWidget(dbnSisPar, 1);
    bar->addWidget(konec);
    v->addLayout(bar);
    DBGrid1 = new TThemedDBGrid(page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    v->addWidget(DBGrid1, 1);
    dsSource->addGrid(DBGrid1, dsSisPar);

    auto *g = new QGridLayout;
    dbeParIme = fieldEdit(page, "dbeParIme");
    dbeParTip = new QComboBox(page);
    dbeParTip->setObjectName(QStringLiteral("dbeParTip"));
    // Each item opens with its one-letter code, and the combo is bound to PARAM_TIP below. The
    // values page shows the same field as plain text.
    dbeParTip->addItems({QStringLiteral("C - znakovno"), QStringLiteral("N - numerično"), QStringLiteral("D - datumsko")});
    dbeIzbira = fieldEdit(page, "dbeIzbira");
    dbeVnosDef = fieldEdit(page, "dbeVnosDef");
    dbePartner = fieldEdit(page, "dbePartner", true);
    dbeDatum = fieldEdit(page, "dbeDatum", true);
    dbeUser = fieldEdit(page, "dbeUser", true);
    int r = 0;
    auto row = [&](const QString &label, QWidget *w, const QString &note = {}) {
        g->addWidget(new QLabel(label, page), r, 0);
        g->addWidget(w, r, 1);
        if (!note.isEmpty())
            g->addWidget(new QLabel(note, page), r, 2);
        ++r;
    };
    row(QStringLiteral("Parameter:"), dbeParIme);
    row(QStringLiteral("Tip:"), dbeParTip);
    row(QStringLiteral("Možnosti izbire:"), dbeIzbira);
    row(QStringLiteral("Definicija vnosa : "), dbeVnosDef,
        QStringLiteral("(1 - ena vrednost, 2 - dve vrednosti, 3 - tri vrednosti, M - memo )"));
    row(QStringLiteral("Partner:"), dbePartner);
    row(QStringLiteral("Datum:"), dbeDatum);
    row(QStringLiteral("Uporabnik:"), dbeUser);
    v->addLayout(g);
    dsSource->addEdit(dbeParIme, QStringLiteral("PARAM_IME"));
    dsSource->addCodeCombo(dbeParTip, QStringLiteral("PARAM_TIP"));
    dsSource->addEdit(dbeIzbira, QStringLiteral("PARAM_NABOR"));
    dsSource->addEdit(dbeVnosDef, QStringLiteral("PARAM_VNOS_VREDNOSTI"));
    dsSource->addEdit(dbePartner, QStringLiteral("PARAM_PARTNER"));
    dsSource->addEdit(dbeDatum, QStringLiteral("DATUMIPL"));
    dsSource->addEdit(dbeUser, QStringLiteral("USER_IPL"));
    connect(btOsvezi, &QPushButton::clicked, this, safeSlot(this, &TfmSistemskiParametri::btOsveziClick));
    connect(konec, &QPushButton::clicked, this, safeSlot(this, &TfmSistemskiParametri::btKonecClick));
    return page;
}

QWidget *TfmSistemskiParametri::buildValuesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabVnos"));
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    edPartner = fieldEdit(page, "edPartner");
    edParamFLT = fieldEdit(page, "edParamFLT");
    edParamFLT->setText(QStringLiteral("%"));
    btVnosOsvezi = button(page, "btVnosOsvezi", QStringLiteral("&Osvezi"));
    btNovPartner = button(page, "btNovPartner", QStringLiteral("&Osveži parametre za partnerja"));
    // Only Post and Cancel are offered here: a partner's rows come from copying the definitions in
    // btNovPartnerClick, not from inserting them by hand.
    DBNVnos = new TDBNavigator(dsSource, {TDBNavigator::nbPost, TDBNavigator::nbCancel}, page);
    DBNVnos->setObjectName(QStringLiteral("DBNVnos"));
    DBNVnos->OnClick = [this](TDBNavigator::Button b) { dbnSisParClick(b); };
    auto *konec = button(page, "btKonec2", QStringLiteral("Konec"));
    bar->addWidget(new QLabel(QStringLiteral("Partner:"), page));
    bar->addWidget(edPartner);
    bar->addWidget(new QLabel(QStringLiteral("Parameter:"), page));
    bar->addWidget(edParamFLT);
    bar->addWidget(btVnosOsvezi);
    bar->addWidget(btNovPartner);
    bar->addWidget(DBNVnos, 1);
    bar->addWidget(konec);
    v->addLayout(bar);
    DBGrid2 = new TThemedDBGrid(page);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    v->addWidget(DBGrid2, 1);
    // The same model as in DBGrid1, so both grids show the rows of the last query, whichever page
    // opened it.
    dsSource->addGrid(DBGrid2, dsSisPar);

    auto *g = new QGridLayout;
    dbeVnosIme = fieldEdit(page, "dbeVnosIme", true);
    dbeVnosTip = fieldEdit(page, "dbeVnosTip", true);
    dbeVnosNabor = fieldEdit(page, "dbeVnosNabor", true);
    dbeParVred1 = fieldEdit(page, "dbeParVred1");
    dbeParVred2 = fieldEdit(page, "dbeParVred2");
    dbeParVred3 = fieldEdit(page, "dbeParVred3");
    DBEParMemo = new QPlainTextEdit(page);
    DBEParMemo->setObjectName(QStringLiteral("DBEParMemo"));
    DBEParMemo->setMaximumHeight(90);
    dbeVnosDatum = fieldEdit(page, "dbeVnosDatum", true);
    dbeVnosUser = fieldEdit(page, "dbeVnosUser", true);
    // These four labels are kept as members because pokaziPolja hides them together with their
    // fields; the other labels stay visible and are not stored.
    laVred1 = new QLabel(QStringLiteral("Vrednost 1:"), page);
    laVred2 = new QLabel(QStringLiteral("Vrednost 2:"), page);
    laVred3 = new QLabel(QStringLiteral("Vrednost 3:"), page);
    laMemo = new QLabel(QStringLiteral("Memo:"), page);
    const std::pair<QLabel *, QWidget *> rows[] = {
        {new QLabel(QStringLiteral("Parameter:"), page), dbeVnosIme}, {new QLabel(QStringLiteral("Tip:"), page), dbeVnosTip},
        {new QLabel(QStringLiteral("Možnosti izbire:"), page), dbeVnosNabor}, {laVred1, dbeParVred1},
        {laVred2, dbeParVred2}, {laVred3, dbeParVred3}, {laMemo, DBEParMemo},
        {new QLabel(QStringLiteral("Datum:"), page), dbeVnosDatum}, {new QLabel(QStringLiteral("Uporabnik:"), page), dbeVnosUser},
    };
    int r = 0;
    for (const auto &[label, w] : rows) {
        g->addWidget(label, r, 0);
        g->addWidget(w, r++, 1);
    }
    v->addLayout(g);
    dsSource->addEdit(dbeVnosIme, QStringLiteral("PARAM_IME"));
    dsSource->addEdit(dbeVnosTip, QStringLiteral("PARAM_TIP"));
    dsSource->addEdit(dbeVnosNabor, QStringLiteral("PARAM_NABOR"));
    dsSource->addEdit(dbeParVred1, QStringLiteral("PARAM_VRED1"));
    dsSource->addEdit(dbeParVred2, QStringLiteral("PARAM_VRED2"));
    dsSource->addEdit(dbeParVred3, QStringLiteral("PARAM_VRED3"));
    dsSource->addMemo(DBEParMemo, QStringLiteral("PARAM_MEMO"));
    dsSource->addEdit(dbeVnosDatum, QStringLiteral("DATUMIPL"));
    dsSource->addEdit(dbeVnosUser, QStringLiteral("USER_IPL"));
    connect(btVnosOsvezi, &QPushButton::clicked, this, safeSlot(this, &TfmSistemskiParametri::btVnosOsveziClick));
    connect(btNovPartner, &QPushButton::clicked, this, safeSlot(this, &TfmSistemskiParametri::btNovPartnerClick));
    connect(konec, &QPushButton::clicked, this, safeSlot(this, &TfmSistemskiParametri::btKonecClick));
    return page;
}

// Shared by both pages, which differ only in the partner and the filter they pass. When the post
// is refused, the old rows stay open and the new query is not run.
void TfmSistemskiParametri::odpri(const QString &partner, const QString &filter)
{
    // A pending edit is checked and stored before the rows change.
    if (!dsSource->post())
        return;
    dsSource->guarded([&] {
        quSisPar->Close();
        quSisPar->SetVariable(QStringLiteral("partner"), partner);
        // The filter works as a prefix: ABC becomes ABC% and finds names that begin with ABC. An
        // empty filter becomes % and the default % becomes %%, and both match any name. An
        // underscore typed by the user also acts as a wildcard, for a single character.
        quSisPar->SetVariable(QStringLiteral("vred"), filter + QLatin1Char('%'));
        quSisPar->Open();
    });
    dsSource->refresh();
    // Called directly as well, so that the value fields also fit a result without rows.
    pokaziPolja();
}

void TfmSistemskiParametri::btOsveziClick()
{
    odpri(QStringLiteral("SETUP"), edParam->text());
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    odpri(edPartner->text(), edParamFLT->text());
}

// Handles the navigators of both pages, though only the definition page has Insert and Delete. The
// other buttons need nothing here, because a post is committed by AfterPost.
void TfmSistemskiParametri::dbnSisParClick(TDBNavigator::Button button)
{
    if (button == TDBNavigator::nbDelete)
        dsSource->guarded([this] { m_main.osOracle->Commit(); });
    // The defaults go only into a row that is really being inserted; in any other state they would
    // overwrite an existing one.
    if (button != TDBNavigator::nbInsert || quSisPar->State() != db::TOracleDataSet::dsInsert)
        return;
    dsSource->guarded([this] {
        // SETUP is the partner that btOsveziClick asks for, so the new row is found again when the
        // definitions are reopened. The edits for partner, date and user are marked read-only, so
        // their values are set here.
        quSisPar->SetField(QStringLiteral("PARAM_PARTNER"), QStringLiteral("SETUP"));
        quSisPar->SetField(QStringLiteral("DATUMIPL"), QDate(2011, 1, 1).startOfDay());
        quSisPar->SetField(QStringLiteral("USER_IPL"), QStringLiteral("TLV"));
    });
}

void TfmSistemskiParametri::pokaziPolja()
{
    // A closed dataset or a negative record number counts as no row; vidnaPolja then gets an empty
    // definition.
    const bool row = quSisPar->Active() && quSisPar->RecNo() >= 0;
    const VidnaPolja p = vidnaPolja(row ? quSisPar->FieldAsString(QStringLiteral("PARAM_VNOS_VREDNOSTI")) : QString());
    // Each field is paired with its label so that no label is left alone. With vred1 and vred2
    // true and the rest false, two edits and two labels show, and the third value and the memo are
    // hidden.
    const std::pair<QWidget *, bool> shown[] = {{dbeParVred1, p.vred1}, {laVred1, p.vred1}, {dbeParVred2, p.vred2},
                                                {laVred2, p.vred2},     {dbeParVred3, p.vred3}, {laVred3, p.vred3},
                                                {DBEParMemo, p.memo},   {laMemo, p.memo}};
    for (const auto &[w, visible] : shown)
        w->setVisible(visible);
}

void TfmSistemskiParametri::preveriPredVpisom()
{
    // Definitions are posted without this check; it concerns only values entered on the values
    // page.
    if (pcSisPar->currentWidget() != tabVnos)
        return;
    const QString tip = quSisPar->FieldAsString(QStringLiteral("PARAM_TIP"));
    const QString nabor = quSisPar->FieldAsString(QStringLiteral("PARAM_NABOR"));
    const VidnaPolja p = vidnaPolja(quSisPar->FieldAsString(QStringLiteral("PARAM_VNOS_VREDNOSTI")));
    const std::pair<bool, const char *> fields[] = {{p.vred1, "PARAM_VRED1"}, {p.vred2, "PARAM_VRED2"}, {p.vred3, "PARAM_VRED3"}};
    // Values are read from the dataset, not from the edits. A hidden field is skipped, so an old
    // value in it cannot block the post, and the memo is not checked at all.
    for (const auto &[shown, field] : fields) {
        if (!shown)
            continue;
        const QStringList why = preveriVrednost(quSisPar->FieldAsString(QLatin1String(field)), tip, nabor, m_main.ShortDateFormat);
        // The first refused field ends the check. If it has two reasons, they become one message
        // of two lines, and later fields are not looked at until the next post.
        if (!why.isEmpty())
            throw db::EOracleError(0, why.join(QLatin1Char('\n')));
    }
}

void TfmSistemskiParametri::btNovPartnerClick()
{
    const QString partner = edPartner->text();
    if (partner.isEmpty())
        return;
    try {
        // The copy and its commit share one try block, so a failure in either is reported and the
        // rows are not reopened.
        kopirajDefinicije(*m_main.osOracle, partner);
        m_main.osOracle->Commit();
    } catch (const db::EOracleError &e) {
        m_main.sporociloNapaka(e.Message());
        return;
    }
    // Reopens after the commit with the current name filter, so copied parameters that do not
    // match it are not listed.
    btVnosOsveziClick();
}

void TfmSistemskiParametri::btKonecClick()
{
    // Goes through closeEvent, so a pending edit is posted before the window closes.
    close();
}

void TfmSistemskiParametri::closeEvent(QCloseEvent *e)
{
    // A value the check refuses keeps the window open with the row in editing.
    if (!dsSource->post()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace vesk
