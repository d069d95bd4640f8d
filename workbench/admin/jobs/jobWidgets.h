/*
 * Builds plain Qt controls for the job consoles, each created as a child of the given parent,
 * which then owns and deletes it. Each helper takes the object name as Latin-1 text and returns
 * the raw pointer for the caller to lay out and connect. The grid helper also creates a model and
 * hands it back by reference.
 */
#pragma once
// Controls the job consoles build alike; tests find them by their names.
#include "db/qt/DataSetModel.h"
#include "shell/CThemedDBGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vesk::jobs {

inline QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = QString(), int maxWidth = 0)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    if (maxWidth)
        e->setMaximumWidth(maxWidth);
    return e;
}

inline QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

inline QRadioButton *radioButton(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    // Radio buttons under one parent exclude each other by default, so if several are built with
    // true, the last one wins.
    r->setChecked(checked);
    return r;
}

inline QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked = false)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

// A grid over `ds`; the window detaches `model` before the dataset goes.
inline TThemedDBGrid *dataGrid(QWidget *parent, const char *name, db::DataSetModel *&model, db::TOracleDataSet *ds)
{
    auto *g = new TThemedDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    model = new db::DataSetModel(g);
    model->setDataSet(ds);
    g->setModel(model);
    return g;
}

} // namespace vesk::jobs
