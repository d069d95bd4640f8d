#pragma once
// The worksheet's result model: the dataset model of the data access layer,
// which reads no further rows while the session runs another statement.
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"

namespace vesk::devtools {

class TWorksheetModel : public db::DataSetModel {
    Q_OBJECT
public:
    using db::DataSetModel::DataSetModel;
    void setFetchEnabled(bool on) { fetchEnabled_ = on; }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return fetchEnabled_ && db::DataSetModel::canFetchMore(parent);
    }
    // The grid sizes a column by its field: the declared length of a text, a
    // number's or a date's usual width; long texts are measured.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        const db::TOracleDataSet *ds = dataSet();
        if (role != DisplayWidthRole || o != Qt::Horizontal || !ds || section < 0 || section >= ds->FieldCount())
            return db::DataSetModel::headerData(section, o, role);
        switch (ds->FieldType(section)) {
        case db::otString:
            return ds->FieldSize(section) > 0 ? QVariant(ds->FieldSize(section)) : QVariant();
        case db::otInteger:
        case db::otFloat:
            return 10;
        case db::otDate:
            return 19;   // dd.mm.yyyy hh:mi:ss
        case db::otBLOB:
            return 6;
        default:
            return QVariant();
        }
    }

private:
    bool fetchEnabled_ = true;
};

} // namespace vesk::devtools
