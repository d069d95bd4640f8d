/*
 * Shows a text file read-only and unwrapped in a dialog whose single button closes it; the memo
 * stays empty until loadFile succeeds.
 */
#include "result.h"

#include "common/paths.h"
#include "common/qtext.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TfmResult::TfmResult(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmResult"));
    setWindowTitle(QStringLiteral("Spremembe"));
    resize(596, 566);
    meResult = new QPlainTextEdit(this);
    meResult->setObjectName(QStringLiteral("meResult"));
    meResult->setReadOnly(true);
    meResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btIzhod);
    auto *l = new QVBoxLayout(this);
    l->addWidget(meResult);
    l->addLayout(bottom);
    connect(btIzhod, &QPushButton::clicked, this, &TfmResult::btIzhodClick);
}

bool TfmResult::loadFile(const QString &fileName)
{
    QFile f(resolvePath(fileName));
    // A file of exactly 64 MiB (67108864 bytes) is still loaded; one byte more is refused before
    // its content is read. On refusal the memo keeps what it showed before, because setPlainText
    // is not reached.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024 * 1024)
        return false;
    QString text = fromAnsi(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    meResult->setPlainText(text);
    return true;
}

void TfmResult::btIzhodClick()
{
    accept();
}

} // namespace vesk
