#pragma once
// "Repair table": repairs one table with DBMS_REPAIR, or by moving its
// readable rows into a new table (the rows before the first unreadable one in
// one pass, the rest one by one through the primary-key index).
#include "admin/health/tableRepair.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vesk {

class TfmRepairTable : public QWidget {
    Q_OBJECT
public:
    explicit TfmRepairTable(QWidget *parent = nullptr);
    ~TfmRepairTable() override;

    QLineEdit *edUser, *edTabela, *edRownum, *edNewTable, *edUseIndex, *edIndexFields;
    QPushButton *btOsvezi, *btKonec, *btFIndErrorRepair, *btFix, *btFindError, *btCreateNew, *btAddRec;
    QLabel *laTrenutna, *laPK, *laPKKljuc, *laZapisi, *laNapaka, *laStatus, *laRepaired, *laPoprZap, *laPoprIndex,
        *laUseIndex;
    QTabWidget *pcRepair;
    QWidget *TabPrazno, *tabDBMS, *tabRocno;

    QString p_trenTabela, P_nizPK, p_nizPKKljuc;
    int p_zapisov = 0;
    int p_napaka = 0;
    bool p_tabelaOK = true, p_pkOK = true;
    QString nizNotExists, nizCount, nizDel, nizNiNi, nizCopy, nizCopyEnd, nizCrEnd, nizPoprIndex, nizIme;

public slots:
    void btOsveziClick();
    void btFindErrorClick();
    void btCreateNewClick();
    void btAddRecClick();
    void btFIndErrorRepairClick();
    void btFixClick();

private:
    void setLanguage();
    void setMethodTabs(bool visible);
    void status(const QString &text);
    // Shows the first given name that is not a plain (owner-qualified) name; true then.
    bool refused(const QStringList &names);

    std::unique_ptr<health::TableRepair> m_repair;
};

} // namespace vesk
