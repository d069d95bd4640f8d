#include "fmQMT.h"

#include "common/IFileInfo.h"
#include "common/iKript.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/supervised.h"
#include "common/qtext.h"
#include "connOn.h"
#include "generalPages.h"
#include "qmtFamilies.h"
#include "qmtStartup.h"
#include "result.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

TfmQMT *fmQMT = nullptr;

void QmtWindowCallbacks::progress(const QString &field, const QString &value)
{
    if (auto *e = w_.findChild<QLineEdit *>(field))
        e->setText(value);
    else if (auto *l = w_.findChild<QLabel *>(field))
        l->setText(value);
}

void QmtWindowCallbacks::processEvents()
{
    QCoreApplication::processEvents();
}

void QmtWindowCallbacks::showResultFile(const QString &fileName)
{
    auto *r = new TfmResult(&w_);
    if (!r->loadFile(fileName)) {
        inform(QStringLiteral("Prevelik File:") + fileName + QStringLiteral(" !   Preglej z navadnim editorjem!"));
        delete r;
        return;
    }
    r->exec();
}

TfmQMT::TfmQMT(const QStringList &args, QWidget *parent)
    : QMainWindow(parent), callbacks_(*this), ctx_(osOracle, st, callbacks_), script_(ctx_)
{
    fmQMT = this;
    setObjectName(QStringLiteral("fmQMT"));
    buildUi();
    // FormCreate
    st.p_prvicNaFormi = true;
    p_nizMain = windowTitle();
    st.p_replikacija = st.p_qmtShrani = st.p_autoPrepare = false;
    pOrgMainCaption = p_nizMain + TIFileInfo(QCoreApplication::applicationFilePath()).captionText();
    st.currReplikacija = false;
    st.currInclude.clear();
    st.currTabela.clear();
    st.currUserAsTlvr = QStringLiteral("TLVR");
    st.currUserAsZentor = QStringLiteral("ZENTOR");
    ProfileFile ini(TKript::iniFileName());
    preberiNastavitev(st, ini);
    preberiParametre(st, args);
    nastavitevVPolja();
    showPage(TabNull);
    st.pAutomatika = false;

    tiAutoStart = new QTimer(this);
    tiAutoStart->setInterval(500);
    tiAutoStart->setSingleShot(true);
    connect(tiAutoStart, &QTimer::timeout, this, &TfmQMT::tiAutoStartTimer);
    script_.connectHook = [this] { scriptConnect(); };
    general = new GeneralPages(*this);
    installQmtPages(*this);
    nastavitevVPolja();
}

TfmQMT::~TfmQMT()
{
    if (fmQMT == this)
        fmQMT = nullptr;
}

QAction *TfmQMT::addItem(QMenu *menu, const QString &caption, const QString &name)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void TfmQMT::buildUi()
{
    setWindowTitle(QStringLiteral("OSVEŽEVANJE TABEL"));
    resize(820, 600);
    pcQMT = new QStackedWidget(this);
    pcQMT->setObjectName(QStringLiteral("pcQMT"));
    setCentralWidget(pcQMT);

    QMenu *connect1 = menuBar()->addMenu(QStringLiteral("Prijava/Nastavitev"));
    connect1->setObjectName(QStringLiteral("Connect1"));
    connect(connect1, &QMenu::aboutToShow, this, &TfmQMT::Connect1Click);
    connect(addItem(connect1, QStringLiteral("Prijava"), QStringLiteral("Prijava1")), &QAction::triggered, this,
            &TfmQMT::Prijava1Click);
    connect(addItem(connect1, QStringLiteral("Nastavitev"), QStringLiteral("Nastavitev1")), &QAction::triggered, this,
            &TfmQMT::Nastavitev1Click);
    QAction *lrb = addItem(connect1, QStringLiteral("LargeRB ON"), QStringLiteral("mmActivateLargeRB"));
    lrb->setCheckable(true);
    connect(lrb, &QAction::triggered, this, &TfmQMT::mmActivateLargeRBClick);

    mmOsvezevanje = menuBar()->addMenu(QStringLiteral("Osveževanje"));
    mmOsvezevanje->setObjectName(QStringLiteral("mmOsvezevanje"));
    connect(mmOsvezevanje, &QMenu::aboutToShow, this, [this] { showPage(TabNull); });
    addItem(mmOsvezevanje, QStringLiteral("Splošne tabele"), QStringLiteral("mmOsvSplosne"));
    addItem(mmOsvezevanje, QStringLiteral("Skupni šifranti"), QStringLiteral("mmOsveziSKS"));
    addItem(mmOsvezevanje, QStringLiteral("Obrazci"), QStringLiteral("mmOsveziObr"));
    addItem(mmOsvezevanje, QStringLiteral("Parametri"), QStringLiteral("mmOsveziParametri"));
    addItem(mmOsvezevanje, QStringLiteral("Grupe,Aktivnosti"), QStringLiteral("mmOsveziGrupe"));
    addItem(mmOsvezevanje, QStringLiteral("Palete"), QStringLiteral("mmOsveziPalete"));
    addItem(mmOsvezevanje, QStringLiteral("Analize med.podatkov"), QStringLiteral("mmAnalizemedpodatkovOsv"));
    addItem(mmOsvezevanje, QStringLiteral("Grupe 023"), QStringLiteral("mmGrupe023"));

    mmPriprava = menuBar()->addMenu(QStringLiteral("Priprava"));
    mmPriprava->setObjectName(QStringLiteral("mmPriprava"));
    connect(mmPriprava, &QMenu::aboutToShow, this, [this] { showPage(TabNull); });
    addItem(mmPriprava, QStringLiteral("Splošne tabele"), QStringLiteral("mmPriprSplosno"));
    addItem(mmPriprava, QStringLiteral("Master/Detail tabele"), QStringLiteral("mmPriprMasterDetail"))->setVisible(false);
    addItem(mmPriprava, QStringLiteral("Kreiranje strukture za splošne tabele"), QStringLiteral("mmKrStrukture"));
    addItem(mmPriprava, QStringLiteral("Kreiranje Master/Detail strukture"),
            QStringLiteral("mmKreiranjeMasterDetailstrukture"));
    addItem(mmPriprava, QStringLiteral("Skupni šifranti"), QStringLiteral("mmPripraviSKS"));
    addItem(mmPriprava, QStringLiteral("Obrazci"), QStringLiteral("mmPripraviObrazci"));
    addItem(mmPriprava, QStringLiteral("Parametri"), QStringLiteral("mmPripraviParametri"));
    addItem(mmPriprava, QStringLiteral("Grupe,aktivnosti"), QStringLiteral("mmGrupeaktivnosti"));
    addItem(mmPriprava, QStringLiteral("Palete"), QStringLiteral("mmPrPalete"));
    addItem(mmPriprava, QStringLiteral("Analize med.podatkov"), QStringLiteral("AnalizemedpodatkovPrip"));
    addItem(mmPriprava, QStringLiteral("Grupe 023"), QStringLiteral("mmpriprGrupe0231"));
    omogociMenije(false);

    QAction *pomoc = menuBar()->addAction(QStringLiteral("Pomoč"));
    pomoc->setObjectName(QStringLiteral("Pomo1"));
    connect(pomoc, &QAction::triggered, this, &TfmQMT::Pomo1Click);
    QAction *konec = menuBar()->addAction(QStringLiteral("Konec"));
    konec->setObjectName(QStringLiteral("mmKonec"));
    connect(konec, &QAction::triggered, this, &TfmQMT::mmKonecClick);

    // The page at rest.
    TabNull = new QWidget;
    TabNull->setObjectName(QStringLiteral("TabNull"));
    {
        auto *l = new QVBoxLayout(TabNull);
        auto *pic = new QLabel(QStringLiteral("OSVEŽEVANJE TABEL"));
        pic->setAlignment(Qt::AlignCenter);
        QFont f = pic->font();
        f.setPointSize(f.pointSize() * 2);
        f.setBold(true);
        pic->setFont(f);
        l->addWidget(pic);
    }
    addPage(TabNull);

    // Settings.
    tabNastavi = new QWidget;
    tabNastavi->setObjectName(QStringLiteral("tabNastavi"));
    {
        auto mk = [this](const char *name) {
            auto *e = new QLineEdit;
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        edNPot = mk("edNPot");
        edNPotLog = mk("edNPotLog");
        edNReplPot = mk("edNReplPot");
        edNReplPotLog = mk("edNReplPotLog");
        edOwner = mk("edOwner");
        cbNSamoPreverjanje = new QCheckBox;
        cbNSamoPreverjanje->setObjectName(QStringLiteral("cbNSamoPreverjanje"));
        cbReplikacija = new QCheckBox(QStringLiteral("Replikacija"));
        cbReplikacija->setObjectName(QStringLiteral("cbReplikacija"));
        auto *btNShrani = new QPushButton(QStringLiteral("Shrani"));
        btNShrani->setObjectName(QStringLiteral("btNShrani"));
        connect(btNShrani, &QPushButton::clicked, this, &TfmQMT::btNShraniClick);
        auto *form = new QFormLayout;
        form->addRow(new QLabel(QStringLiteral("<b>Nastavitev</b>")));
        form->addRow(QStringLiteral("Pot za datoteke:"), edNPot);
        form->addRow(QStringLiteral("Pot za Log datoteko"), edNPotLog);
        form->addRow(QStringLiteral("Samo preverjanje:"), cbNSamoPreverjanje);
        form->addRow(cbReplikacija);
        form->addRow(QStringLiteral("Pot za datoteke:"), edNReplPot);
        form->addRow(QStringLiteral("Pot za Log datoteko:"), edNReplPotLog);
        form->addRow(QStringLiteral("Lastnik tabel:"), edOwner);
        form->addRow(QString(), btNShrani);
        auto *l = new QVBoxLayout(tabNastavi);
        l->addLayout(form);
        l->addStretch();
    }
    addPage(tabNastavi);

    // Help.
    tabHelp = new QWidget;
    tabHelp->setObjectName(QStringLiteral("tabHelp"));
    {
        pcHelp = new QTabWidget;
        pcHelp->setObjectName(QStringLiteral("pcHelp"));
        auto mk = [this](const char *name, const QString &title) {
            auto *m = new QPlainTextEdit;
            m->setObjectName(QString::fromLatin1(name));
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            pcHelp->addTab(m, title);
            return m;
        };
        meKlic = mk("meKlic", QStringLiteral("Klicni parametri"));
        mePriprava = mk("mePriprava", QStringLiteral("Priprava podatkov"));
        meOsvezi = mk("meOsvezi", QStringLiteral("Osveževanje"));
        auto *l = new QVBoxLayout(tabHelp);
        l->addWidget(pcHelp);
    }
    addPage(tabHelp);
}

int TfmQMT::addPage(QWidget *page)
{
    return pcQMT->addWidget(page);
}

void TfmQMT::showPage(QWidget *page)
{
    if (page && pcQMT->indexOf(page) >= 0)
        pcQMT->setCurrentWidget(page);
}

QWidget *TfmQMT::currentPage() const
{
    return pcQMT->currentWidget();
}

QAction *TfmQMT::menuItem(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TfmQMT::potiVPolja()
{
    edNPotLog->setText(st.currDirLog);
    edNPot->setText(st.currSaveDir);
    edNReplPotLog->setText(st.currReplDirLog);
    edNReplPot->setText(st.currReplSaveDir);
    edOwner->setText(st.currOwner);
}

void TfmQMT::nastavitevVPolja()
{
    potiVPolja();
    cbNSamoPreverjanje->setChecked(st.currSamoPreverjanje);
    cbReplikacija->setChecked(st.currReplikacija);
    for (const char *name : {"cbSamoPregled", "cbSKSsamoPreverjanje", "cbOBRsamoPreverjanje"})
        if (auto *b = findChild<QCheckBox *>(QString::fromLatin1(name)))
            b->setChecked(st.currSamoPreverjanje);
    for (const char *name : {"edPotSKS", "edPotOBR"})
        if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(name)))
            e->setText(st.currSaveDir);
}

void TfmQMT::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    potiVPolja();
    if (st.p_prvicNaFormi && !activationQueued_) {
        activationQueued_ = true;
        QTimer::singleShot(0, this, &TfmQMT::FormActivate);
    }
}

void TfmQMT::closeEvent(QCloseEvent *e)
{
    ctx_.zapriTabele();
    st.p_sl.clear();
    QMainWindow::closeEvent(e);
}

bool TfmQMT::preveriDirektorije()
{
    return preveriDirektorij(ctx_, edNPot->text()) && preveriDirektorij(ctx_, edNPotLog->text());
}

void TfmQMT::FormActivate()
{
    if (!st.p_prvicNaFormi)
        return;
    st.p_prvicNaFormi = false;
    if (!preveriDirektorije())
        showPage(tabNastavi);
    if (st.runParamType.startsWith(QLatin1String("@MU_"))) {
        st.currMoreInstall = true;
        st.p_autoConnect = true;
    }
    if (st.runParamType.startsWith(QLatin1Char('@'))) {
        st.pAutomatika = true;
        try {
            const QString name = st.runParamType.mid(1, 50);
            QFile f(resolvePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()).toStdString());
            QString text = fromAnsi(f.readAll());
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            st.p_sl = text.split(QLatin1Char('\n'));
            if (skriptaJePrazna(st.p_sl))
                throw std::runtime_error(prazenSkriptText(name).toStdString());
        } catch (const std::exception &e) {
            // The rest of the start-up is skipped; "Prijava" still works.
            callbacks_.inform(db::errorText(e));
            endSupervisedRun(kExitNoCommands, QStringLiteral("The command script cannot be read: ") +
                                                  db::errorText(e));
            return;
        }
        ScriptLineParts p = razcleniVrstico(st.p_sl.first());
        if (p.command == QLatin1String("CONNECT")) {
            st.currUser = p.arg1;
            st.currPassword = p.arg2;
            st.currServer = p.arg3;
            st.p_autoConnect = true;
            connectGeslo(st, st.currServer, st.currUser, p.arg2, st.currPassword);
        }
    }
    prikaziPrijavo();
    if (!osOracle.Connected()) {
        close();
        return;
    }
    st.currMoreInstall = aliJeVecInstacijNaTrenutniInstanci(st.currServer);
    if (st.currMoreInstall)
        setWindowTitle(p_nizMain + QStringLiteral("  ") + st.currUser + QLatin1Char('@') + st.currServer +
                       QStringLiteral("  (MULTIUSER) "));
    if (st.declRunParam && (osOracle.Connected() || !st.p_autoConnect))
        tiAutoStart->start();
    ctx_.nastaviLogParam();
    if (!st.runParamType.isEmpty() && osOracle.Connected()) {
        try {
            naloziInstalacije(ctx_);
        } catch (const std::exception &e) {
            callbacks_.inform(db::errorText(e));
        }
    }
    if (st.runParamType.isEmpty() && osOracle.Connected()) {
        NapolniMUuser(ctx_);
        st.p_autoConnect = true;
        st.p_sl.clear();
        st.pautoG = false;
        st.pAutomatika = false;
    }
}

void TfmQMT::prikaziPrijavo()
{
    delete fmConnectOn;
    fmConnectOn = new TfmConnectOn(ctx_, this);
    if (!st.currMoreInstall) {
        st.p_autoConnect = st.pautoG;
        st.pautoG = false;
    }
    fmConnectOn->exec();
    omogociMenije(osOracle.Connected());
    setWindowTitle(pOrgMainCaption + QStringLiteral("       ") + st.currServer.toUpper());
}

void TfmQMT::scriptConnect()
{
    if (!fmConnectOn)
        fmConnectOn = new TfmConnectOn(ctx_, this);
    fmConnectOn->edUser->setText(st.currUser);
    fmConnectOn->edPassword->setText(st.currPassword);
    fmConnectOn->cbDatabases->setEditText(st.currServer);
    fmConnectOn->btConnectClick();
    if (!osOracle.Connected())
        fmConnectOn->exec();
    omogociMenije(osOracle.Connected());
    QString cap = pOrgMainCaption + QStringLiteral("       ") + st.currUser.toUpper() + QLatin1Char('@') +
                  st.currServer.toUpper();
    if (aliJeVecInstacijNaTrenutniInstanci(st.currServer))
        cap += QStringLiteral("  (MULTIUSER) ");
    setWindowTitle(cap);
}

void TfmQMT::omogociMenije(bool on)
{
    mmOsvezevanje->setEnabled(on);
    mmPriprava->setEnabled(on);
    mmOsvezevanje->menuAction()->setEnabled(on);
    mmPriprava->menuAction()->setEnabled(on);
}

void TfmQMT::Connect1Click()
{
    showPage(TabNull);
}

void TfmQMT::Prijava1Click()
{
    prikaziPrijavo();
}

void TfmQMT::Nastavitev1Click()
{
    showPage(tabNastavi);
}

void TfmQMT::btNShraniClick()
{
    if (!preveriDirektorije())
        return;
    st.currSaveDir = edNPot->text();
    st.currDirLog = edNPotLog->text();
    st.currReplSaveDir = edNReplPot->text();
    st.currReplDirLog = edNReplPotLog->text();
    st.currSamoPreverjanje = cbNSamoPreverjanje->isChecked();
    st.currReplikacija = cbReplikacija->isChecked();
    st.currOwner = edOwner->text();
    ProfileFile ini(TKript::iniFileName());
    if (!ShraniNastavitev(st, ini))
        callbacks_.inform(QStringLiteral("Napaka pri pisanju v: ") + ini.fileName());
    const QString pass = st.currPassword;
    preberiNastavitev(st, ini);
    st.currPassword = pass.isEmpty() ? st.currPassword : pass;
    nastavitevVPolja();
    showPage(TabNull);
}

void TfmQMT::mmActivateLargeRBClick()
{
    QAction *a = menuItem(QStringLiteral("mmActivateLargeRB"));
    // The check mark follows the segment's state, not the click.
    vesk::mmActivateLargeRBClick(ctx_);
    a->setChecked(st.largeRbOnline);
}

void TfmQMT::Pomo1Click()
{
    showPage(tabHelp);
}

void TfmQMT::mmKonecClick()
{
    close();
}

void TfmQMT::tiAutoStartTimer()
{
    tiAutoStart->stop();
    // The program stays open after a failure; a supervised run ends with the
    // code of the first one (a failed login may have ended it already).
    try {
        script_.tiAutoStartTimer();
    } catch (const ScriptUnreadable &e) {
        callbacks_.inform(db::errorText(e));
        if (!supervisedRunEnded())
            endSupervisedRun(kExitNoCommands, QStringLiteral("The command script cannot be read: ") +
                                                  db::errorText(e));
        return;
    } catch (const std::exception &e) {
        callbacks_.inform(db::errorText(e));
        if (!supervisedRunEnded())
            endSupervisedRun(kExitStepFailed, QStringLiteral("A step of the command script failed: ") +
                                                  db::errorText(e));
        return;
    }
    if (auto *a = menuItem(QStringLiteral("mmActivateLargeRB")))
        a->setChecked(st.largeRbOnline);
    // The script went on after a step that failed; a supervised run says which.
    if (!st.neuspelKorak.isEmpty() && supervisedRun() && !supervisedRunEnded())
        endSupervisedRun(kExitStepFailed, QStringLiteral("A step of the command script failed: ") + st.neuspelKorak);
    close();
}

} // namespace vesk
