#pragma once
// "SQL-utilities": drops, in one pass, a filtered set of an owner's indexes
// that carry no constraint (admin/structure/sqlUtl.h does the work).
#include "admin/structure/dictionary.h"

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QMenuBar;
class QAction;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace vesk {

class TThemedDBGrid;

class TfmSQLUtl : public QWidget {
    Q_OBJECT
public:
    explicit TfmSQLUtl(QWidget *parent = nullptr);

    QMenuBar *mmSQLUtl;
    QAction *mmDropindexes, *mmExit;
    QStackedWidget *pcSQLUtil;
    QWidget *tabNull, *tabDropIndexes;
    QLabel *Label1;
    QLineEdit *edOwner, *edIdxFilter, *edTabFilter;
    QPushButton *btRefresh, *btDrop;
    TThemedDBGrid *DBGrid1;
    QStandardItemModel *dsDropIndexes;

    // The list as last read and the owner it was read for.
    std::vector<admin::IndexInfo> quDropIndexes;
    QString listOwner;

public slots:
    void mmDropindexesClick();
    void btRefreshClick();
    void btDropClick();
};

} // namespace vesk
