/*
 * Collects the columns that hold one table's key and writes a script that updates them from an old
 * value to a new one. Leaving the table field reads the key and the saved lists aIzbMinus and
 * aIzbPlus; listing combines these with the dictionary's candidates into aIzbvse, from which the
 * grid and the script are made. Inserting and transferring add to aIzbPlus and aIzbvse, deleting
 * adds to aIzbMinus, and saving writes both kept lists back. An entry with an empty owner counts
 * as deleted but keeps its place, so the indexes stored in the grid stay right.
 */
#include "admin/structure/fmGenReplProc.h"

#include "admin/structure/dictionary.h"
#include "admin/structure/structureDump.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/types.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

namespace vesk {

namespace {

QString language() { return fmMain ? fmMain->currLanguage : QString(); }

bool listed(const std::vector<admin::ReplColumn> &list, const admin::ReplColumn &c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

QToolButton *textButton(QWidget *parent, QBoxLayout *bar, const char *name, const char *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

TfmGenReplProc::TfmGenReplProc(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmGenReplProc"));
    auto *l = new QGridLayout(this);
    // Puts a label and its field into two neighbouring cells, so col 0 fills grid columns 0 and 1,
    // and col 2 fills 2 and 3. The object name of the label matters, because setLanguage finds it
    // by that.
    auto edit = [&](const char *name, const char *label, const char *labelText, int row, int col) {
        auto *la = new QLabel(QString::fromUtf8(labelText));
        la->setObjectName(QLatin1String(label));
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        l->addWidget(la, row, col);
        l->addWidget(e, row, col + 1);
        return e;
    };
    edLastnik = edit("edLastnik", "laLastnik", "Owner:", 0, 0);
    typeInCapitals(edLastnik);
    edLastniki = edit("edLastniki", "laLastniki", "Owners:", 0, 2);
    typeInCapitals(edLastniki);
    edTabela = edit("edTabela", "laTabela", "Table:", 1, 0);
    typeInCapitals(edTabela);
    edPolje = edit("edPolje", "laPolje", "Field:", 1, 2);
    typeInCapitals(edPolje);
    edPK = edit("edPK", "laPK", "PK:", 2, 0);
    edType = edit("edType", "laType", "Type:", 2, 2);
    edLength = edit("edLength", "laLength", "Length:", 3, 0);
    btRefresh = new QPushButton(QStringLiteral("List"));
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    l->addWidget(btRefresh, 3, 3);

    sgTab = new QTableWidget(0, 3);
    sgTab->setObjectName(QStringLiteral("sgTab"));
    sgTab->setHorizontalHeaderLabels({QStringLiteral("OWNER"), QStringLiteral("TABLE"), QStringLiteral("COLUMN")});
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTab->setSelectionMode(QAbstractItemView::SingleSelection);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTab->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(sgTab, 4, 0, 1, 4);

    auto *listBar = new QHBoxLayout;
    spDelete = textButton(this, listBar, "spDelete", "Delete");
    spInsert = textButton(this, listBar, "spInsert", "Insert");
    spSaveInsert = textButton(this, listBar, "spSaveInsert", "Save Insert");
    // Stays off until spInsertClick has made a row that can be saved.
    spSaveInsert->setEnabled(false);
    spSave = textButton(this, listBar, "spSave", "Save");
    listBar->addStretch();
    l->addLayout(listBar, 5, 0, 1, 4);

    edOldNiz = edit("edOldNiz", "laOldNiz", "Old :", 6, 0);
    edNewNiz = edit("edNewNiz", "laNewNiz", "New:", 6, 2);
    edFilter = edit("edFilter", "laFilter", "Similar columns:", 7, 0);
    // A lone % matches every name, so the search is then narrowed only by schema, type and length.
    edFilter->setText(QStringLiteral("%"));
    typeInCapitals(edFilter);
    auto *similar = new QHBoxLayout;
    btDodat = new QToolButton;  // shown without caption
    btDodat->setObjectName(QStringLiteral("btDodat"));
    btDodat->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    similar->addWidget(btDodat);
    spPrenos = textButton(this, similar, "spPrenos", "Transfer");
    // btDodatClick shows it once there is something to transfer.
    spPrenos->hide();
    similar->addStretch();
    l->addLayout(similar, 7, 2, 1, 2);
    cbDodatno = new QListWidget;
    cbDodatno->setObjectName(QStringLiteral("cbDodatno"));
    cbDodatno->hide();
    l->addWidget(cbDodatno, 8, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    btPripraviProc = new QPushButton(QStringLiteral("&Prepare procedure"));
    btPripraviProc->setObjectName(QStringLiteral("btPripraviProc"));
    btExit = new QPushButton(QStringLiteral("Exit"));
    btExit->setObjectName(QStringLiteral("btExit"));
    buttons->addStretch();
    buttons->addWidget(btPripraviProc);
    buttons->addWidget(btExit);
    l->addLayout(buttons, 9, 0, 1, 4);
    l->setRowStretch(4, 1);

    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmGenReplProc::btRefreshClick));
    // Each change of the table name drops the old key and rows at once, but the new key is read
    // only when editing is finished, which avoids a dictionary read per keystroke.
    connect(edTabela, &QLineEdit::textChanged, this, safeSlot(this, &TfmGenReplProc::edTabelaChange));
    connect(edTabela, &QLineEdit::editingFinished, this, safeSlot(this, &TfmGenReplProc::edTabelaExit));
    // QLineEdit has no signal for gaining the focus, so eventFilter watches the field instead.
    edPolje->installEventFilter(this);
    connect(spDelete, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::spDeleteClick));
    connect(spInsert, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::spInsertClick));
    connect(spSaveInsert, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::spSaveInsertClick));
    connect(spSave, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::spSaveClick));
    connect(btDodat, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::btDodatClick));
    connect(spPrenos, &QToolButton::clicked, this, safeSlot(this, &TfmGenReplProc::spPrenosClick));
    connect(btPripraviProc, &QPushButton::clicked, this, safeSlot(this, &TfmGenReplProc::btPripraviProcClick));
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    // FormCreate
    if (fmMain)
        edLastnik->setText(fmMain->currOwner.toUpper());
    setLanguage();
    resize(620, 560);
}

void TfmGenReplProc::setLanguage()
{
    const QString lg = language();
    setWindowTitle(langText(lg, "Generate Replace procedure", "generiraj Replace proceduro"));
    if (!isSlovene(lg))
        return;
    sgTab->setHorizontalHeaderLabels({QStringLiteral("Lastnik"), QStringLiteral("Tabela"), QStringLiteral("Kolona")});
    // Pairs the label names given to edit() with their Slovene text. laPK is not among them and
    // keeps its caption; a name without a label is skipped.
    const std::pair<const char *, const char *> labels[] = {
        {"laLastnik", "Lastnik:"}, {"laTabela", "Tabela:"}, {"laLastniki", "Vsi lastniki:"}, {"laPolje", "Polje:"},
        {"laType", "Tip:"},        {"laLength", "Dolžina:"}, {"laOldNiz", "Staro:"},        {"laNewNiz", "Novo:"},
        {"laFilter", "Podobne kolone:"}};
    for (const auto &[name, text] : labels)
        if (auto *la = findChild<QLabel *>(QLatin1String(name)))
            la->setText(QString::fromUtf8(text));
    btPripraviProc->setText(QStringLiteral("&Pripravi proceduro"));
    spDelete->setText(QString::fromUtf8("Briši"));
    spInsert->setText(QStringLiteral("Vnesi"));
    spSaveInsert->setText(QString::fromUtf8("Shrani vnešeno"));
    spSave->setText(QStringLiteral("Shrani vse"));
    spPrenos->setText(QStringLiteral("Prenos"));
    btExit->setText(QStringLiteral("Konec"));
}

// The event is passed on after the lookup, so the field still takes the focus as usual.
bool TfmGenReplProc::eventFilter(QObject *o, QEvent *e)
{
    if (o == edPolje && e->type() == QEvent::FocusIn)
        edPoljeEnter();
    return QWidget::eventFilter(o, e);
}

void TfmGenReplProc::showError(const std::exception &e)
{
    ShowMsgBox(db::errorText(e), mtError, msgButtons({mbOK}), 0, language());
}

// Fills the four key fields from the primary key, but only while edPolje is empty, so what the
// user typed there is kept. edTabelaChange empties it, and a new table name therefore leads to a
// new lookup. For a table without a primary key all four fields end up empty.
void TfmGenReplProc::keyLookup()
{
    if (!edPolje->text().isEmpty() || !fmMain || !fmMain->osOracle)
        return;
    try {
        const admin::ReplKey key = admin::readReplKey(admin::Dictionary(*fmMain->osOracle), edLastnik->text().toUpper(),
                                                      edTabela->text().toUpper());
        edPolje->setText(key.column);
        edPK->setText(key.constraint);
        edType->setText(key.type);
        edLength->setText(key.length);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TfmGenReplProc::edPoljeEnter() { keyLookup(); }

// Type and length are trimmed, and the type is put in capitals, because fitsKey compares both as
// exact text.
admin::ReplKey TfmGenReplProc::keyOfFields() const
{
    admin::ReplKey key;
    key.owner = edLastnik->text().toUpper();
    key.table = edTabela->text().toUpper();
    key.column = edPolje->text().toUpper();
    key.constraint = edPK->text().toUpper();
    key.type = edType->text().trimmed().toUpper();
    key.length = edLength->text().trimmed();
    return key;
}

QStringList TfmGenReplProc::schemas() const { return admin::listedSchemas(edLastnik->text(), edLastniki->text()); }

// Clearing edPolje is what lets keyLookup work again for the new name. Type and length stay until
// that lookup overwrites them.
void TfmGenReplProc::edTabelaChange()
{
    edPolje->clear();
    edPK->clear();
    sgTab->setRowCount(0);
}

void TfmGenReplProc::edTabelaExit()
{
    keyLookup();
    // Both lists are emptied before the file is looked for, so a table without a .rpl file does
    // not take over the entries of the previous table. The file is sought in the current folder
    // under the same name that spSaveClick writes to.
    aIzbMinus.clear();
    aIzbPlus.clear();
    const QString file = QDir::current().filePath(admin::rplFileName(edLastnik->text().toUpper(), edTabela->text().toUpper()));
    if (!QFileInfo::exists(file))
        return;
    try {
        // Tries \r\n before \r, so a Windows line end splits once and yields no extra empty line.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        const auto lists = admin::parseRplLines(admin::readStructureFile(file).split(lineEnd));
        // Reached only after the whole file has been read and parsed, so an error leaves both
        // lists empty rather than half filled.
        aIzbMinus = lists.removed;
        aIzbPlus = lists.added;
    } catch (const std::exception &e) {
        showError(e);
    }
}

namespace {
// The grid row's entry of aIzbvse is kept in its first cell.
constexpr int EntryRole = Qt::UserRole + 1;
} // namespace

// The entry is stored in the row because row number and index drift apart: once the row of entry 1
// out of 0, 1, 2 is removed, row 1 shows entry 2.
void TfmGenReplProc::addGridRow(const admin::ReplColumn &c, int entry)
{
    const int row = sgTab->rowCount();
    sgTab->setRowCount(row + 1);
    for (int col = 0; col < 3; ++col)
        sgTab->setItem(row, col, new QTableWidgetItem(col == 0 ? c.owner : col == 1 ? c.table : c.column));
    sgTab->item(row, 0)->setData(EntryRole, entry);
}

// Gives -1 for a row outside the grid, a missing cell, a row being inserted and an index past the
// end of aIzbvse, so a caller can index the vector with any result that is not negative.
int TfmGenReplProc::entryOfRow(int row) const
{
    const QTableWidgetItem *i = row >= 0 && row < sgTab->rowCount() ? sgTab->item(row, 0) : nullptr;
    const QVariant v = i ? i->data(EntryRole) : QVariant();
    return v.isValid() && v.toInt() >= 0 && v.toInt() < int(aIzbvse.size()) ? v.toInt() : -1;
}

// Skips deleted entries but hands on the vector index, not the row number, so gaps do not break
// the link between row and entry.
void TfmGenReplProc::showList()
{
    sgTab->setRowCount(0);
    for (int i = 0; i < int(aIzbvse.size()); ++i)
        if (!aIzbvse[size_t(i)].owner.isEmpty())
            addGridRow(aIzbvse[size_t(i)], i);
}

void TfmGenReplProc::btRefreshClick()
{
    // The key has to be known first, since its type and length decide which candidates fit.
    keyLookup();
    if (!fmMain || !fmMain->osOracle)
        return;
    const admin::ReplKey key = keyOfFields();
    try {
        // If a dictionary read throws, the assignment does not take place and showList draws the
        // previous aIzbvse again. On success the list is built anew: columns the user added come
        // back through aIzbPlus, and deleted candidates are held back by aIzbMinus.
        aIzbvse = admin::listReplColumns(admin::readReplCandidates(admin::Dictionary(*fmMain->osOracle), key, schemas()),
                                         key, aIzbMinus, aIzbPlus);
    } catch (const std::exception &e) {
        showError(e);
    }
    showList();
}

// Takes the row out of the grid and records its column in aIzbMinus, so the next listing leaves it
// out. Entries are emptied, not erased, because erasing from aIzbvse would shift the indexes held
// by the rows of later entries. A row still without an entry is just removed.
void TfmGenReplProc::spDeleteClick()
{
    const int row = sgTab->currentRow();
    if (row < 0)
        return;
    const int entry = entryOfRow(row);
    if (entry >= 0) {
        admin::ReplColumn &c = aIzbvse[size_t(entry)];
        // The copy for aIzbMinus and the comparison with aIzbPlus need the full entry, so c.owner
        // is cleared last. aIzbPlus must lose the column too, because listReplColumns appends its
        // entries without looking at the removed ones.
        aIzbMinus.push_back(c);
        for (auto &a : aIzbPlus)
            if (a == c)
                a.owner.clear();
        c.owner.clear();
    }
    sgTab->removeRow(row);
}

// Adds an empty row without an entry and opens the grid for editing single cells. Delete and
// Insert go off until spSaveInsertClick, so the buttons allow one pending row at a time.
void TfmGenReplProc::spInsertClick()
{
    addGridRow({}, -1);
    sgTab->setCurrentCell(sgTab->rowCount() - 1, 0);
    sgTab->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    spInsert->setEnabled(false);
    spDelete->setEnabled(false);
    spSaveInsert->setEnabled(true);
}

void TfmGenReplProc::spSaveInsertClick()
{
    // The inserted row: the last one without an entry.
    int row = sgTab->rowCount() - 1;
    // Searches from the bottom for a row whose entry is -1. If the grid was refilled or cleared
    // since the insert there is none; row then ends at -1 and only the buttons and edit modes are
    // set back.
    while (row >= 0 && entryOfRow(row) >= 0)
        --row;
    if (row >= 0) {
        auto cell = [&](int col) { return sgTab->item(row, col) ? sgTab->item(row, col)->text().trimmed().toUpper() : QString(); };
        const admin::ReplColumn c{cell(0), cell(1), cell(2)};
        // The column joins both lists: aIzbPlus carries it to the .rpl file and the next listing,
        // aIzbvse to the script.
        aIzbPlus.push_back(c);
        aIzbvse.push_back(c);
        if (!sgTab->item(row, 0))
            sgTab->setItem(row, 0, new QTableWidgetItem);
        // push_back put the new entry last, so with four entries before it the index is 4. From
        // now on the row can be deleted like the listed ones.
        sgTab->item(row, 0)->setData(EntryRole, int(aIzbvse.size()) - 1);
    }
    spInsert->setEnabled(true);
    spDelete->setEnabled(true);
    spSaveInsert->setEnabled(false);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Writes the two lists, not the grid, so an inserted row counts only once spSaveInsertClick has
// taken it over.
void TfmGenReplProc::spSaveClick()
{
    try {
        admin::writeTextLines(QDir::current().filePath(admin::rplFileName(edLastnik->text().toUpper(), edTabela->text().toUpper())),
                              admin::rplFileLines({aIzbMinus, aIzbPlus}));
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Offers columns whose name matches the filter and whose type and length fit the key, except the
// key column itself and those already in one of the three lists; a deleted column is therefore not
// offered either. With no connection or no match, the list and the transfer button end up hidden.
void TfmGenReplProc::btDodatClick()
{
    cbDodatno->clear();
    cbDodatno->show();
    if (fmMain && fmMain->osOracle) {
        const admin::ReplKey key = keyOfFields();
        const admin::ReplColumn self{key.owner, key.table, key.column};
        try {
            for (const auto &c : admin::readSimilarColumns(admin::Dictionary(*fmMain->osOracle), schemas(), edFilter->text())) {
                if (!admin::fitsKey(c, key) || c.column == self || listed(aIzbvse, c.column) || listed(aIzbPlus, c.column) ||
                    listed(aIzbMinus, c.column))
                    continue;
                // The text is the only place where the item keeps its column. spPrenosClick splits
                // it at the blanks, so the order and the separator must agree with the code there.
                auto *item = new QListWidgetItem(c.column.owner + QLatin1Char(' ') + c.column.table + QLatin1Char(' ') +
                                                 c.column.column, cbDodatno);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // An item shows a check box only once it has a check state.
                item->setCheckState(Qt::Unchecked);
            }
        } catch (const std::exception &e) {
            showError(e);
        }
    }
    spPrenos->setVisible(cbDodatno->count() > 0);
    cbDodatno->setVisible(cbDodatno->count() > 0);
}

// Each ticked column goes into aIzbPlus and aIzbvse before its grid row is added, so size - 1 is
// the index of the entry just stored. Unticked ones go away with the list.
void TfmGenReplProc::spPrenosClick()
{
    for (int i = 0; i < cbDodatno->count(); ++i) {
        const QListWidgetItem *item = cbDodatno->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const QStringList parts = item->text().split(QLatin1Char(' '));
        const admin::ReplColumn c{parts.value(0), parts.value(1), parts.value(2)};
        aIzbPlus.push_back(c);
        aIzbvse.push_back(c);
        addGridRow(c, int(aIzbvse.size()) - 1);
    }
    edFilter->setText(QStringLiteral("%"));
    cbDodatno->clear();
    cbDodatno->hide();
    spPrenos->hide();
}

// Checks the old value, the new value and then the declaration, and stops with a message at the
// first problem. The script is made from aIzbvse, not from the grid or the .rpl file, so a row
// still being inserted is not part of it.
void TfmGenReplProc::btPripraviProcClick()
{
    const QString owner = edLastnik->text().toUpper(), table = edTabela->text().toUpper();
    const QString name = admin::replScriptFileName(owner, table);
    // Checked before any file is written: a script that cannot compile is no script.
    const bool slo = isSlovene(language());
    for (QLineEdit *ed : {edOldNiz, edNewNiz}) {
        const admin::ReplValue fit = admin::checkReplValue(edType->text(), ed->text());
        if (fit == admin::ReplValue::Fits)
            continue;
        const QString field = ed == edOldNiz ? (slo ? QStringLiteral("Stara vrednost") : QStringLiteral("Old value"))
                                             : (slo ? QStringLiteral("Nova vrednost") : QStringLiteral("New value"));
        QString why;
        if (fit == admin::ReplValue::Empty)
            why = slo ? QStringLiteral(" manjka.") : QStringLiteral(" is missing.");
        else
            why = (slo ? QStringLiteral(" ni število, ključ je tipa ") : QStringLiteral(" is no number, the key is of type ")) +
                  edType->text().toUpper() + QLatin1Char('.');
        ShowMsgBox(field + why, mtError, msgButtons({mbOK}), 0, language());
        // Puts the cursor into the field the message is about, so it can be corrected at once.
        ed->setFocus();
        return;
    }
    // Both values have passed by now. This makes sure that at least one entry is not deleted and
    // that type and length can form a declaration such as NUMBER(10).
    const admin::ReplScript script = admin::checkReplScript(edType->text(), edLength->text(), aIzbvse);
    if (script != admin::ReplScript::Fits) {
        QString why;
        if (script == admin::ReplScript::NoColumn)
            why = slo ? QStringLiteral("Seznam nima nobene kolone: skripta ne bi imela ukaza. Skripta ni zapisana.")
                      : QStringLiteral("The list holds no column: the script would have no statement. No script is written.");
        else
            why = (slo ? QStringLiteral("Ključa tipa ") : QStringLiteral("A key of type ")) + edType->text().toUpper() +
                  QLatin1Char('(') + edLength->text() + QLatin1Char(')') +
                  (slo ? QStringLiteral(" ni mogoče deklarirati. Skripta ni zapisana.")
                       : QStringLiteral(" cannot be declared. No script is written."));
        ShowMsgBox(why, mtError, msgButtons({mbOK}), 0, language());
        return;
    }
    try {
        admin::writeTextLines(QDir::current().filePath(name),
                              admin::replaceScriptLines(edType->text(), edLength->text(), edOldNiz->text(), edNewNiz->text(), aIzbvse));
    } catch (const std::exception &e) {
        showError(e);
        // Leaves here so that the success message does not follow the error.
        return;
    }
    ShowMsgBox(isSlovene(language()) ? QStringLiteral("PROCEDURA ") + name + QStringLiteral("  JE KREIRANA !")
                                     : QStringLiteral("PROCEDURE ") + name + QStringLiteral("  IS CREATED !"),
               mtInformation, msgButtons({mbOK}), 0, language());
}

} // namespace vesk
