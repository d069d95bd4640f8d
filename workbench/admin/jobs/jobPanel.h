#pragma once
// The job panel every job console shows: the one dictionary row of its job in
// read-only edits, and the start, stop, refresh and stop-job buttons.
//
//   panel->addField("dbeJob", "JOB : ", "JOB");
//   panel->fill(quJobs);   // first row, or empty edits
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk::db {
class TOracleQuery;
}

namespace vesk {

class JobPanel : public QWidget {
    Q_OBJECT
public:
    explicit JobPanel(QWidget *parent = nullptr);

    // A read-only edit `name` with its label, showing `column` of the job row.
    QLineEdit *addField(const char *name, const QString &caption, const QString &column, int stretch = 1);
    QLabel *label(const QLineEdit *edit) const;
    // A button of the row under the fields.
    QPushButton *addButton(const char *name, const QString &caption);
    void setColumn(QLineEdit *edit, const QString &column);
    void fill(const db::TOracleQuery &row);
    // The text of the edit `name`; empty when there is none.
    QString value(const QString &name) const;
    void clear();

    QLabel *laJobFailure;

private:
    struct Field {
        QLineEdit *edit;
        QLabel *label;
        QString column;
    };
    QList<Field> m_fields;
    QGridLayout *m_grid;
    QHBoxLayout *m_buttons;
};

} // namespace vesk
