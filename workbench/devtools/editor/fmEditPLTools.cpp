// The tools panel of the PL/SQL editor: table structures, text templates, a
// file for comparison; and the finder of a block's twin.
#include "devtools/editor/fmEditPL.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "devtools/editor/tabConte.h"
#include "devtools/editor/tableRef.h"
#include "shell/toolWidgets.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QToolButton *pageButton(QWidget *parent, QBoxLayout *bar, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

} // namespace

// Builds the panel, which spDataBaseClick then shows and hides. pcUtil has to exist before the
// three page builders run, because each of them adds its own page to it; the first one added, the
// table structures, is the page in front when the panel is first shown.
void TfmEditPL::buildToolsPanel()
{
    paPLUtil = new QWidget(this);
    paPLUtil->setObjectName(QStringLiteral("paPLUtil"));
    auto *v = new QVBoxLayout(paPLUtil);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    spUtilStructure = pageButton(paPLUtil, bar, "spUtilStructure", QStringLiteral("Tables (structure)"));
    spUtilTemplate = pageButton(paPLUtil, bar, "spUtilTemplate", QStringLiteral("Template"));
    spUtilFile = pageButton(paPLUtil, bar, "spUtilFile", QStringLiteral("Open File"));
    bar->addStretch();
    spUtilBack = pageButton(paPLUtil, bar, "spUtilBack", QStringLiteral("Close tools"));
    v->addLayout(bar);
    pcUtil = new QStackedWidget(paPLUtil);
    pcUtil->setObjectName(QStringLiteral("pcUtil"));
    // On a narrow screen the pages scroll rather than push the window past its edge.
    auto *scroll = new QScrollArea(paPLUtil);
    scroll->setObjectName(QStringLiteral("sbUtil"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pcUtil);
    v->addWidget(scroll, 1);
    buildStructurePage();
    buildTemplatePage();
    buildComparePage();
    connect(spUtilStructure, &QToolButton::clicked, this, guard(this, &TfmEditPL::spUtilStructureClick));
    connect(spUtilTemplate, &QToolButton::clicked, this, guard(this, &TfmEditPL::spUtilTemplateClick));
    connect(spUtilFile, &QToolButton::clicked, this, guard(this, &TfmEditPL::spUtilFileClick));
    connect(spUtilBack, &QToolButton::clicked, this, guard(this, &TfmEditPL::spDataBaseClick));
}

void TfmEditPL::buildStructurePage()
{
    tabUtilTable = new QWidget;
    tabUtilTable->setObjectName(QStringLiteral("tabUtilTable"));
    auto *v = new QVBoxLayout(tabUtilTable);
    auto *form = new QFormLayout;
    lcbUsers = new QComboBox(tabUtilTable);
    lcbUsers->setObjectName(QStringLiteral("lcbUsers"));
    lcbTables = new QComboBox(tabUtilTable);
    lcbTables->setObjectName(QStringLiteral("lcbTables"));
    auto *laUsers = new QLabel(QStringLiteral("User:"), tabUtilTable);
    laUsers->setObjectName(QStringLiteral("laUsers"));
    auto *laTables = new QLabel(QStringLiteral("Table:"), tabUtilTable);
    laTables->setObjectName(QStringLiteral("laTables"));
    form->addRow(laUsers, lcbUsers);
    form->addRow(laTables, lcbTables);
    v->addLayout(form);
    sgColumns = new QTableWidget(0, 3, tabUtilTable);
    sgColumns->setObjectName(QStringLiteral("sgColumns"));
    sgColumns->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Length")});
    sgColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgColumns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgColumns->verticalHeader()->hide();
    sgColumns->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(sgColumns, 1);
    auto *row = new QHBoxLayout;
    spInsert = button(tabUtilTable, "spInsert", QStringLiteral("Import"));
    btConstraints = button(tabUtilTable, "btConstraints", QStringLiteral("Table construct."));
    btRef = button(tabUtilTable, "btRef", QStringLiteral("Table Ref."));
    row->addWidget(spInsert);
    row->addWidget(btConstraints);
    row->addWidget(btRef);
    v->addLayout(row);
    pcUtil->addWidget(tabUtilTable);
    // activated comes only from a choice by the user, unlike currentIndexChanged. The clear,
    // addItem and setCurrentIndex calls that fill the two lists therefore start no query of their
    // own.
    connect(lcbUsers, &QComboBox::activated, this, guard(this, [this](int) { lcbUsersExit(); }));
    connect(lcbTables, &QComboBox::activated, this, guard(this, [this](int) { lcbTablesCloseUp(); }));
    connect(spInsert, &QPushButton::clicked, this, guard(this, &TfmEditPL::spInsertClick));
    connect(sgColumns, &QTableWidget::cellDoubleClicked, this, guard(this, [this](int, int) { sgColumnsDblClick(); }));
    connect(btConstraints, &QPushButton::clicked, this, guard(this, &TfmEditPL::btConstraintsClick));
    connect(btRef, &QPushButton::clicked, this, guard(this, &TfmEditPL::btRefClick));
}

void TfmEditPL::buildTemplatePage()
{
    tabUtilTemplate = new QWidget;
    tabUtilTemplate->setObjectName(QStringLiteral("tabUtilTemplate"));
    auto *v = new QVBoxLayout(tabUtilTemplate);
    auto *form = new QFormLayout;
    edTemplate = new QLineEdit(tabUtilTemplate);
    edTemplate->setObjectName(QStringLiteral("edTemplate"));
    typeInCapitals(edTemplate);
    edDesc = new QLineEdit(tabUtilTemplate);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    auto *laDesc = new QLabel(QStringLiteral("Description:"), tabUtilTemplate);
    laDesc->setObjectName(QStringLiteral("laDesc"));
    form->addRow(QStringLiteral("Template:"), edTemplate);
    form->addRow(laDesc, edDesc);
    v->addLayout(form);
    btFindTpl = button(tabUtilTemplate, "btFindTpl", QStringLiteral("Find template"));
    v->addWidget(btFindTpl);
    meTemplate = new QPlainTextEdit(tabUtilTemplate);
    meTemplate->setObjectName(QStringLiteral("meTemplate"));
    meTemplate->installEventFilter(this);
    meTemplate->viewport()->installEventFilter(this);
    connect(meTemplate, &QPlainTextEdit::textChanged, this, guard(this, [this] {
        // At most 200 characters, as the template column takes them.
        if (meTemplate->toPlainText().size() > 200) {
            // 250 pasted characters leave the first 200. setPlainText raises textChanged again
            // from inside this handler, but the text is then exactly 200 long, so the second pass
            // fails the test and the nesting ends there.
            const QString t = meTemplate->toPlainText().left(200);
            meTemplate->setPlainText(t);
            // setPlainText puts the cursor back at the start; without this move, typing would go
            // on in front of the text.
            meTemplate->moveCursor(QTextCursor::End);
        }
    }));
    v->addWidget(meTemplate, 1);
    dbgTemplate = new QTableWidget(0, 3, tabUtilTemplate);
    dbgTemplate->setObjectName(QStringLiteral("dbgTemplate"));
    dbgTemplate->setHorizontalHeaderLabels({QStringLiteral("TPL_SIFRA"), QStringLiteral("TPL_DESC"), QStringLiteral("TPL_CONT")});
    dbgTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTemplate->hide();
    v->addWidget(dbgTemplate, 1);
    auto *row = new QHBoxLayout;
    btNew = button(tabUtilTemplate, "btNew", QStringLiteral("&New"));
    btUpdate = button(tabUtilTemplate, "btUpdate", QStringLiteral("&Update"));
    btSaveTemplate = button(tabUtilTemplate, "btSaveTemplate", QStringLiteral("&Save"));
    btCancel = button(tabUtilTemplate, "btCancel", QStringLiteral("Cancel"));
    btCopy = button(tabUtilTemplate, "btCopy", QStringLiteral("&Copy"));
    for (QPushButton *b : {btNew, btUpdate, btSaveTemplate, btCancel, btCopy})
        row->addWidget(b);
    v->addLayout(row);
    btSaveTemplate->setEnabled(false);
    pcUtil->addWidget(tabUtilTemplate);
    connect(btFindTpl, &QPushButton::clicked, this, guard(this, &TfmEditPL::btFindTplClick));
    connect(dbgTemplate, &QTableWidget::currentCellChanged, this, guard(this, [this](int row, int, int, int) {
        // dsTemplateDataChange: the grid's row fills the edits.
        if (row < 0)
            return;
        // Needs the three cells of the row to exist: btFindTplClick fills a row before making it
        // current, so item() returns no null here. The row is -1 when the emptied grid has no
        // current cell.
        edTemplate->setText(dbgTemplate->item(row, 0)->text());
        edDesc->setText(dbgTemplate->item(row, 1)->text());
        meTemplate->setPlainText(dbgTemplate->item(row, 2)->text());
    }));
    connect(btNew, &QPushButton::clicked, this, guard(this, &TfmEditPL::btNewClick));
    connect(btUpdate, &QPushButton::clicked, this, guard(this, &TfmEditPL::btUpdateClick));
    connect(btSaveTemplate, &QPushButton::clicked, this, guard(this, &TfmEditPL::btSaveTemplateClick));
    connect(btCancel, &QPushButton::clicked, this, guard(this, &TfmEditPL::btCancelClick));
    connect(btCopy, &QPushButton::clicked, this, guard(this, &TfmEditPL::btCopyClick));
}

// The page holds a second file beside the edited one, for reading only. A move of the cursor, by
// mouse or keyboard, goes to meCompareClick, which keeps the line number in wpStatusBar current.
void TfmEditPL::buildComparePage()
{
    TabUtilFile = new QWidget;
    TabUtilFile->setObjectName(QStringLiteral("TabUtilFile"));
    auto *v = new QVBoxLayout(TabUtilFile);
    btOpenCompare = button(TabUtilFile, "btOpenCompare", QStringLiteral("Open File"));
    v->addWidget(btOpenCompare);
    meCompare = makeSqlEditor(TabUtilFile, "meCompare");
    meCompare->setReadOnly(true);
    v->addWidget(meCompare, 1);
    wpStatusBar = new QLabel(TabUtilFile);
    wpStatusBar->setObjectName(QStringLiteral("wpStatusBar"));
    v->addWidget(wpStatusBar);
    pcUtil->addWidget(TabUtilFile);
    connect(btOpenCompare, &QPushButton::clicked, this, guard(this, &TfmEditPL::OpenFile));
    connect(meCompare, &QsciScintilla::cursorPositionChanged, this, guard(this, [this](int, int) { meCompareClick(); }));
}

// ---------------------------------------------------------------- panel

void TfmEditPL::spDataBaseClick()
{
    // Opening and closing share this method, and the panel's visibility decides which it is.
    // SirinaAll and pozicijaLeft take the window's width and left edge before it is widened, so
    // the closing half can put them back.
    if (!paPLUtil->isVisible()) {
        SirinaAll = width();
        pozicijaLeft = x();
        // The panel widens the window only as far as the screen reaches: Exit stays in sight.
        int left = 70, wanted = width() + SirinaLeft;
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect room = s->availableGeometry();
            const int frame = frameGeometry().width() - width();
            // room.right() is the last pixel inside, hence the + 1; frame is what the borders add
            // to width(). With a room from 0 and 1024 wide, a frame of 16 and wanted 620 + 480 =
            // 1100, the inner min gives 1024 - 16 - 1100 = -92 and max lifts it to 0; wanted then
            // shrinks to 1024 - 0 - 16 = 1008. In a room 1366 wide, left stays 70 and the full
            // 1100 fit.
            left = std::max(room.left(), std::min(room.left() + 70, room.right() + 1 - frame - wanted));
            wanted = std::min(wanted, room.right() + 1 - left - frame);
        }
        move(left, y());
        resize(wanted, height());
        paPLUtil->show();
        lcbUsers->clear();
        try {
            db::TOracleQuery q(fm.osOracle);
            q.SQL = QStringLiteral("SELECT USERNAME FROM ALL_USERS\norder by USERNAME");
            for (q.Execute(); !q.Eof(); q.Next())
                lcbUsers->addItem(q.FieldAsString(0));
            // The first addItem into an empty combo box makes that item current. With -1 no user
            // appears chosen while the table list is still empty.
            lcbUsers->setCurrentIndex(-1);
        } catch (const db::EOracleError &e) {
            ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        }
        return;
    }
    // The panel's present width is what the next opening adds to the window; the floor of 100
    // keeps a panel squeezed almost shut from coming back too narrow.
    SirinaLeft = std::max(100, paPLUtil->width());
    paPLUtil->hide();
    move(pozicijaLeft, y());
    // Only the width and the left edge go back to their saved values; height and y are taken as
    // they are now, so a change made to them while the panel was open stays.
    resize(SirinaAll, height());
    lcbUsers->clear();
    lcbTables->clear();
}

void TfmEditPL::spUtilStructureClick() { pcUtil->setCurrentWidget(tabUtilTable); }
void TfmEditPL::spUtilTemplateClick() { pcUtil->setCurrentWidget(tabUtilTemplate); }
void TfmEditPL::spUtilFileClick() { pcUtil->setCurrentWidget(TabUtilFile); }

// Lists the tables of the chosen user. Tables and columns of the former user are cleared before
// the test and the query, so an empty choice or a failed query leaves nothing behind that belongs
// to another schema.
void TfmEditPL::lcbUsersExit()
{
    lcbTables->clear();
    sgColumns->setRowCount(0);
    if (lcbUsers->currentText().isEmpty())
        return;
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("SELECT OWNER,TABLE_NAME FROM ALL_TABLES\nWHERE OWNER=:UPOR\nORDER BY TABLE_NAME");
        q.DeclareVariable(QStringLiteral("UPOR"), db::otString);
        q.SetVariable(QStringLiteral("UPOR"), lcbUsers->currentText());
        for (q.Execute(); !q.Eof(); q.Next())
            lcbTables->addItem(q.FieldAsString(1));
        lcbTables->setCurrentIndex(-1);
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

// Lists the columns of the chosen table by column_id, the order of the table itself. The three
// selected fields match the grid's Name, Type and Length by position, so a change to the select
// list has to go with the header labels in buildStructurePage.
void TfmEditPL::lcbTablesCloseUp()
{
    sgColumns->setRowCount(0);
    if (lcbTables->currentText().isEmpty())
        return;
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH\nFROM  ALL_TAB_COLUMNS\n"
                               "WHERE OWNER=:upor AND TABLE_NAME=:tabela\norder by column_id");
        q.DeclareVariable(QStringLiteral("upor"), db::otString);
        q.DeclareVariable(QStringLiteral("tabela"), db::otString);
        q.SetVariable(QStringLiteral("upor"), lcbUsers->currentText());
        q.SetVariable(QStringLiteral("tabela"), lcbTables->currentText());
        for (q.Execute(); !q.Eof(); q.Next()) {
            const int r = sgColumns->rowCount();
            sgColumns->insertRow(r);
            for (int c = 0; c < 3; ++c)
                sgColumns->setItem(r, c, new QTableWidgetItem(q.FieldAsString(c)));
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
    }
}

// Puts the names of the selected columns into the editor, each behind the text that
// fm.getClipboard returns. With "e." there and ENAME and SAL selected, the result is "e.ENAME,
// e.SAL". Names come in grid order, whatever the order of selection, and with no selection the
// editor is left alone.
void TfmEditPL::spInsertClick()
{
    const QString prefix = fm.getClipboard();
    QStringList names;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        if (sgColumns->item(r, 0) && sgColumns->item(r, 0)->isSelected())
            names << prefix + sgColumns->item(r, 0)->text();
    if (!names.isEmpty())
        vstaviTekst(names.join(QStringLiteral(", ")));
}

// Inserts the one current column with the same prefix as spInsertClick but a comma at its end, so
// that several double clicks in a row build up a list: "e.ENAME," and then "e.SAL,".
void TfmEditPL::sgColumnsDblClick()
{
    const int r = sgColumns->currentRow();
    if (r < 0 || !sgColumns->item(r, 0))
        return;
    vstaviTekst(fm.getClipboard() + sgColumns->item(r, 0)->text() + QLatin1Char(','));
}

// The window learns its table from cUpor and cTabela, which have to be set before exec, as exec
// returns only when the window closes. btRefClick works in the same way with currUser and
// currTable.
void TfmEditPL::btConstraintsClick()
{
    if (lcbTables->currentText().isEmpty())
        return;
    TfmTableContent w(fm, this);
    w.cUpor = lcbUsers->currentText();
    w.cTabela = lcbTables->currentText();
    w.exec();
}

void TfmEditPL::btRefClick()
{
    if (lcbTables->currentText().isEmpty())
        return;
    TfmRef w(fm, this);
    w.currUser = lcbUsers->currentText();
    w.currTable = lcbTables->currentText();
    w.exec();
}

// ---------------------------------------------------------------- templates

void TfmEditPL::btFindTplClick()
{
    dbgTemplate->setRowCount(0);
    try {
        db::TOracleQuery q(fm.osOracle);
        q.SQL = QStringLiteral("select * from vesk_util.vesk_pl_tpl\nwhere tpl_sifra like :template");
        q.DeclareVariable(QStringLiteral("template"), db::otString);
        // A prefix search: "AB" becomes "AB%", and an empty edit becomes "%", which finds each
        // template whose code is not null. A % or _ typed by the user acts as a wildcard of LIKE
        // too.
        q.SetVariable(QStringLiteral("template"), edTemplate->text() + QLatin1Char('%'));
        for (q.Execute(); !q.Eof(); q.Next()) {
            const int r = dbgTemplate->rowCount();
            dbgTemplate->insertRow(r);
            int c = 0;
            // The query is a select *, so the cells are read by field name; the order of columns
            // in the table does not matter, only the order of this list, which matches the grid's
            // headers.
            for (const char *field : {"TPL_SIFRA", "TPL_DESC", "TPL_CONT"})
                dbgTemplate->setItem(r, c++, new QTableWidgetItem(q.FieldAsString(QLatin1String(field))));
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    dbgTemplate->show();
    // Making the first row current raises currentCellChanged, which copies it into the edits. When
    // nothing is found, the edits stay as typed.
    if (dbgTemplate->rowCount() > 0)
        dbgTemplate->setCurrentCell(0, 0);
}

// Buttons of the template page: `editing` while a template is being written.
void TfmEditPL::nastaviPredloge(bool editing, bool newMode)
{
    // Hidden so that a change of row cannot overwrite a template being written.
    dbgTemplate->hide();
    btSaveTemplate->setEnabled(editing);
    btFindTpl->setEnabled(!editing);
    btUpdate->setEnabled(!editing);
    // The state of btNew doubles as the mark that btSaveTemplateClick reads: enabled together with
    // Save means a new template, disabled means a change to a stored one. So (true, true) leaves
    // it on, (true, false) turns it off, and (false, false) turns it on again for the idle page.
    btNew->setEnabled(!editing || newMode);
    meTemplate->setReadOnly(false);
}

void TfmEditPL::btNewClick()
{
    edTemplate->clear();
    edDesc->clear();
    nastaviPredloge(true, true);
}

void TfmEditPL::btUpdateClick()
{
    nastaviPredloge(true, false);
    btNew->setEnabled(false);
}

void TfmEditPL::btSaveTemplateClick()
{
    // The code is the key by which the update finds its row, so a blank one is turned away before
    // a session is opened; spaces alone count as blank.
    if (edTemplate->text().trimmed().isEmpty()) {
        ShowMsgBox(langText(fm.currLanguage, "A template needs its code.", "Predloga potrebuje šifro."), mtWarning,
                   msgButtons({mbOK}), 0, fm.currLanguage);
        edTemplate->setFocus();
        return;
    }
    try {
        // A session of the same login, committed on its own: another window's rollback of
        // the main session cannot take the template back, nor does this commit carry that
        // window's work.
        db::TOracleSession own;
        own.LogonUsername = fm.osOracle->LogonUsername;
        own.LogonPassword = fm.osOracle->LogonPassword;
        own.LogonDatabase = fm.osOracle->LogonDatabase;
        own.ConnectAs = fm.osOracle->ConnectAs;
        own.LogOn();
        db::TOracleQuery q(&own);
        // nastaviPredloge left btNew enabled after New and disabled after Update; that decides the
        // statement.
        if (btNew->isEnabled())
            q.SQL = QStringLiteral("insert into vesk_util.vesk_pl_tpl (tpl_sifra,tpl_desc,tpl_cont)\n values(:sifra,:desc,:cont)");
        else
            q.SQL = QStringLiteral("update vesk_util.vesk_pl_tpl set tpl_desc=:desc,tpl_cont=:cont \n where tpl_sifra=:sifra");
        for (const char *n : {"sifra", "desc", "cont"})
            q.DeclareVariable(QLatin1String(n), db::otString);
        q.SetVariable(QStringLiteral("sifra"), edTemplate->text());
        q.SetVariable(QStringLiteral("desc"), edDesc->text());
        q.SetVariable(QStringLiteral("cont"), meTemplate->toPlainText());
        q.Execute();
        own.Commit();
    } catch (const db::EOracleError &e) {
        // The template stays in the edits so nothing typed is lost; the session went with its work.
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    // Reached only after the commit. After an error Save and btNew keep their state, so a second
    // Save runs the same kind of statement.
    nastaviPredloge(false, false);
}

void TfmEditPL::btCancelClick()
{
    nastaviPredloge(false, false);
    edTemplate->clear();
    edDesc->clear();
}

void TfmEditPL::btCopyClick()
{
    vstaviPredlogo(true, meTemplate->toPlainText());
}

// ---------------------------------------------------------------- compare

void TfmEditPL::OpenFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), nativePath(fm.TmpCurrentEditInitDir),
                                                      QStringLiteral("SQL Files (*.sql *.SQL);;All (*)"));
    meCompare->clear();
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + file, mtError, msgButtons({mbOK}), 0, fm.currLanguage);
        return;
    }
    QString text = decodeTextFile(f.readAll());
    // CR LF becomes LF, so files written with either line end come into the pane alike.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    meCompare->setText(text);
    // Set after setText, whose cursor change may already have run meCompareClick on the old label;
    // this replaces the whole label, line part included.
    wpStatusBar->setText(nizFile + QLatin1Char(' ') + file);
}

void TfmEditPL::meCompareClick()
{
    int line = 0, index = 0;
    meCompare->getCursorPosition(&line, &index);
    QString file = wpStatusBar->text();
    // The label is its own store: what stands before three spaces and nizLine is the file part.
    // With nizLine "Line:", the text "File: a.sql   Line: 3" is cut to "File: a.sql" and the new
    // line part is added below. With no file opened yet the line part stands at 0, so the test has
    // to accept 0 as found.
    if (const int at = int(file.indexOf(QStringLiteral("   ") + nizLine)); at >= 0)
        file = file.left(at);
    wpStatusBar->setText(file + QStringLiteral("   ") + nizLine + QLatin1Char(' ') + QString::number(line + 1));
}

// ---------------------------------------------------------------- twin

void TfmEditPL::spFindEQClick()
{
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    // Without a selection getSelection sets its results to -1, which is no place to search from.
    if (!mePLSQL->hasSelectedText())
        return;
    mePLSQL->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // The finder gets the selected word and the place where the selection ends; no twin leaves
    // selection and view as they are.
    const auto twin = findTwin(editorLines(), mePLSQL->selectedText(), lineTo, indexTo);
    if (!twin)
        return;
    mePLSQL->setSelection(twin->line, twin->index, twin->line, twin->index + twin->length);
    mePLSQL->ensureLineVisible(twin->line);
}

} // namespace vesk::devtools
