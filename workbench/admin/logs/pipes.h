#pragma once
// "Editing Pipes": the application's database pipes (locks, alarms, audit,
// semaphore, monitor), filtered by owner and name, and the removal of a pipe.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vesk {

namespace db {
class DataSetModel;
class TOracleDataSet;
}
class TThemedDBGrid;

class TfmPipes : public QWidget {
    Q_OBJECT
public:
    explicit TfmPipes(QWidget *parent = nullptr);
    ~TfmPipes() override;

    QString nizNoRights, nizDeletePipe;
    QLabel *laUser, *laPipe;
    QLineEdit *edUser, *edPipe;
    QCheckBox *cbOnlyHanging;
    QRadioButton *rbUser, *rbPipe, *rbSize;
    QPushButton *btRefresh, *btDelete, *btKonec;
    TThemedDBGrid *dbPipes;
    db::TOracleDataSet *quPipes;
    db::DataSetModel *pipesModel;

public slots:
    void btRefreshClick();
    void btDeleteClick();
    void btKonecClick();

private:
    void FormCreate();
    void setLanguage();
    void buildUi();
};

} // namespace vesk
