/*
 * Builds one SQL script from the files of a project and lets the user edit it before saving. The
 * constructor does the collecting: it runs zberiDatoteke once for each type that scriptPasses
 * names, and each pass appends its files to meCreate. The passes also leave behind firstFolder,
 * the fallback target folder, and anyUtf8, which picks the encoding of the saved file.
 * btCreateClick later writes whatever meCreate then holds, so edits made in the dialog reach the
 * disk.
 */
#include "devtools/editor/fmCreateScript.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "devtools/editor/fmProject.h"
#include "devtools/editor/projectText.h"
#include "shell/toolWidgets.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk::devtools {

// The script is collected here, before the dialog is shown, so a message about an unreadable file
// can appear ahead of the dialog itself. The project's type box and query must be ready when the
// dialog is made.
TfmCreateScript::TfmCreateScript(TfmMain &main, TfmProject &proj, QWidget *parent)
    : QDialog(parent), fm(main), project(proj)
{
    setObjectName(QStringLiteral("fmCreateScript"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    laScriptName = new QLabel(QStringLiteral("Script Name:"), this);
    laScriptName->setObjectName(QStringLiteral("laScriptName"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    typeInCapitals(edName);
    dlScript = new QLineEdit(fm.CurrentEditInitDir, this);
    dlScript->setObjectName(QStringLiteral("dlScript"));
    drc = new QToolButton(this);
    drc->setObjectName(QStringLiteral("drc"));
    drc->setText(QStringLiteral("..."));
    btCreate = new QPushButton(QStringLiteral("&Generate Script"), this);
    btCreate->setObjectName(QStringLiteral("btCreate"));
    // The close button enters the row first; the widgets inserted at positions 0 to 4 push it to
    // the right end.
    SpeedButton1 = addToolButton(this, top, "SpeedButton1", QStyle::SP_DialogCloseButton);
    top->insertWidget(0, laScriptName);
    top->insertWidget(1, edName);
    top->insertWidget(2, dlScript, 1);
    top->insertWidget(3, drc);
    top->insertWidget(4, btCreate);
    v->addLayout(top);
    meCreate = new QPlainTextEdit(this);
    meCreate->setObjectName(QStringLiteral("meCreate"));
    meCreate->setLineWrapMode(QPlainTextEdit::NoWrap);
    meCreate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(meCreate, 1);
    resize(760, 560);
    connect(drc, &QToolButton::clicked, this, guard(this, [this] {
        // A cancelled folder dialog returns an empty string, and the folder already typed then
        // stays.
        const QString d = QFileDialog::getExistingDirectory(this, QString(), nativePath(dlScript->text()));
        if (!d.isEmpty())
            dlScript->setText(d);
    }));
    connect(btCreate, &QPushButton::clicked, this, guard(this, &TfmCreateScript::btCreateClick));
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::accept);

    // FormCreate
    setLanguage();
    meCreate->clear();
    meCreate->hide();
    // The first pass that fails ends the loop, since a script with a gap is useless. What was
    // collected up to then stays visible in meCreate.
    bool ok = true;
    for (const QString &type : scriptPasses(project.cbType->currentText()))
        if (!(ok = zberiDatoteke(type)))
            break;
    // A script missing a file that could not be read is not offered for saving.
    btCreate->setEnabled(ok);
    meCreate->show();
    // Without an edit folder the script goes beside the project's files, else the current folder.
    if (dlScript->text().trimmed().isEmpty())
        dlScript->setText(!firstFolder.isEmpty() ? firstFolder : QDir::toNativeSeparators(QDir::currentPath()));
}

void TfmCreateScript::setLanguage()
{
    // The constructor has already given the label and the button their English texts, so only
    // Slovene replaces them.
    const QString &l = fm.currLanguage;
    setWindowTitle(langText(l, "CREATE SCRIPT", "KREIRANJE SKRIPTE"));
    nizDef = langText(l, "DEFINE SCRIPT NAME!", "Definiraj ime skripte!");
    nizPrep = langText(l, "SCRIPT IS PREPARED", "Skripta je pripravljena");
    nizDir = langText(l, "DEFINE SCRIPT FOLDER!", "Definiraj mapo skripte!");
    if (isSlovene(l)) {
        laScriptName->setText(QStringLiteral("Ime skripte:"));
        btCreate->setText(QStringLiteral("Generiraj skripto"));
    }
}

bool TfmCreateScript::zberiDatoteke(const QString &type)
{
    // This is the project window's own query, not a copy. The pass rebinds it to the given type
    // and leaves it open on those rows.
    db::TOracleDataSet &q = *project.quVESK_PL;
    try {
        q.Close();
        q.SetVariable(QStringLiteral("PROJECT"), fm.CurrentActiveProject);
        q.SetVariable(QStringLiteral("TIP"), type);
        q.Open();
        std::vector<QStringList> files;
        for (int row = 0; row < q.RecordCount(); ++row) {
            q.SetRecNo(row);
            if (positionSkipped(int(q.FieldAsInteger(QStringLiteral("POSITION")))))
                continue;
            const QString file = projectFile(project.aliases, q.FieldAsString(QStringLiteral("FILE_DIR")),
                                             q.FieldAsString(QStringLiteral("NAME")));
            QString text, error;
            bool utf8 = false;
            if (!preberiDatoteko(file, text, error, &utf8)) {
                // The files read before the bad one are still shown: if the third of five cannot
                // be read, the first two appear, then the error.
                meCreate->appendPlainText(scriptLines(files).join(QLatin1Char('\n')));
                ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
                return false;
            }
            // The flag is kept across passes, so a single UTF-8 file makes the whole script UTF-8.
            anyUtf8 = anyUtf8 || utf8;
            // Only the first file sets the folder. The later of the two kinds of separator counts:
            // C:\a\b.sql gives C:\a.
            if (firstFolder.isEmpty())
                firstFolder = file.left(std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/'))));
            files.push_back(fileLines(text));
        }
        // A type without usable files adds nothing, not even an empty line.
        if (!files.empty())
            meCreate->appendPlainText(scriptLines(files).join(QLatin1Char('\n')));
    } catch (const db::EOracleError &e) {
        // A database error ends the pass like an unreadable file does. Files already read in this
        // pass are not appended, because the append comes after the loop.
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return false;
    }
    return true;
}

void TfmCreateScript::btCreateClick()
{
    if (edName->text().isEmpty()) {
        ShowMsgBox(nizDef, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // An empty folder would put the script at the root of the drive.
    if (dlScript->text().trimmed().isEmpty()) {
        ShowMsgBox(nizDir, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    const QString target = scriptTarget(dlScript->text().trimmed(), edName->text());
    // The editor gives its text with bare \n and no break after the last line. Both are put right
    // for the file: "A\n/" is written as "A\r\n/\r\n", while an empty script stays empty.
    QString text = meCreate->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!text.isEmpty())
        text += QLatin1String("\r\n");
    QFile f(resolvePath(target));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(anyUtf8 ? text.toUtf8() : toAnsi(text)) < 0) {
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + target, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // The dialog stays open after saving, so the same text can be changed or saved again under
    // another name.
    ShowMsgBox(nizPrep, mtInformation, msgButtons({mbOK}), 0, fm.currLanguage);
}

} // namespace vesk::devtools
