#pragma once
// "Disabled referencies": the disabled foreign keys of an owner (every owner
// when the box is empty), the query of the rows that keep the selected key
// from being enabled, and the switch that enables it. Hidden when closed.
#include "admin/structure/dictionary.h"

#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace vesk::db {
class TOracleDataSet;
class DataSetModel;
}

namespace vesk {

class TThemedDBGrid;

class TfmDisRef : public QWidget {
    Q_OBJECT
public:
    explicit TfmDisRef(QWidget *parent = nullptr);
    ~TfmDisRef() override;

    bool izvajaj = false;
    QString nizWorking, nizEnabling;

    QLineEdit *edUser;
    TThemedDBGrid *dbgDisabled, *dbgNapake;
    QLabel *laTabela, *laKolone, *laStat;
    QToolButton *btRefrNap, *spCapture;
    QPushButton *btNapake, *btEnable, *btExit;
    std::unique_ptr<db::TOracleDataSet> quNapake;
    std::vector<admin::ConstraintInfo> quConsNap;  // the keys listed

public slots:
    void btRefrNapClick();
    void dbgDisabledCellClick();
    void btNapakeClick();
    void spCaptureClick();
    void btEnableClick();

private:
    void setLanguage();
    const admin::ConstraintInfo *currentKey() const;

    QStandardItemModel *keysModel_;
    db::DataSetModel *napakeModel_;
};

} // namespace vesk
