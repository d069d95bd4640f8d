/*
 * Edits one plain text file in a modal dialog. The constructor builds the widgets and ends with
 * FormCreate, which sets the captions and loads the text. Loading and saving both ask
 * commentsFileName for the path, starting from the main window's current comments folder. The
 * editor works with bare line feeds while the saved file gets CR LF, so the text is converted on
 * the way in and on the way out.
 */
#include "shell/settings/fmComments.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

QString commentsFileName(const QString &currCommentsFile)
{
    // "D:\notes" becomes "D:\notes\sqlComm.txt" and "D:/notes/" becomes "D:/notes/sqlComm.txt",
    // before resolvePath sees it.
    const QString folder = currCommentsFile.isEmpty() ? appDir() : currCommentsFile;
    const bool ends = folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'));
    return resolvePath(folder + (ends ? QString() : QStringLiteral("\\")) + QStringLiteral("sqlComm.txt"));
}

TfmComments::TfmComments(TfmMain &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmComments"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("User Comments"));
    resize(640, 480);
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const char *text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(text));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    spSaveComments = button("spSaveComments", "Save");
    spExit = button("spExit", "Exit");
    bar->addStretch();
    v->addLayout(bar);
    meComments = new QPlainTextEdit(this);
    meComments->setObjectName(QStringLiteral("meComments"));
    meComments->setLineWrapMode(QPlainTextEdit::NoWrap);
    meComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(meComments);
    connect(spSaveComments, &QToolButton::clicked, this, safeSlot(this, &TfmComments::spSaveCommentsClick));
    connect(spExit, &QToolButton::clicked, this, safeSlot(this, &TfmComments::spExitClick));
    FormCreate();
}

void TfmComments::setLanguage()
{
    if (!isSlovene(m_main.currLanguage))
        return;
    setWindowTitle(QStringLiteral("Uporabniške pripombe"));
    spSaveComments->setText(m_main.nizSave);
    spExit->setText(m_main.nizExit);
}

void TfmComments::FormCreate()
{
    setLanguage();
    // A file that cannot be opened, such as one not yet created, gives an empty editor without a
    // message; the first save then creates it.
    QFile f(commentsFileName(m_main.currCommentsFile));
    meComments->setPlainText(f.open(QIODevice::ReadOnly)
                                 ? fromAnsi(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                 : QString());
}

bool TfmComments::spSaveCommentsClick()
{
    const QString name = commentsFileName(m_main.currCommentsFile);
    QString text = meComments->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // A failed write leaves the old comments as they were.
    QSaveFile f(name);
    // The order matters: write returns -1 on failure, and commit, which puts the new file in place
    // of the old one, is reached just after a good write.
    if (!f.open(QIODevice::WriteOnly) || f.write(toAnsi(text)) < 0 || !f.commit()) {
        m_main.sporociloNapaka(QStringLiteral("%1: %2").arg(name, f.errorString()));
        return false;
    }
    return true;
}

void TfmComments::spExitClick()
{
    close();
}

} // namespace vesk
