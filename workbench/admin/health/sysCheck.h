#pragma once
// "Oracle check": the system check report and the backup history report,
// with one label per check that shows its progress and its verdict. Runs
// unattended for the batch command "SISTEM".
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vesk::health {
class PlatformInfo;
}

namespace vesk {

class TfmSysCheck : public QWidget {
    Q_OBJECT
public:
    explicit TfmSysCheck(QWidget *parent = nullptr);
    ~TfmSysCheck() override;

    QLineEdit *edShrani, *edShraniSHR;
    QPushButton *btSistem, *btKonec;
    QLabel *laNaslov, *laShrani, *laShraniShr;
    QLabel *laDatotekaShr, *laOracle, *laZasedenost, *laUkinjeniKonstrainti, *laZapisi;
    QLabel *laDatotekaShrOpoz, *laOracleOpoz, *laZasedenostOpoz, *laUkinjeniKonstraintiOpoz, *laZapisiOpoz;
    QLabel *laKonec;
    QTimer *tiStart;
    bool pAuto = false;

    // What the run reads of the machine; tests give their own.
    void setPlatform(std::unique_ptr<health::PlatformInfo> platform);
    // The error that stopped the last run, empty when both files were written.
    const QString &lastError() const { return m_error; }

public slots:
    void btSistemClick();
    void tiStartTimer();

signals:
    // A run has ended; `error` is empty when both reports were written.
    void finished(const QString &error);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setLanguage();
    void run(const QString &report, const QString &backup);

    std::unique_ptr<health::PlatformInfo> m_platform;
    QString m_error;
};

} // namespace vesk
