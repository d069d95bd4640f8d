/*
 * Declares a window that pairs a date and time entry with a grid, filled on request from a dataset
 * the window owns.
 */
#pragma once
// "Logins smaller than...": the database sessions logged on before a moment.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

namespace db {
class DataSetModel;
class TOracleDataSet;
}
class TThemedDBGrid;

class TfmLongLogins : public QWidget {
    Q_OBJECT
public:
    explicit TfmLongLogins(QWidget *parent = nullptr);
    ~TfmLongLogins() override;

    // The message for any failed refresh, set by setLanguage.
    QString nizNepraviDatum;
    QLabel *laDatum, *laHint;
    QLineEdit *edDatum, *edUra, *edMin;
    QPushButton *btRefresh;
    TThemedDBGrid *dbLogini;
    // Deleted by the destructor, after loginiModel has let go of it.
    db::TOracleDataSet *quLongLogins;
    db::DataSetModel *loginiModel;

public slots:
    void btRefreshClick();

private:
    void FormCreate();
    void setLanguage();
    void buildUi();
};

} // namespace vesk
