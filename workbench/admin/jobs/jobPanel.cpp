/*
 * Lays out a job's fields and buttons and copies one query row into the fields. addField records
 * each edit with its label and column name, and fill, value, clear and the lookups all walk that
 * list. Fields are therefore added first, and a later fill shows whatever columns are recorded at
 * that moment.
 */
#include "admin/jobs/jobPanel.h"

#include "db/oracle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

JobPanel::JobPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paJob"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_grid = new QGridLayout;
    v->addLayout(m_grid);
    m_buttons = new QHBoxLayout;
    v->addLayout(m_buttons);
    laJobFailure = new QLabel(this);
    laJobFailure->setObjectName(QStringLiteral("laJobFailure"));
    laJobFailure->setStyleSheet(QStringLiteral("color: red"));
    // The failure label takes the spare width and must be in the row before any button, because
    // addButton counts on it being last.
    m_buttons->addWidget(laJobFailure, 1);
}

QLineEdit *JobPanel::addField(const char *name, const QString &caption, const QString &column, int stretch)
{
    const int i = int(m_fields.size());
    auto *l = new QLabel(caption, this);
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    // Three fields fit in a row, each using two grid columns for label and edit. The fifth field
    // has i = 4, so it goes to row 1, with its label in column 2 and its edit in column 3.
    const int row = i / 3, col = (i % 3) * 2;
    m_grid->addWidget(l, row, col);
    m_grid->addWidget(e, row, col + 1);
    // Stretch belongs to the whole grid column, so the last field added to a column decides it for
    // the fields above as well.
    m_grid->setColumnStretch(col + 1, stretch);
    m_fields.push_back({e, l, column});
    return e;
}

QLabel *JobPanel::label(const QLineEdit *edit) const
{
    for (const Field &f : m_fields)
        if (f.edit == edit)
            return f.label;
    return nullptr;
}

QPushButton *JobPanel::addButton(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    // Inserting before the last item keeps the buttons in call order, to the left of the failure
    // label.
    m_buttons->insertWidget(m_buttons->count() - 1, b);
    return b;
}

// Changes only the recorded name; the edit keeps its old text until the next fill.
void JobPanel::setColumn(QLineEdit *edit, const QString &column)
{
    for (Field &f : m_fields)
        if (f.edit == edit)
            f.column = column;
}

void JobPanel::fill(const db::TOracleQuery &row)
{
    for (const Field &f : m_fields) {
        // At the end of the data no column is looked up, and the field is emptied so that no
        // earlier job's values remain.
        const int i = row.Eof() ? -1 : row.FieldIndex(f.column);
        f.edit->setText(i < 0 ? QString() : row.FieldAsString(i));
        // setText leaves the cursor at the end; moving it back shows the start of a long text.
        f.edit->setCursorPosition(0);
    }
}

QString JobPanel::value(const QString &name) const
{
    for (const Field &f : m_fields)
        if (f.edit->objectName() == name)
            return f.edit->text();
    return QString();
}

void JobPanel::clear()
{
    for (const Field &f : m_fields)
        f.edit->clear();
}

} // namespace vesk
