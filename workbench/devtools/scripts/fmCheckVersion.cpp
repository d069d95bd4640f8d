#include "devtools/scripts/fmCheckVersion.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "devtools/scripts/scriptCutter.h"
#include "shell/fmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace vesk {

using devtools::guard;

namespace {
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
}

TfmCheckVersion::TfmCheckVersion(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmCheckVersion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Check VERSION of PL/SQL BLOCKS and EXISTENCE of OBJECTS"));
    edOwner = new QLineEdit;
    edVerFile = new QLineEdit;
    edType = new QLineEdit(QString::fromLatin1(devtools::kDefaultVerTypes));
    cbTimestamp = new QCheckBox(QStringLiteral("Compare Timestamp"));
    btStart = new QPushButton(QStringLiteral("&Compare"));
    btCrVerFile = new QPushButton(QStringLiteral("Create &Ver.File"));
    brShowVersion = new QPushButton(QStringLiteral("&Show Version"));
    btExit = new QPushButton(QStringLiteral("Exit"));
    sgRes = new QTableWidget(1, 4);
    sgRes->setHorizontalHeaderLabels({QStringLiteral("Object Type"), QStringLiteral("Object Name"),
                                      QStringLiteral("Expected Version"), QString()});
    sgRes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRes->horizontalHeader()->setStretchLastSection(true);
    sgRes->hide();
    laStat = new QLabel;
    laOwner = new QLabel(QStringLiteral("Owner:"));
    laVersionFile = new QLabel(QStringLiteral("Version File:"));
    laType = new QLabel(QStringLiteral("Type:"));
    tiEnd = new QTimer(this);
    tiEnd->setInterval(100);
    tiEnd->setSingleShot(true);
    connect(tiEnd, &QTimer::timeout, this, &QWidget::close);

    auto *l = new QGridLayout(this);
    l->addWidget(laOwner, 0, 0);
    l->addWidget(edOwner, 0, 1);
    l->addWidget(laVersionFile, 1, 0);
    l->addWidget(edVerFile, 1, 1);
    l->addWidget(laType, 2, 0);
    l->addWidget(edType, 2, 1);
    l->addWidget(cbTimestamp, 3, 1);
    auto *b = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{btStart, brShowVersion, btCrVerFile, btExit})
        b->addWidget(w);
    b->addStretch();
    l->addLayout(b, 4, 0, 1, 2);
    l->addWidget(laStat, 5, 0, 1, 2);
    l->addWidget(sgRes, 6, 0, 1, 2);
    l->setRowStretch(6, 1);
    resize(700, 520);

    connect(btStart, &QPushButton::clicked, this, guard(this, &TfmCheckVersion::btStartClick));
    connect(btCrVerFile, &QPushButton::clicked, this, guard(this, &TfmCheckVersion::btCrVerFileClick));
    connect(brShowVersion, &QPushButton::clicked, this, guard(this, &TfmCheckVersion::brShowVersionClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(edOwner, &QLineEdit::editingFinished, this, guard(this, [this] {
        if (fmMain)
            fmMain->currVerOwner = edOwner->text();
    }));
    connect(edVerFile, &QLineEdit::editingFinished, this, guard(this, [this] {
        if (fmMain)
            fmMain->currVerFile = edVerFile->text();
    }));
    connect(edType, &QLineEdit::editingFinished, this, guard(this, [this] {
        edType->setText(edType->text().toUpper());
        if (fmMain)
            fmMain->currVerType = edType->text();
    }));

    // FormCreate
    firstTime = true;
    if (fmMain) {
        pObjects = fmMain->currVerType;
        pUser = fmMain->currVerOwner.toUpper();
        pFile = fmMain->currVerFile;
    }
    pAuto = false;
    setLanguage();
}

void TfmCheckVersion::setLanguage()
{
    const QString lg = lang();
    const bool eng = lg == QLatin1String("ANG"), slo = isSlovene(lg);
    auto t = [&](const char *e, const char *s) { return QString::fromUtf8(slo ? s : e); };
    // Messages and cells are never empty: another language takes the English ones.
    nizPrep = t("File is Prepared", "Datoteka je pripravljena");
    nizPreparing = t("PREPARING", "PRIPRAVLJAM");
    nizNeObstaja = t("not EXIST", "ne OBSTAJA");
    nizCreating = t("CREATING", "KREIRAM");
    MessCre = t("Creating New Version File. Are You Sure?", "Kreiranje nove verzije. Ali si prepričan?");
    nizEnaka = t("Object Versions are Equal", "Verzije objektov so enake!");
    nizNoOwner = t("No Owner is given.", "Lastnik ni vpisan.");
    nizNoFile = t("No Version File is given.", "Datoteka verzij ni vpisana.");
    if (!eng && !slo)
        return;
    sgRes->setHorizontalHeaderLabels({t("Object Type", "Tip objekta"), t("Object Name", "Ime Objekta"),
                                      t("Expected Version", "Pričakovana verzija"), slo ? t("", "Verzija") : QString()});
    if (slo)
        setWindowTitle(t("", "PREVERJANJE VERZIJ PL/SQL OBJEKTOV"));
    laOwner->setText(t("Owner:", "Lastnik:"));
    laVersionFile->setText(t("Version File:", "Datoteka:"));
    laType->setText(t("Type:", "Tip:"));
    btStart->setText(t("&Compare", "&Primerjaj"));
    brShowVersion->setText(t("&Show Version", "&Verzije"));
    btCrVerFile->setText(t("Create &Ver.File", "&Kreiraj dat."));
    btExit->setText(t("Exit", "&Izhod"));
    cbTimestamp->setText(t("Compare Timestamp", "Časovna primerjava"));
}

void TfmCheckVersion::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (firstTime)
        QTimer::singleShot(0, this, guard(this, &TfmCheckVersion::FormActivate));
}

void TfmCheckVersion::FormActivate()
{
    if (!firstTime)
        return;
    firstTime = false;
    laStat->clear();
    edOwner->setText(pUser);
    edVerFile->setText(pFile);
    if (!pObjects.isEmpty() && pObjects != QLatin1String("ALL"))
        edType->setText(pObjects);
    else
        pObjects = QString::fromLatin1(devtools::kDefaultVerTypes);
    sgRes->setRowCount(1);
    if (pAuto) {
        vseOK = false;
        btStartClick();
        if (vseOK) {
            tiEnd->start();
        } else if (supervisedRun()) {
            // The differences stay on the screen for a user; a supervised run has none.
            superviseLog(QStringLiteral("VERSION ") + pFile + QStringLiteral(": the objects differ from the version file, "
                                                                            "or it cannot be read; the window is closed"));
            tiEnd->start();
        }
    }
}

bool TfmCheckVersion::preberiVerzije()
{
    if (!fmMain)
        return false;
    if (edOwner->text().trimmed().isEmpty()) {
        laStat->clear();
        ShowMsgBox(nizNoOwner, mtInformation, msgButtons({mbOK}), 0, lang());
        return false;
    }
    try {
        aVerzije = devtools::preberiVerzije(*fmMain->osOracle, edOwner->text().toUpper(), edType->text().toUpper());
        return true;
    } catch (const db::EOracleError &e) {
        laStat->clear();
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
        return false;
    }
}

void TfmCheckVersion::showRows(const QVector<devtools::VerRow> &rows)
{
    sgRes->setRowCount(qMax(1, int(rows.size())));
    sgRes->clearContents();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = {rows[i].type, rows[i].name, rows[i].expected, rows[i].found};
        for (int c = 0; c < 4; ++c)
            sgRes->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    sgRes->setVisible(!rows.isEmpty());
}

void TfmCheckVersion::btStartClick()
{
    sgRes->setRowCount(1);
    sgRes->clearContents();
    sgRes->hide();
    if (edVerFile->text().trimmed().isEmpty()) {
        ShowMsgBox(nizNoFile, mtInformation, msgButtons({mbOK}), 0, lang());
        return;
    }
    laStat->setText(nizPreparing);
    QApplication::processEvents();
    if (!preberiVerzije())
        return;
    QFile f(resolvePath(edVerFile->text()));
    if (!f.open(QIODevice::ReadOnly)) {
        laStat->clear();
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + edVerFile->text(), mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    const QStringList lines = devtools::scriptLines(devtools::decodeScriptFile(f.readAll()));
    const QVector<devtools::VerRow> rows =
        devtools::compareVersions(lines, aVerzije, edType->text().toUpper(), cbTimestamp->isChecked(), nizNeObstaja);
    laStat->clear();
    if (!rows.isEmpty()) {
        showRows(rows);
        return;
    }
    if (pAuto) {
        if (fmMain)
            fmMain->VersionOK = true;
        vseOK = true;
    } else {
        ShowMsgBox(nizEnaka, mtInformation, msgButtons({mbOK}), 0, lang());
    }
}

void TfmCheckVersion::btCrVerFileClick()
{
    if (edVerFile->text().trimmed().isEmpty()) {
        ShowMsgBox(nizNoFile, mtInformation, msgButtons({mbOK}), 0, lang());
        return;
    }
    if (ShowMsgBox(MessCre, mtInformation, msgButtons({mbYes, mbNo}), 0, lang()) == mrNo)
        return;
    laStat->setText(nizCreating);
    if (!preberiVerzije())
        return;
    const QStringList lines = devtools::versionFileLines(aVerzije);
    QFile f(resolvePath(edVerFile->text()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        laStat->clear();
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + edVerFile->text(), mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    f.write(toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    f.close();
    laStat->clear();
    ShowMsgBox(nizPrep, mtInformation, msgButtons({mbOK}), 0, lang());
}

void TfmCheckVersion::brShowVersionClick()
{
    if (!preberiVerzije())
        return;
    showRows(devtools::versionListRows(aVerzije, edType->text().toUpper()));
}

} // namespace vesk
