/*
 * Lets the user browse stored PL/SQL in the Oracle dictionary by owner, object name and text, and
 * read a chosen unit's source. The constructor builds the widgets, fills the owner list and runs a
 * first refresh; a refresh rebuilds the tree from the three input fields. Clicking a leaf reads
 * its source into a read-only editor, and that editor's text is what the save and edit buttons
 * work on. The captions of the five root nodes double as Oracle object type names, so the listing
 * and the source lookup both depend on them.
 */
#include "devtools/editor/fmplSQLStru.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "devtools/editor/fmEditPL.h"
#include "devtools/editor/plsqlText.h"
#include "shell/toolWidgets.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk::devtools {

TfmplSQLStru::TfmplSQLStru(TfmMain &main, QWidget *parent) : QMainWindow(parent), fm(main)
{
    // The window frees itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("fmplSQLStru"));
    // Has to run before setLanguage, which looks up labels by object name and writes to the
    // buttons created here.
    buildUi();
    // FormCreate
    setLanguage();
    meSource->clear();
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME");
        for (q.Execute(); !q.Eof(); q.Next())
            cbUpor->addItem(q.FieldAsString(0));
    } catch (const db::EOracleError &e) {
        // A failed owner query is only reported: the combo box stays editable, so an owner can
        // still be typed and the first refresh still runs.
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    // Must precede the refresh, which reads the owner from this box. It also replaces the first
    // user name, which the combo box selects by itself once items are added.
    cbUpor->setEditText(fm.currOwner.toUpper());
    btRefreshClick();
}

void TfmplSQLStru::buildUi()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    cbUpor = new QComboBox(central);
    cbUpor->setObjectName(QStringLiteral("cbUpor"));
    cbUpor->setEditable(true);
    cbUpor->setMinimumWidth(140);
    edObjekt = new QLineEdit(central);
    edObjekt->setObjectName(QStringLiteral("edObjekt"));
    edObjekt->setToolTip(QStringLiteral("Object Name Filter "));
    typeInCapitals(edObjekt);
    edFilter = new QLineEdit(QStringLiteral("%"), central);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setToolTip(QStringLiteral("Text Filter"));
    auto label = [central](const char *name, const char *text) {
        auto *l = new QLabel(QLatin1String(text), central);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    top->addWidget(label("laOwner", "Owner:"));
    top->addWidget(cbUpor);
    top->addWidget(label("laName", "Name:"));
    top->addWidget(edObjekt);
    top->addWidget(label("laFilter", "Filter:"));
    top->addWidget(edFilter);
    btRefresh = new QPushButton(QStringLiteral("Refresh"), central);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton(QStringLiteral("E&xit"), central);
    btExit->setObjectName(QStringLiteral("btExit"));
    top->addWidget(btRefresh);
    top->addStretch();
    top->addWidget(btExit);
    v->addLayout(top);
    auto *split = new QSplitter(Qt::Horizontal, central);
    tvSQL = new QTreeWidget(split);
    tvSQL->setObjectName(QStringLiteral("tvSQL"));
    tvSQL->setHeaderHidden(true);
    // Holds the addresses of the member pointers, so the loop below sets the members themselves.
    // Both arrays must keep the same order, and the captions must stay exactly as Oracle spells
    // its object types, untranslated, because they are compared with object_type and bound as a
    // source type.
    QTreeWidgetItem **roots[] = {&tnProc, &tnFunc, &tnpack, &tnPackB, &tnTrigger};
    const char *names[] = {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TRIGGER"};
    for (int i = 0; i < 5; ++i)
        *roots[i] = new QTreeWidgetItem(tvSQL, {QLatin1String(names[i])});
    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    spButton = addToolButton(this, bar, "spButton", QStyle::SP_DialogSaveButton);
    spButton->setToolTip(QStringLiteral("Save"));
    SpeedButton1 = addToolButton(this, bar, "SpeedButton1", QStyle::SP_FileDialogContentsView);
    SpeedButton1->setToolTip(QStringLiteral("Edit,Compile"));
    bar->addStretch();
    rv->addLayout(bar);
    meSource = makeSqlEditor(right, "meSource");
    meSource->setReadOnly(true);
    rv->addWidget(meSource, 1);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
    setCentralWidget(central);
    resize(900, 600);
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmplSQLStru::btRefreshClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(tvSQL, &QTreeWidget::itemClicked, this, guard(this, [this](QTreeWidgetItem *n, int) { tvSQLClick(n); }));
    connect(spButton, &QToolButton::clicked, this, guard(this, &TfmplSQLStru::spButtonClick));
    connect(SpeedButton1, &QToolButton::clicked, this, guard(this, &TfmplSQLStru::SpeedButton1Click));
}

// English is the base: the labels and buttons already have English text from buildUi, so only the
// title is set before the early return. The shared button captions replace the English ones only
// when they are not empty.
void TfmplSQLStru::setLanguage()
{
    setWindowTitle(QStringLiteral("PL/SQL Block structures"));
    if (!isSlovene(fm.currLanguage))
        return;
    setWindowTitle(QStringLiteral("PL/SQL bloki"));
    findChild<QLabel *>(QStringLiteral("laOwner"))->setText(QStringLiteral("Upor.:"));
    findChild<QLabel *>(QStringLiteral("laName"))->setText(QStringLiteral("Ime:"));
    if (!fm.nizRefresh.isEmpty())
        btRefresh->setText(fm.nizRefresh);
    if (!fm.nizExit.isEmpty())
        btExit->setText(fm.nizExit);
}

// Empties the five branches but keeps the roots, then files each returned object under the root
// whose caption equals its type. The source on display is left as it was.
void TfmplSQLStru::btRefreshClick()
{
    const QList<QTreeWidgetItem *> roots = {tnProc, tnFunc, tnpack, tnPackB, tnTrigger};
    // takeChildren detaches the items without freeing them, so they are deleted here.
    for (QTreeWidgetItem *r : roots)
        qDeleteAll(r->takeChildren());
    const QString filter = edFilter->text();
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral(
            "select object_type,object_name,timestamp from all_objects\n"
            "where owner =:upor  and object_name like :objekt and\n"
            "object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER')\n"
            "and ( :filter='ALL' or\n"
            "object_type<>'TRIGGER' and   0<> (  select count(*) from  all_source\n"
            "where owner=:upor and name=all_objects.object_name and\n"
            "type=all_objects.object_type and upper(text) like :filter) )\n"
            "order by object_type,object_name");
        for (const char *n : {"upor", "objekt", "filter"})
            q.DeclareVariable(QLatin1String(n), db::otString);
        q.SetVariable(QStringLiteral("upor"), cbUpor->currentText());
        // The name is a prefix match: "EMP" becomes "EMP%", and an empty field becomes "%", which
        // matches every name.
        q.SetVariable(QStringLiteral("objekt"), edObjekt->text() + QLatin1Char('%'));
        // An empty filter or a lone "%" is sent as "ALL", which turns the text test off and lets
        // triggers through. Any other filter leaves triggers out and keeps objects with at least
        // one matching source line: "commit" becomes "COMMIT%", so a line must begin with it,
        // while "%commit" finds it anywhere. A typed "all" becomes "ALL%" and so is not mistaken
        // for the switch.
        q.SetVariable(QStringLiteral("filter"), filter.isEmpty() || filter == QLatin1String("%")
                                                    ? QStringLiteral("ALL")
                                                    : filter.toUpper() + QLatin1Char('%'));
        for (q.Execute(); !q.Eof(); q.Next()) {
            const QString type = q.FieldAsString(0);
            for (QTreeWidgetItem *r : roots)
                if (r->text(0) == type)
                    new QTreeWidgetItem(r, {q.FieldAsString(1)});
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

void TfmplSQLStru::tvSQLClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A root is only a type heading and has no source, so clicking it blanks the editor.
    if (!node->parent()) {
        meSource->clear();
        return;
    }
    const QString type = node->parent()->text(0).toUpper();
    zacLista.clear();
    // Painting is held back until the new text is in. Database errors are caught below, so they
    // still reach the line that turns it on again.
    meSource->setUpdatesEnabled(false);
    try {
        db::TOracleQuery q(fm.osOracle);
        q.DeclareVariable(QStringLiteral("upor"), db::otString);
        q.DeclareVariable(QStringLiteral("objekt"), db::otString);
        q.SetVariable(QStringLiteral("upor"), cbUpor->currentText());
        q.SetVariable(QStringLiteral("objekt"), node->text(0));
        if (type == QLatin1String("TRIGGER")) {
            // A trigger is put together from two columns: the description supplies the header that
            // follows CREATE OR REPLACE TRIGGER, and the body comes after it. If no row is found,
            // the editor ends up empty.
            q.SQL = QStringLiteral("select * from all_triggers\nwhere table_owner=:upor and trigger_name=:objekt");
            q.Execute();
            if (!q.Eof())
                zacLista << QStringLiteral("CREATE OR REPLACE TRIGGER ") + q.FieldAsString(QStringLiteral("DESCRIPTION")) +
                                QStringLiteral("\r\n") + q.FieldAsString(QStringLiteral("TRIGGER_BODY"));
        } else {
            q.SQL = QStringLiteral("select text from all_source\nwhere owner=:upor and name=:objekt and type=:tip\norder by line");
            // Declared only in this branch, as the trigger statement has no such placeholder.
            q.DeclareVariable(QStringLiteral("tip"), db::otString);
            q.SetVariable(QStringLiteral("tip"), type);
            for (q.Execute(); !q.Eof(); q.Next()) {
                QString line = q.FieldAsString(0);
                // Each row carries its own line end, which would double when the list is joined.
                // "x := 1;\r\n" loses the line feed, then the carriage return; a blank source line
                // stays as an empty entry, so line numbering is kept.
                if (line.endsWith(QLatin1Char('\n')))
                    line.chop(1);
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                zacLista << line;
            }
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
    QString text = zacLista.join(QLatin1Char('\n'));
    // Needed for triggers, whose single entry spans several lines and contains the CR LF added
    // above.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    meSource->setText(text);
    meSource->setUpdatesEnabled(true);
}

void TfmplSQLStru::spButtonClick()
{
    QString file = QFileDialog::getSaveFileName(this, QString(), nativePath(fm.CurrentEditInitDir),
                                                QStringLiteral("SQL Files (*.sql)"));
    if (file.isEmpty())
        return;
    // "emp" is saved as "emp.sql"; a name that already has a suffix keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    QFile f(file);
    QString text = meSource->text();
    // The file is opened without text mode, so line ends are written exactly as given. The editor
    // holds bare line feeds, and each becomes CR LF here.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(toAnsi(text)) < 0)
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + file, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
}

// Opens the displayed source in a new PL/SQL editor and returns that editor. The first line is
// rewritten with the owner now in the combo box, not one remembered from when the source was
// loaded.
TfmEditPL *TfmplSQLStru::SpeedButton1Click()
{
    // Given this window's parent rather than this window, so the editor is not destroyed along
    // with it on close.
    auto *ed = new TfmEditPL(fm, parentWidget());
    QStringList lines = meSource->text().split(QLatin1Char('\n'));
    // Without a source there is no first line to rewrite: the editor opens empty.
    if (!meSource->text().isEmpty()) {
        lines[0] = rewriteFirstLine(lines[0], cbUpor->currentText());
        ed->setEditorText(lines.join(QLatin1Char('\n')));
    }
    ed->show();
    return ed;
}

} // namespace vesk::devtools
