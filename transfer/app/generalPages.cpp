#include "generalPages.h"

#include "Dodatki.h"
#include "db/types.h"
#include "fmDBF.h"
#include "fmNastavi.h"
#include "fmQMT.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/paths.h"
#include "transfer/dbf/xbase.h"

namespace vesk {

namespace {
QLineEdit *edit(const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}
QPushButton *button(const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

GeneralPages::GeneralPages(TfmQMT &w) : QObject(&w), w_(w)
{
    buildPrepare();
    buildRefresh();
    connect(w.menuItem(QStringLiteral("mmPriprSplosno")), &QAction::triggered, this, &GeneralPages::mmPriprSplosnoClick);
    connect(w.menuItem(QStringLiteral("mmOsvSplosne")), &QAction::triggered, this, &GeneralPages::mmOsvSplosneClick);
    connect(w.menuItem(QStringLiteral("mmKrStrukture")), &QAction::triggered, this, &GeneralPages::mmKrStruktureClick);
    connect(w.menuItem(QStringLiteral("mmKreiranjeMasterDetailstrukture")), &QAction::triggered, this,
            &GeneralPages::mmKreiranjeMasterDetailstruktureClick);
}

void GeneralPages::buildPrepare()
{
    tabPrSplosne = new QWidget;
    tabPrSplosne->setObjectName(QStringLiteral("tabPrSplosne"));
    laSplosne = new QLabel;
    laSplosne->setObjectName(QStringLiteral("laSplosne"));
    QFont f = laSplosne->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    laSplosne->setFont(f);
    edSplFile = edit("edSplFile", true);
    spGetStr = new QToolButton;
    spGetStr->setObjectName(QStringLiteral("spGetStr"));
    spGetStr->setText(QStringLiteral("..."));
    cbDetail = new QCheckBox(QStringLiteral("Detail tabela"));
    cbDetail->setObjectName(QStringLiteral("cbDetail"));
    gbSplosni = new QGroupBox;
    gbSplosni->setObjectName(QStringLiteral("gbSplosni"));
    edKljuc = edit("edKljuc", true);
    edAutoPolje = edit("edAutoPolje", true);
    edPrStevec = edit("edPrStevec", true);
    auto *g = new QFormLayout(gbSplosni);
    g->addRow(QStringLiteral("Ključ:"), edKljuc);
    g->addRow(QStringLiteral("Auto polje"), edAutoPolje);
    g->addRow(QStringLiteral("Zapisov:"), edPrStevec);
    edSplosnoFilter = edit("edSplosnoFilter");
    btPrSplosno = button(QStringLiteral("Priprava"), "btPrSplosno");
    btPrSplosno->setEnabled(false);
    btPrekini = button(QStringLiteral("Prekini"), "btPrekini");
    btDBFPregled = button(QStringLiteral("Pregled DBF"), "btDBFPregled");
    btDBFPregled->setVisible(false);

    auto *file = new QHBoxLayout;
    file->addWidget(edSplFile);
    file->addWidget(spGetStr);
    auto *form = new QFormLayout;
    form->addRow(laSplosne);
    form->addRow(QStringLiteral("Strukturna datoteka:"), file);
    form->addRow(QString(), cbDetail);
    form->addRow(gbSplosni);
    form->addRow(QStringLiteral("Filter:"), edSplosnoFilter);
    form->addRow(QString(), new QLabel(QStringLiteral("WHERE ....    ORDER BY  ....")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrSplosno);
    buttons->addWidget(btPrekini);
    buttons->addWidget(btDBFPregled);
    buttons->addStretch();
    auto *l = new QVBoxLayout(tabPrSplosne);
    l->addLayout(form);
    l->addLayout(buttons);
    l->addStretch();
    w_.addPage(tabPrSplosne);

    connect(spGetStr, &QToolButton::clicked, this, &GeneralPages::spGetStrClick);
    connect(btPrSplosno, &QPushButton::clicked, this, &GeneralPages::btPrSplosnoClick);
    connect(btPrekini, &QPushButton::clicked, this, &GeneralPages::btPrekiniClick);
    connect(btDBFPregled, &QPushButton::clicked, this, &GeneralPages::btDBFPregledClick);
}

void GeneralPages::buildRefresh()
{
    tabOsSplosno = new QWidget;
    tabOsSplosno->setObjectName(QStringLiteral("tabOsSplosno"));
    edOsvFile = edit("edOsvFile", true);
    sbOsvGetStr = new QToolButton;
    sbOsvGetStr->setObjectName(QStringLiteral("sbOsvGetStr"));
    sbOsvGetStr->setText(QStringLiteral("..."));
    cbSamoPregled = new QCheckBox(QStringLiteral("Samo preverjanje"));
    cbSamoPregled->setObjectName(QStringLiteral("cbSamoPregled"));
    cbSamoPregled->setChecked(w_.st.currSamoPreverjanje);
    gbOsvOst = new QGroupBox;
    gbOsvOst->setObjectName(QStringLiteral("gbOsvOst"));
    edOsvKljuc = edit("edOsvKljuc", true);
    edOsvAuto = edit("edOsvAuto", true);
    edOsSplStevec = edit("edOsSplStevec", true);
    edOsSplNovih = edit("edOsSplNovih", true);
    edOsSplInsert = edit("edOsSplInsert", true);
    edOsSplPopr = edit("edOsSplPopr", true);
    edOsSplUpdate = edit("edOsSplUpdate", true);
    edOsSplError = edit("edOsSplError", true);
    auto *g = new QGridLayout(gbOsvOst);
    g->addWidget(new QLabel(QStringLiteral("Ključ:")), 0, 0);
    g->addWidget(edOsvKljuc, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Auto polje:")), 1, 0);
    g->addWidget(edOsvAuto, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Zapisov:")), 2, 0);
    g->addWidget(edOsSplStevec, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Novih:")), 3, 0);
    g->addWidget(edOsSplNovih, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Dodanih:")), 3, 2);
    g->addWidget(edOsSplInsert, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("Spremenjenih:")), 4, 0);
    g->addWidget(edOsSplPopr, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("Popravljenih:")), 4, 2);
    g->addWidget(edOsSplUpdate, 4, 3);
    g->addWidget(new QLabel(QStringLiteral("Napak:")), 5, 0);
    g->addWidget(edOsSplError, 5, 1);
    btOsSplosno = button(QStringLiteral("Osveži"), "btOsSplosno");
    btOsSplosno->setEnabled(false);
    btOsvPrekini = button(QStringLiteral("Prekini"), "btOsvPrekini");
    btOsvPrekini->setEnabled(false);

    auto *file = new QHBoxLayout;
    file->addWidget(edOsvFile);
    file->addWidget(sbOsvGetStr);
    auto *form = new QFormLayout;
    auto *title = new QLabel(QStringLiteral("Osveževanje splošnih tabel"));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    title->setFont(f);
    form->addRow(title);
    form->addRow(QStringLiteral("Strukturna datoteka:"), file);
    form->addRow(QString(), cbSamoPregled);
    form->addRow(gbOsvOst);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btOsSplosno);
    buttons->addWidget(btOsvPrekini);
    buttons->addStretch();
    auto *l = new QVBoxLayout(tabOsSplosno);
    l->addLayout(form);
    l->addLayout(buttons);
    l->addStretch();
    w_.addPage(tabOsSplosno);

    connect(sbOsvGetStr, &QToolButton::clicked, this, &GeneralPages::sbOsvGetStrClick);
    connect(btOsSplosno, &QPushButton::clicked, this, &GeneralPages::btOsSplosnoClick);
    connect(btOsvPrekini, &QPushButton::clicked, this, &GeneralPages::btPrekiniClick);
}

void GeneralPages::mmPriprSplosnoClick()
{
    laSplosne->setText(QStringLiteral("Priprava splošnih tabel"));
    w_.showPage(tabPrSplosne);
}

void GeneralPages::mmOsvSplosneClick()
{
    w_.context().nastaviLogParam();
    w_.showPage(tabOsSplosno);
}

void GeneralPages::mmKrStruktureClick()
{
    TfmNastavi dlg(w_.context(), &w_);
    dlg.exec();
}

void GeneralPages::mmKreiranjeMasterDetailstruktureClick()
{
    TfmNastMast dlg(w_.context(), &w_);
    dlg.exec();
}

void GeneralPages::btPrekiniClick()
{
    w_.st.pKonec = true;
}

void GeneralPages::keyAndAutoTexts(QLineEdit *keys, QLineEdit *autoText, const QString &keySeparator)
{
    const TransferStructure &s = w_.st.str;
    QStringList k;
    for (int i = 0; i < s.keyCount(); ++i)
        k << s.aKljuc[std::size_t(i)].imePolja;
    keys->setText(keySeparator == QLatin1String(" ") ? (k.isEmpty() ? QString() : QLatin1Char(' ') + k.join(QLatin1Char(' ')))
                                                      : k.join(keySeparator));
    autoText->setText(s.poljeAuto.isEmpty() ? QString()
                                            : QLatin1Char(' ') + s.poljeAuto + QStringLiteral(",  ") + s.sekAuto);
}

void GeneralPages::spGetStrClick()
{
    edKljuc->clear();
    const bool detail = cbDetail->isChecked();
    const QString file = QFileDialog::getOpenFileName(
        &w_, QString(), resolvePath(w_.st.currSaveDir),
        detail ? QStringLiteral("Strukture (*.mst)") : QStringLiteral("Strukture (*.str)"));
    if (file.isEmpty()) {
        edSplosnoFilter->clear();
        edPrStevec->clear();
        edKljuc->clear();
        edAutoPolje->clear();
        return;
    }
    naloziStrukturoZaPripravo(file);
}

void GeneralPages::naloziStrukturoZaPripravo(const QString &file)
{
    QmtContext &c = w_.context();
    c.st.str.clearNames();
    if (!loadTextLines(file, c.st.meDyn)) {
        c.ui.inform(QStringLiteral("NE MOREM ODPRETI datoteke: ") + file);
        return;
    }
    QString name, dir;
    FileDirName(QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')), name, dir);
    c.followSaveFolder(dir);
    edSplFile->setText(file);
    c.ui.processEvents();
    int r;
    try {
        r = readTransferStructure(c);
    } catch (const std::exception &e) {
        c.ui.inform(db::errorText(e));
        r = kStructureRefused;
    }
    gbSplosni->setTitle(c.st.str.tabela);
    btPrSplosno->setEnabled(r != kStructureRefused);
    keyAndAutoTexts(edKljuc, edAutoPolje, QStringLiteral(" "));
    edSplosnoFilter->clear();
    edPrStevec->clear();
}

void GeneralPages::btPrSplosnoClick()
{
    w_.st.pKonec = false;
    if (edSplFile->text().isEmpty())
        return;
    edPrStevec->clear();
    GeneralPrepareOptions o;
    o.structureFile = edSplFile->text();
    o.detail = cbDetail->isChecked();
    o.filter = edSplosnoFilter->text();
    prepareGeneralTable(w_.context(), o);
    edSplosnoFilter->setText(o.filter);
    btDBFPregled->setVisible(true);
}

void GeneralPages::btDBFPregledClick()
{
    TXBase &t = w_.context().taDBF();
    try {
        t.Open();
    } catch (const std::exception &e) {
        w_.context().ui.inform(db::errorText(e));
        return;
    }
    TfmDBF dlg(t, &w_);
    dlg.exec();
    t.Close();
}

void GeneralPages::sbOsvGetStrClick()
{
    const QString file = QFileDialog::getOpenFileName(&w_, QString(), resolvePath(w_.st.currSaveDir),
                                                      QStringLiteral("Strukture (*.str)"));
    if (file.isEmpty())
        return;
    naloziStrukturoZaOsvezevanje(file);
}

void GeneralPages::naloziStrukturoZaOsvezevanje(const QString &file)
{
    QString name, dir;
    FileDirName(QString(file).replace(QLatin1Char('/'), QLatin1Char('\\')), name, dir);
    w_.context().followSaveFolder(dir);
    edOsvFile->setText(file);
    for (QLineEdit *e : {edOsvKljuc, edOsvAuto, edOsSplStevec, edOsSplNovih, edOsSplInsert, edOsSplPopr, edOsSplUpdate,
                         edOsSplError})
        e->clear();
    int r = preberiStrukturo(w_.context(), file);
    gbOsvOst->setTitle(w_.st.str.tabela);
    // A structure with unknown columns may still be refreshed; a refused one not.
    btOsSplosno->setEnabled(r != kStructureRefused);
    keyAndAutoTexts(edOsvKljuc, edOsvAuto, QStringLiteral(", "));
}

void GeneralPages::btOsSplosnoClick()
{
    GeneralRefreshOptions o;
    o.structureFile = edOsvFile->text();
    o.samoPregled = cbSamoPregled->isChecked();
    btOsSplosno->setEnabled(false);
    btOsvPrekini->setEnabled(true);
    // The buttons come back also when the last guard shows an error the run let through.
    const auto restore = qScopeGuard([this] {
        btOsSplosno->setEnabled(true);
        btOsvPrekini->setEnabled(false);
    });
    osveziSplosno(w_.context(), o);
}

} // namespace vesk
