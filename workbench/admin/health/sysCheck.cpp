/*
 * Runs the backup report and then the system report, and mirrors their progress in the window. The
 * report functions know nothing of the labels: they call SysCheckUi, and LabelUi turns those calls
 * into colours and texts. A run starts from the button or, when pAuto is set before the window is
 * shown, from a timer. Both ways end in run(), which collects any failure in m_error and tells the
 * outcome through finished.
 */
#include "admin/health/sysCheck.h"

#include "admin/health/healthUi.h"
#include "admin/health/sysReport.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace vesk {

using health::lang;

namespace {

const QColor kRed(Qt::red);
const QColor kGreen(0, 128, 0);

// The labels follow the run: red while a check runs, its verdict afterwards.
class LabelUi : public health::SysCheckUi {
public:
    explicit LabelUi(TfmSysCheck &w) : m_window(w) {}
    // The report functions hold the event loop while they work, so pending events are handled here
    // to get the new colour on the screen. The same goes for the other two callbacks.
    void started(health::Check c) override
    {
        health::colour(label(c), kRed);
        QApplication::processEvents();
    }
    void finished(health::Check c, const QString &verdict, bool ok) override
    {
        health::colour(label(c), {});
        // The parameter hides the method of the same name, hence the this->.
        QLabel *v = this->verdict(c);
        v->setText(verdict);
        // A backup that failed shows on red; the other verdicts in their colour.
        if (c == health::Check::Backup && !ok)
            health::colour(v, Qt::white, kRed);
        else
            health::colour(v, ok ? kGreen : kRed);
        QApplication::processEvents();
    }
    // Borrows the verdict label of the counts to show the current table; finished(Check::Counts)
    // later writes the verdict over it.
    void counting(const QString &table) override
    {
        m_window.laZapisiOpoz->setText(table);
        health::colour(m_window.laZapisiOpoz, kGreen);
        QApplication::processEvents();
    }

private:
    QLabel *label(health::Check c) const
    {
        // Indexed by the value of Check, so the labels must stand in the order of its enumerators.
        // The array in verdict() follows the same order.
        QLabel *l[] = {m_window.laDatotekaShr, m_window.laOracle, m_window.laZasedenost, m_window.laUkinjeniKonstrainti, m_window.laZapisi};
        return l[int(c)];
    }
    QLabel *verdict(health::Check c) const
    {
        QLabel *l[] = {m_window.laDatotekaShrOpoz, m_window.laOracleOpoz, m_window.laZasedenostOpoz, m_window.laUkinjeniKonstraintiOpoz,
                       m_window.laZapisiOpoz};
        return l[int(c)];
    }
    TfmSysCheck &m_window;
};

QLabel *named(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TfmSysCheck::TfmSysCheck(QWidget *parent)
    : QWidget(parent, Qt::Window), m_platform(std::make_unique<health::PlatformInfo>())
{
    setObjectName(QStringLiteral("fmSysCheck"));
    laNaslov = named(this, QStringLiteral("laNaslov"), QStringLiteral("SISTEM,ORACLE VIEW"));
    QFont big = laNaslov->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    laNaslov->setFont(big);
    laShrani = named(this, QStringLiteral("laShrani"), QStringLiteral("Save to:"));
    laShraniShr = named(this, QStringLiteral("laShraniShr"), QStringLiteral("save SHRANI.SHR to:"));
    edShrani = new QLineEdit(QStringLiteral("c:\\prenos\\sistem"));
    edShraniSHR = new QLineEdit(QStringLiteral("c:\\prenos\\shrani"));
    btSistem = new QPushButton(QStringLiteral("&Start"));
    btKonec = new QPushButton(QStringLiteral("Exit"));
    laDatotekaShr = named(this, QStringLiteral("laDatotekaShr"), QStringLiteral("Backup file (SHRANI.SHR) "));
    laOracle = named(this, QStringLiteral("laOracle"), QStringLiteral("ORACLE "));
    laZasedenost = named(this, QStringLiteral("laZasedenost"), QStringLiteral("Disk free space"));
    laUkinjeniKonstrainti = named(this, QStringLiteral("laUkinjeniKonstrainti"), QStringLiteral("Disabled constraints"));
    laZapisi = named(this, QStringLiteral("laZapisi"), QStringLiteral("Nr.of records in tables"));
    laDatotekaShrOpoz = named(this, QStringLiteral("laDatotekaShrOpoz"));
    laOracleOpoz = named(this, QStringLiteral("laOracleOpoz"));
    laZasedenostOpoz = named(this, QStringLiteral("laZasedenostOpoz"));
    laUkinjeniKonstraintiOpoz = named(this, QStringLiteral("laUkinjeniKonstraintiOpoz"));
    laZapisiOpoz = named(this, QStringLiteral("laZapisiOpoz"));
    laKonec = named(this, QStringLiteral("laKonec"));
    laKonec->setFont(big);
    tiStart = new QTimer(this);
    tiStart->setInterval(100);

    auto *l = new QGridLayout(this);
    l->addWidget(laNaslov, 0, 0, 1, 3, Qt::AlignHCenter);
    l->addWidget(laShrani, 1, 0);
    l->addWidget(edShrani, 1, 1, 1, 2);
    l->addWidget(laShraniShr, 2, 0);
    l->addWidget(edShraniSHR, 2, 1, 1, 2);
    QLabel *checks[] = {laDatotekaShr, laOracle, laZasedenost, laUkinjeniKonstrainti, laZapisi};
    QLabel *verdicts[] = {laDatotekaShrOpoz, laOracleOpoz, laZasedenostOpoz, laUkinjeniKonstraintiOpoz, laZapisiOpoz};
    // Check i and its verdict share row 3 + i, so both arrays must keep the same order; rows 3 to
    // 7 are taken and laKonec follows in row 8.
    for (int i = 0; i < 5; ++i) {
        l->addWidget(checks[i], 3 + i, 0);
        l->addWidget(verdicts[i], 3 + i, 1, 1, 2);
    }
    l->addWidget(laKonec, 8, 0, 1, 3, Qt::AlignHCenter);
    l->addWidget(btSistem, 9, 1);
    l->addWidget(btKonec, 9, 2);
    l->setColumnStretch(1, 1);

    connect(btSistem, &QPushButton::clicked, this, safeSlot(this, &TfmSysCheck::btSistemClick));
    connect(btKonec, &QPushButton::clicked, this, &QWidget::close);
    connect(tiStart, &QTimer::timeout, this, safeSlot(this, &TfmSysCheck::tiStartTimer));

    // FormCreate
    resize(560, 340);
    for (QLabel *v : verdicts)
        v->clear();
    laKonec->clear();
    pAuto = false;
    setLanguage();
}

// Defined here because the header only declares PlatformInfo, and unique_ptr needs the complete
// type to delete it.
TfmSysCheck::~TfmSysCheck() = default;

// Frees the previous platform, so it must not be called while a run is using it.
void TfmSysCheck::setPlatform(std::unique_ptr<health::PlatformInfo> platform)
{
    m_platform = std::move(platform);
}

void TfmSysCheck::setLanguage()
{
    const QString lg = lang();
    setWindowTitle(langText(lg, "Oracle check", "ORACLE - pregled"));
    if (!isSlovene(lg))
        return;
    laDatotekaShr->setText(QStringLiteral("Datoteka za iskanje (SHRANI.SHR)"));
    laZasedenost->setText(QStringLiteral("Zasedenost diskov"));
    laUkinjeniKonstrainti->setText(QStringLiteral("Ukinjeni konstrainti"));
    laZapisi->setText(QStringLiteral("Število zapisov v tabelah"));
    laShrani->setText(QStringLiteral("Shrani v:"));
    laShraniShr->setText(QStringLiteral("SHRANI.SHR kopiraj v:"));
    btSistem->setText(QStringLiteral("&Začni"));
    btKonec->setText(QStringLiteral("&Konec"));
    laNaslov->setText(QStringLiteral("PREGLED SISTEMA,ORACLE BAZE"));
}

// The timer lets showEvent return and the window appear before the long run starts. pAuto has to
// be set after construction, which resets it, and before the window is shown.
void TfmSysCheck::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    QApplication::processEvents();
    if (pAuto)
        tiStart->start();
}

void TfmSysCheck::tiStartTimer()
{
    // Stopped before the run, which handles events on its way: with the timer still going, a tick
    // after 100 ms would start a second run inside the first.
    tiStart->stop();
    btSistemClick();
}

void TfmSysCheck::btSistemClick()
{
    run(edShrani->text().trimmed(), edShraniSHR->text().trimmed());
}

// Every failure inside the try block takes one path: its text goes to m_error, laKonec turns to
// NAPAKA, and the message box and the signal follow after the cursor is restored.
void TfmSysCheck::run(const QString &report, const QString &backup)
{
    m_error.clear();
    laKonec->clear();
    if (!fmMain)
        return;
    LabelUi ui(*this);
    // Held in an optional so that it can be ended early, before the message box waits for the
    // user.
    std::optional<WaitCursor> wait(std::in_place);
    try {
        // Tested before any check starts, so a missing name leaves no half of the output behind.
        if (report.isEmpty() || backup.isEmpty())
            throw std::runtime_error(langText(lang(), "No file name", "Ni imena datoteke").toStdString());
        fmMain->userVhodniParametri();
        // Written before the system report begins, so the backup report is on disk even if the
        // database fails later.
        health::saveReport(health::backupReport(backup, fmMain->meVhod, *m_platform, ui));
        fmMain->userVhodniParametri();
        health::SessionSource source(*fmMain->osOracle);
        const health::ReportFile r = health::systemReport(report, fmMain->meVhod, source, *m_platform, ui);
        // Finished only once the report is on disk.
        health::saveReport(r);
        laKonec->setText(QStringLiteral("KONČANO"));
        // Red here means the run completed but the system report found a problem. m_error stays
        // empty then, so finished with an empty text says that the files were written, not that
        // all checks passed.
        health::colour(laKonec, r.problem ? kRed : kGreen);
    } catch (const std::exception &e) {
        m_error = db::errorText(e);
        laKonec->setText(QStringLiteral("NAPAKA"));
        health::colour(laKonec, kRed);
    }
    wait.reset();
    if (!m_error.isEmpty())
        health::message(m_error, mtError);
    emit finished(m_error);
}

} // namespace vesk
