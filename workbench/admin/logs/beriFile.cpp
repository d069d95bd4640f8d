/*
 * Shows a text file of the database server in a fixed-width memo. On opening, logs::serverFolder
 * supplies a starting folder; btReadClick then passes the folder and file name, as they stand in
 * the edits, to logs::readServerFile. Both steps use the main window's session, do nothing without
 * one, and report Oracle errors in a message box while the window stays open.
 */
#include "admin/logs/beriFile.h"

#include "admin/logs/serverFiles.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "shell/defaultButton.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
QString lang() { return fmMain ? fmMain->currLanguage : QString(); }
// May be null, so FormCreate and btReadClick test it before dereferencing.
db::TOracleSession *session() { return fmMain ? fmMain->osOracle : nullptr; }
}

TfmBeriFile::TfmBeriFile(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmBeriFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before FormCreate, which writes into the widgets created here.
    buildUi();
    FormCreate();
}

void TfmBeriFile::buildUi()
{
    resize(760, 560);
    auto *root = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    laPath = new QLabel(this);
    laPath->setObjectName(QStringLiteral("laPath"));
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    laFileName = new QLabel(this);
    laFileName->setObjectName(QStringLiteral("laFileName"));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    btRead = new QPushButton(this);
    btRead->setObjectName(QStringLiteral("btRead"));
    setDefaultButton(this, btRead);
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(laPath, 0, 0);
    top->addWidget(edPath, 0, 1);
    top->addWidget(btRead, 0, 2);
    top->addWidget(laFileName, 1, 0);
    top->addWidget(edFileName, 1, 1);
    top->addWidget(btExit, 1, 2);
    root->addLayout(top);
    meTekst = new QPlainTextEdit(this);
    meTekst->setObjectName(QStringLiteral("meTekst"));
    meTekst->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long lines scroll sideways instead of wrapping, so text laid out in columns stays aligned
    // with the fixed-width font.
    meTekst->setLineWrapMode(QPlainTextEdit::NoWrap);
    root->addWidget(meTekst, 1);
    connect(btRead, &QPushButton::clicked, this, safeSlot(this, &TfmBeriFile::btReadClick));
    connect(btExit, &QPushButton::clicked, this, safeSlot(this, &TfmBeriFile::btExitClick));
}

void TfmBeriFile::setLanguage()
{
    const QString l = lang();
    setWindowTitle(langText(l, "Read  Oracle's file", "Prikaži Oracle datoteko"));
    laPath->setText(langText(l, "Directory:", "Direktorij"));
    laFileName->setText(langText(l, "File Name:", "Datoteka"));
    btRead->setText(langText(l, "&Read", "&Beri"));
    btExit->setText(langText(l, "Exit", "&Konec"));
}

void TfmBeriFile::FormCreate()
{
    setLanguage();
    // The captions are already set, so without a session the window still opens, just with an
    // empty folder.
    if (!session())
        return;
    try {
        // Only a starting value: the user can change it, and if the call fails the field stays
        // empty for typing.
        edPath->setText(logs::serverFolder(*session()));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
    }
}

void TfmBeriFile::btReadClick()
{
    if (!session())
        return;
    try {
        // The file is read before the memo is cleared, so a failed read keeps the text shown
        // earlier.
        const QString text = logs::readServerFile(*session(), edPath->text(), edFileName->text());
        meTekst->clear();
        // replace works in place and text is const, hence the copy. "a\r\nb" becomes "a\nb", one
        // line break per CR LF.
        meTekst->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
    }
}

// Closing also destroys the window, because of WA_DeleteOnClose.
void TfmBeriFile::btExitClick() { close(); }

} // namespace vesk
