#pragma once
// "Validacija Struktur": ANALYZE TABLE ... VALIDATE STRUCTURE over one table
// or every listed table of an owner, the server's errors per table and the
// rows of INVALID_ROWS. Runs unattended for the batch command "CHECK_TABLES".
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTimer;

namespace vesk {

class TThemedDBGrid;

class TfmValiStru : public QWidget {
    Q_OBJECT
public:
    explicit TfmValiStru(QWidget *parent = nullptr);

    QLineEdit *edUser, *edTabFilter;
    QPushButton *btRefresh, *btRepair, *btExit, *btAnal, *btAnalAll, *btCancel;
    QWidget *paValid, *paGumbi;
    TThemedDBGrid *dbgTables;
    QStandardItemModel *quTables, *quNapake;
    QLabel *laEnaTabela, *laAnalTable;
    QCheckBox *cbCascade;
    QPlainTextEdit *meNapake;
    QTimer *tiStart;

    bool pAuto = false;
    bool pKonec = false;
    QString nizKonec, nizNapake;

    // The last run found neither invalid rows nor failing analyses.
    bool clean() const { return m_clean; }

public slots:
    void btRefreshClick();
    void btAnalClick();
    void btAnalAllClick();
    void btCancelClick();
    void btRepairClick();
    void tiStartTimer();

signals:
    // A run (one table, all tables, or the unattended job) has shown its result.
    void analysed(bool clean);

private:
    void setLanguage();
    bool loadTables();
    void analyse(const QString &table);
    void showResult();
    QString owner() const;

    bool m_clean = true;
    QStringList m_failed;
};

} // namespace vesk
