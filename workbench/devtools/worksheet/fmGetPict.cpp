#include "devtools/worksheet/fmGetPict.h"

#include "common/IDialogs.h"
#include "common/qtext.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk::devtools {

TfmGetPict::TfmGetPict(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGetPict"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Show/Load Blob"));
    resize(560, 420);
    nizErr = QStringLiteral("The result cannot be changed: run the query with ROWID to load a file into it.");
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    LoadButton = new QToolButton(this);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(LoadButton);
    row->addStretch();
    row->addWidget(btExit);
    v->addLayout(row);
    DBImage = new QLabel;
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setAlignment(Qt::AlignCenter);
    imageArea = new QScrollArea(this);
    imageArea->setWidget(DBImage);
    imageArea->setWidgetResizable(true);
    DBMemo = new QPlainTextEdit(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(imageArea, 1);
    v->addWidget(DBMemo, 1);
    connect(LoadButton, &QToolButton::clicked, this, &TfmGetPict::LoadButtonClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::close);
    connect(DBMemo, &QPlainTextEdit::textChanged, this, [this] {
        // Typed text becomes the column's pending value.
        if (!pImage && popravljanje && m_model && m_cell.isValid() && DBMemo->property("loading").toBool() == false)
            m_model->setData(m_cell, DBMemo->toPlainText(), Qt::EditRole);
    });
}

void TfmGetPict::bind(QAbstractItemModel *model, const QModelIndex &cell, bool picture, bool editable)
{
    m_model = model;
    m_cell = cell;
    pImage = picture;
    popravljanje = editable;
    LoadButton->setText(picture ? QStringLiteral("Load Image") : QStringLiteral("Load text"));
    imageArea->setVisible(picture);
    DBMemo->setVisible(!picture);
    DBMemo->setReadOnly(!editable);
    showValue();
}

void TfmGetPict::showValue()
{
    const QVariant v = m_model && m_cell.isValid() ? m_model->data(m_cell, Qt::EditRole) : QVariant();
    if (pImage) {
        m_bytes = v.toByteArray();
        QPixmap p;
        if (!m_bytes.isEmpty() && p.loadFromData(m_bytes))
            DBImage->setPixmap(p);
        else
            DBImage->setText(m_bytes.isEmpty() ? QString() : QStringLiteral("(%1 bytes)").arg(m_bytes.size()));
    } else {
        DBMemo->setProperty("loading", true);
        DBMemo->setPlainText(v.toString());
        DBMemo->setProperty("loading", false);
    }
}

bool TfmGetPict::loadFile(const QString &file)
{
    if (!popravljanje) {
        ShowMsgBox(nizErr, mtInformation, msgButtons({mbOK}), 0, QString());
        return false;
    }
    if (file.isEmpty())
        return false;  // dialog cancelled
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsgBox(f.errorString(), mtError, msgButtons({mbOK}), 0, QString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (pImage) {
        QPixmap p;
        if (!p.loadFromData(bytes)) {
            ShowMsgBox(QStringLiteral("%1: not a picture").arg(file), mtError, msgButtons({mbOK}), 0, QString());
            return false;
        }
        if (!m_model->setData(m_cell, bytes, Qt::EditRole))
            return false;
    } else {
        // Read as the worksheet opens files: UTF-8 when valid, else the ANSI code page.
        QString text = decodeTextFile(bytes);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (!m_model->setData(m_cell, text, Qt::EditRole))
            return false;
    }
    showValue();
    return true;
}

void TfmGetPict::LoadButtonClick()
{
    if (!popravljanje) {
        loadFile(QString());
        return;
    }
    const QString file = pImage
        ? QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Bitmaps (*.bmp *.jpg)"))
        : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("teksti (*.txt)"));
    loadFile(file);
}

} // namespace vesk::devtools
