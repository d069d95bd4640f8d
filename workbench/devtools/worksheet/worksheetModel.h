#pragma once
// The worksheet's result model: the dataset model of the data access layer,
// which reads no further rows while the session runs another statement.
#include "db/qt/DataSetModel.h"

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

private:
    bool fetchEnabled_ = true;
};

} // namespace vesk::devtools
