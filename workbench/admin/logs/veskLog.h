#pragma once
// "Show TALVORE Log File": a monthly log file of the application on the
// database server, read piece by piece through TLVR.pckOsnUtil.VESK_showLog,
// listed newest first with the description of the selected entry, and saved to
// a text file. The batch keyword SHOWLOG opens it with a kind and autoStart.
#include "admin/logs/logText.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vesk {

// The list of a log text, rows fetched as the view scrolls. A text without
// entries shows one empty row.
class TLogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Shows `text` (not owned) read for `month` and `year`.
    void setText(const logs::LogText *text, const QString &month, const QString &year);
    void setHeaders(const QStringList &headers);
    const QString &month() const { return month_; }
    const QString &year() const { return year_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    const logs::LogText *text_ = nullptr;
    QString month_, year_;
    QStringList headers_;
    int shown_ = 0;
};

class TfmVeskLog : public QWidget {
    Q_OBJECT
public:
    explicit TfmVeskLog(QWidget *parent = nullptr);

    QComboBox *cbKind;
    QLineEdit *edYear, *edMonth, *edFilter, *edTraja;
    QLabel *laKind, *laYear, *laMonth, *laFilter, *laTraja, *laRead;
    QPushButton *btRefresh, *btSave, *btExit;
    QTableView *sgPrikaz;
    TLogListModel *prikazModel;
    QPlainTextEdit *meOpis;
    QProgressBar *pbRead;

    logs::LogText aOpisi;  // the entries of the list and their descriptions
    int lnOpisi = 1;       // next free entry number
    QString nizDecrease;
    bool autoStart = false;

    // The save dialog (dlgSave); tests and unattended runs replace it.
    static inline std::function<QString(QWidget *)> chooseSaveFile;

public slots:
    void btRefreshClick();
    void sgPrikazClick();
    void edTrajaExit();
    void btSaveClick();
    void btExitClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void FormActivate();
    void setLanguage();
    void buildUi();
    void showReading(qint64 bytes);

    bool reading_ = false;
    bool stop_ = false;
    bool closeAfterRead_ = false;
};

} // namespace vesk
