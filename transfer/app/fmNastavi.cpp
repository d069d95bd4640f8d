/*
 * Edits the structure text that describes how an Oracle table is transferred, in one dialog class
 * with a general and a Master/Detail form. Choosing an owner and a table reads the column
 * dictionary, and proposeStructure() turns it into grid rows. Preparing builds the text and the
 * column list prAStr from the grid; saving writes the text to a file and creates a DBF from
 * prAStr, so preparing comes before saving. Opening a file goes the other way: the text is parsed
 * into the shared context c_.st.str, and the widgets are refilled from it.
 */
#include "fmNastavi.h"

#include "common/paths.h"
#include "db/oracle.h"
#include "qmtContext.h"
#include "transfer/dbf/xbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Grid column positions, which must keep the order of the header labels set in the constructor.
// The Master/Detail grid has 6 columns and so ends at cDec; rows() and setRows() check the column
// count before using the later ones.
enum Col { cPR, cUPD, cKolona, cTip, cDol, cDec, cNull, cOdvKolona, cOdvTabela };

// Gives the text of a PR or UPD cell. Readers compare with "+" alone, so a space, an empty text
// and a missing item all mean off.
QString plus(bool on)
{
    return on ? QStringLiteral("+") : QStringLiteral(" ");
}
} // namespace

// Builds both tabs, connects the signals and only then loads the user list and the starting owner.
// The key and numbering widgets are created for the general form alone, so code shared by both
// forms has to test kind_ or cbAuto before using them.
TfmStructureEditor::TfmStructureEditor(QmtContext &c, EditorKind kind, QWidget *parent)
    : QDialog(parent), c_(c), kind_(kind), tmpDataSet(std::make_unique<TXBase>())
{
    const bool general = kind == EditorKind::General;
    setWindowTitle(general ? QStringLiteral("Nastavi strukturo prenosa")
                           : QStringLiteral("Nastavi strukturo prenosa za Master/Detail"));
    resize(900, 560);
    pcNastavi = new QTabWidget(this);
    pcNastavi->setObjectName(QStringLiteral("pcNastavi"));
    // The widgets created without a parent from here on are adopted by the tab widget or by the
    // layouts, and are then deleted with the dialog.
    tabNastavi = new QWidget;
    tabNastavi->setObjectName(QStringLiteral("tabNastavi"));
    tabPregled = new QWidget;
    tabPregled->setObjectName(QStringLiteral("tabPregled"));
    pcNastavi->addTab(tabNastavi, QStringLiteral("Kreiranje strukture"));
    pcNastavi->addTab(tabPregled, QStringLiteral("Pregled strukturne datoteke"));

    edStrFile = new QLineEdit;
    edStrFile->setObjectName(QStringLiteral("edStrFile"));
    spOpenFile = new QToolButton;
    spOpenFile->setObjectName(QStringLiteral("spOpenFile"));
    spOpenFile->setText(QStringLiteral("..."));
    cbUpor = new QComboBox;
    cbUpor->setObjectName(QStringLiteral("cbUpor"));
    cbUpor->setEditable(true);
    cbTabele = new QComboBox;
    cbTabele->setObjectName(QStringLiteral("cbTabele"));
    cbTabele->setEditable(true);
    sgCol = new QTableWidget(0, general ? 9 : 6);
    sgCol->setObjectName(QStringLiteral("sgCol"));
    sgCol->setHorizontalHeaderLabels(general ? QStringList{"PR", "UPD", "Kolona", "Tip", "Dol", "Dec", "Null",
                                                           "odv-kolona", "odv-tabela"}
                                             : QStringList{"PR", "UPD", "Kolona", "Tip", "Dol", "Dec"});
    // The column is hidden rather than left out, so rows() still reads its value and passes it on
    // to buildMstText().
    if (!general)
        sgCol->setColumnHidden(cDec, true);
    sgCol->verticalHeader()->setDefaultSectionSize(20);
    btPripravi = new QPushButton(QStringLiteral("Pripravi"));
    btPripravi->setObjectName(QStringLiteral("btPripravi"));
    btIzhod1 = new QPushButton(QStringLiteral("Izhod"));
    btIzhod1->setObjectName(QStringLiteral("btIzhod1"));

    auto *head = new QFormLayout;
    auto *file = new QHBoxLayout;
    file->addWidget(edStrFile);
    file->addWidget(spOpenFile);
    head->addRow(QStringLiteral("Strukturna datoteka:"), file);
    head->addRow(QStringLiteral("Uporabnik:"), cbUpor);
    head->addRow(QStringLiteral("Tabela:"), cbTabele);
    auto *right = new QVBoxLayout;
    if (general) {
        meKljuc = new QPlainTextEdit;
        meKljuc->setObjectName(QStringLiteral("meKljuc"));
        cbAuto = new QComboBox;
        cbAuto->setObjectName(QStringLiteral("cbAuto"));
        cbAuto->setEditable(true);
        meAuto = new QPlainTextEdit;
        meAuto->setObjectName(QStringLiteral("meAuto"));
        laSekvenca = new QLabel(QStringLiteral("Sekvenca"));
        laSekvenca->setObjectName(QStringLiteral("laSekvenca"));
        right->addWidget(new QLabel(QStringLiteral("Ključ:   (polje tip)")));
        right->addWidget(meKljuc);
        right->addWidget(new QLabel(QStringLiteral("Auto številčenje :")));
        auto *f = new QFormLayout;
        f->addRow(QStringLiteral("Polje:"), cbAuto);
        right->addLayout(f);
        right->addWidget(laSekvenca);
        right->addWidget(meAuto);
        // Visibility follows every change of the text, but the check against the key waits until
        // the entry is finished or picked, because it can show a message and clear the field.
        connect(cbAuto, &QComboBox::currentTextChanged, this, [this] { cbAutoChange(); });
        connect(cbAuto->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbAutoExit(); });
        connect(cbAuto, &QComboBox::activated, this, [this] { cbAutoExit(); });
    }
    right->addStretch();
    right->addWidget(btPripravi);
    right->addWidget(btIzhod1);
    auto *body = new QHBoxLayout;
    body->addWidget(sgCol, 1);
    body->addLayout(right);
    auto *l1 = new QVBoxLayout(tabNastavi);
    l1->addLayout(head);
    l1->addLayout(body);

    meStr = new QPlainTextEdit;
    meStr->setObjectName(QStringLiteral("meStr"));
    btShrani = new QPushButton(QStringLiteral("Shrani"));
    btShrani->setObjectName(QStringLiteral("btShrani"));
    btIzhod = new QPushButton(QStringLiteral("Izhod"));
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    auto *b2 = new QHBoxLayout;
    b2->addStretch();
    b2->addWidget(btShrani);
    b2->addWidget(btIzhod);
    auto *l2 = new QVBoxLayout(tabPregled);
    l2->addWidget(meStr);
    l2->addLayout(b2);
    auto *l = new QVBoxLayout(this);
    l->addWidget(pcNastavi);

    // Enter in a field (the user or table combo) finishes that field; it must not
    // press "Pripravi" or "Shrani" for a half-filled structure.
    for (QPushButton *b : {btPripravi, btIzhod1, btShrani, btIzhod}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(spOpenFile, &QToolButton::clicked, this, &TfmStructureEditor::spOpenFileClick);
    // The order matters: cbUporExit() stores the upper-cased user in trenUser, and cbTabeleEnter()
    // compares that value to decide whether the table list must be read again. Picking from the
    // list below needs the same two steps.
    connect(cbUpor->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        cbUporExit();
        cbTabeleEnter();
    });
    connect(cbUpor, &QComboBox::activated, this, [this] {
        cbUporExit();
        cbTabeleEnter();
    });
    // Here trenUser follows the text at once, including text set by code, which is why odpri()
    // assigns it by hand only for the general form.
    if (!general)
        connect(cbUpor, &QComboBox::currentTextChanged, this, [this](const QString &t) { trenUser = t.toUpper(); });
    connect(cbTabele, &QComboBox::activated, this, [this] { loadColumns(); });
    connect(cbTabele->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // The dictionary query compares names exactly, and Oracle stores unquoted names in upper
        // case, so the typed name is converted before the columns are read.
        cbTabele->setEditText(cbTabele->currentText().toUpper());
        loadColumns();
    });
    connect(sgCol, &QTableWidget::cellClicked, this, &TfmStructureEditor::sgColClick);
    connect(btPripravi, &QPushButton::clicked, this, &TfmStructureEditor::btPripraviClick);
    connect(btShrani, &QPushButton::clicked, this, &TfmStructureEditor::btShraniClick);
    connect(btIzhod, &QPushButton::clicked, this, &TfmStructureEditor::btIzhodClick);
    connect(btIzhod1, &QPushButton::clicked, this, &TfmStructureEditor::btIzhodClick);

    // FormCreate
    pcNastavi->setCurrentWidget(tabNastavi);
    // A failed query is only reported. The dialog still opens, and as the combo is editable a user
    // name can be typed.
    try {
        db::TOracleQuery quUser(&c_.session);
        quUser.SQL = QStringLiteral("select username from all_users\norder by userName");
        quUser.Execute();
        for (; !quUser.Eof(); quUser.Next())
            cbUpor->addItem(quUser.FieldAsString(0));
    } catch (const db::EOracleError &e) {
        c_.ui.inform(e.Message());
    }
    // Adding the first item to an empty combo selects it, so the selection is removed to avoid
    // starting with an arbitrary user.
    cbUpor->setCurrentIndex(-1);
    if (general) {
        cbUpor->setEditText(c_.st.currOwner);
        // A known owner is treated as if it had just been entered, so its table list is ready when
        // the dialog appears.
        if (!c_.st.currOwner.isEmpty()) {
            cbUporExit();
            cbTabeleEnter();
        }
        cbAutoChange();
    }
}

// Defined here, where TXBase is a complete type, because destroying tmpDataSet needs its
// destructor.
TfmStructureEditor::~TfmStructureEditor() = default;

TfmNastavi::TfmNastavi(QmtContext &c, QWidget *parent) : TfmStructureEditor(c, EditorKind::General, parent)
{
    setObjectName(QStringLiteral("fmNastavi"));
}

TfmNastMast::TfmNastMast(QmtContext &c, QWidget *parent) : TfmStructureEditor(c, EditorKind::MasterDetail, parent)
{
    setObjectName(QStringLiteral("fmNastMast"));
}

QString TfmStructureEditor::filter() const
{
    return kind_ == EditorKind::General ? QStringLiteral("Strukture (*.str)")
                                        : QStringLiteral("Strukture Master/Detail (*.mst)");
}

// Normalises the user name and publishes it in trenUser. Call it before cbTabeleEnter(), which
// reads trenUser and not the combo.
void TfmStructureEditor::cbUporExit()
{
    cbUpor->setEditText(cbUpor->currentText().toUpper());
    trenUser = cbUpor->currentText();
}

// Refills the table list for trenUser. trenTabeleUser remembers whose tables were last requested,
// so leaving the user field unchanged costs no query.
void TfmStructureEditor::cbTabeleEnter()
{
    if (trenUser == trenTabeleUser)
        return;
    trenTabeleUser = trenUser;
    const QString keep = cbTabele->currentText();
    cbTabele->blockSignals(true);
    cbTabele->clear();
    try {
        db::TOracleQuery q(&c_.session);
        q.SQL = QStringLiteral("select table_name from all_tables where owner=:upor\norder by table_name");
        q.DeclareVariable(QStringLiteral("upor"), db::otString);
        q.SetVariable(QStringLiteral("upor"), trenTabeleUser);
        q.Execute();
        for (; !q.Eof(); q.Next())
            cbTabele->addItem(q.FieldAsString(0));
    } catch (const db::EOracleError &e) {
        c_.ui.inform(e.Message());
    }
    // Filling the list has selected its first table. The selection is dropped and the earlier text
    // put back, so a name that was already typed survives a change of user.
    cbTabele->setCurrentIndex(-1);
    cbTabele->setEditText(keep);
    cbTabele->blockSignals(false);
}

// Reads the grid into plain rows. A missing item or a column this form lacks reads as empty text,
// so Master/Detail rows come back with empty nullable, mKolona and mTabela.
QVector<StructureRow> TfmStructureEditor::rows() const
{
    QVector<StructureRow> out;
    auto cell = [this](int r, int c) {
        QTableWidgetItem *i = c < sgCol->columnCount() ? sgCol->item(r, c) : nullptr;
        return i ? i->text() : QString();
    };
    for (int r = 0; r < sgCol->rowCount(); ++r) {
        StructureRow s;
        s.pr = cell(r, cPR) == QLatin1String("+");
        s.upd = cell(r, cUPD) == QLatin1String("+");
        s.kolona = cell(r, cKolona);
        s.tip = cell(r, cTip);
        s.dol = cell(r, cDol);
        s.dec = cell(r, cDec);
        s.nullable = cell(r, cNull);
        s.mKolona = cell(r, cOdvKolona);
        s.mTabela = cell(r, cOdvTabela);
        out << s;
    }
    return out;
}

// Replaces the whole grid content. Each setItem() hands a new item to the table widget, which
// deletes the one it replaces; values for columns beyond the grid's count are dropped.
void TfmStructureEditor::setRows(const QVector<StructureRow> &rows)
{
    sgCol->setRowCount(int(rows.size()));
    auto set = [this](int r, int c, const QString &t) {
        if (c < sgCol->columnCount())
            sgCol->setItem(r, c, new QTableWidgetItem(t));
    };
    for (int r = 0; r < rows.size(); ++r) {
        const StructureRow &s = rows.at(r);
        set(r, cPR, plus(s.pr));
        set(r, cUPD, plus(s.upd));
        set(r, cKolona, s.kolona);
        set(r, cTip, s.tip);
        set(r, cDol, s.dol);
        set(r, cDec, s.dec);
        set(r, cNull, s.nullable);
        set(r, cOdvKolona, s.mKolona);
        set(r, cOdvTabela, s.mTabela);
    }
}

// Reads the columns of the chosen table and fills the form with a proposed structure. A query
// error returns before any widget is touched. If the table has no visible columns, the grid keeps
// its rows, while the general form's key and sequence texts are cleared.
void TfmStructureEditor::loadColumns()
{
    QVector<DictColumn> cols;
    try {
        db::TOracleQuery q(&c_.session);
        q.SQL = QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela\norder by column_id");
        q.DeclareVariable(QStringLiteral("upor"), db::otString);
        q.DeclareVariable(QStringLiteral("tabela"), db::otString);
        q.SetVariable(QStringLiteral("upor"), cbUpor->currentText());
        q.SetVariable(QStringLiteral("tabela"), cbTabele->currentText());
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            DictColumn d;
            d.name = q.FieldAsString(QStringLiteral("column_name"));
            d.dataType = q.FieldAsString(QStringLiteral("data_type"));
            d.length = int(q.FieldAsInteger(QStringLiteral("data_length")));
            // Null becomes -1 so that it stays distinct from a real 0: NUMBER(5,0) gives precision
            // 5 and scale 0, a plain NUMBER gives -1 for both.
            d.precision = q.FieldIsNull(QStringLiteral("data_precision")) ? -1
                                                                            : int(q.FieldAsInteger(QStringLiteral("data_precision")));
            d.scale = q.FieldIsNull(QStringLiteral("data_scale")) ? -1 : int(q.FieldAsInteger(QStringLiteral("data_scale")));
            d.nullable = q.FieldAsString(QStringLiteral("nullable"));
            cols << d;
        }
    } catch (const db::EOracleError &e) {
        c_.ui.inform(e.Message());
        return;
    }
    EditorProposal p = proposeStructure(cbTabele->currentText(), cols, kind_, c_.st.currReplikacija);
    if (kind_ == EditorKind::General) {
        // Clearing and filling the combo would run cbAutoChange() for each passing text. Signals
        // are blocked, and it is called once at the end with the final text.
        cbAuto->blockSignals(true);
        cbAuto->clear();
        for (const DictColumn &d : cols)
            cbAuto->addItem(d.name);
        cbAuto->setCurrentIndex(-1);
        cbAuto->setEditText(p.autoColumn);
        cbAuto->blockSignals(false);
        meKljuc->clear();
        meAuto->clear();
        if (!cols.isEmpty()) {
            meKljuc->setPlainText(p.keyLine);
            meAuto->setPlainText(p.autoLines.join(QLatin1Char('\n')));
        }
    }
    if (!cols.isEmpty())
        setRows(p.rows);
    cbAutoChange();
}

// Toggles a PR or UPD cell and keeps the rule that an updated column is also a transferred one.
// With both off, a click on UPD turns both on; a click on PR then turns both off. Clicks in other
// columns change nothing.
void TfmStructureEditor::sgColClick(int row, int column)
{
    if (row < 0 || (column != cPR && column != cUPD))
        return;
    auto text = [this, row](int c) {
        QTableWidgetItem *i = sgCol->item(row, c);
        return i ? i->text() : QString();
    };
    const bool on = text(column) != QLatin1String("+");
    sgCol->setItem(row, column, new QTableWidgetItem(plus(on)));
    if (column == cUPD && on)
        sgCol->setItem(row, cPR, new QTableWidgetItem(plus(true)));
    if (column == cPR && !on)
        sgCol->setItem(row, cUPD, new QTableWidgetItem(plus(false)));
}

// Shows the sequence label and text only while a numbering column is named. The Master/Detail form
// has no such widgets and returns at once.
void TfmStructureEditor::cbAutoChange()
{
    if (!cbAuto)
        return;
    const bool show = !cbAuto->currentText().trimmed().isEmpty();
    laSekvenca->setVisible(show);
    meAuto->setVisible(show);
}

// Keeps the automatically numbered column out of the key: if its name is found in the key text,
// the user is told, the field is emptied and the sequence widgets are hidden again.
void TfmStructureEditor::cbAutoExit()
{
    if (!cbAuto || cbAuto->currentText().trimmed().isEmpty())
        return;
    if (meKljuc->toPlainText().contains(cbAuto->currentText().trimmed())) {
        c_.ui.inform(QStringLiteral("Polje za automatsko številčenje ne sme biti v ključu !"));
        cbAuto->setEditText(QString());
        cbAutoChange();
    }
}

// Expects tmpDataSet to be open on the master table. Field numbers start at 1, so a lower result
// means the name is unknown. It only informs; preparing goes on.
void TfmStructureEditor::checkMasterField(const QString &name)
{
    // A field the master DBF does not have reads as empty: look the name up instead.
    if (tmpDataSet->GetFieldNumberFromName(name.toStdString()) < 1)
        c_.ui.inform(QStringLiteral("MASTER/DETAIL    polje ") + name + QStringLiteral(" NE OBSTAJA!"));
}

// Turns the grid into structure text on the second tab. The build calls also receive prAStr and,
// for the general form, prMastStr, which saving uses later. If a build throws on a bad length or
// decimal count, meStr keeps its old text and the dialog stays on the first tab.
void TfmStructureEditor::btPripraviClick()
{
    QVector<StructureRow> r = rows();
    const QString owner = cbUpor->currentText(), table = cbTabele->currentText();
    if (table.trimmed().isEmpty()) {
        // "TABELA=OWNER." describes nothing the transfers could read.
        c_.ui.inform(QStringLiteral("Izberi tabelo!"));
        return;
    }
    try {
        if (kind_ == EditorKind::MasterDetail) {
            meStr->setPlainText(buildMstText(owner, table, r, prAStr).join(QLatin1Char('\n')));
        } else {
            QStringList keyLines;
            // Blank lines in the key box are dropped so that they do not become key entries; the
            // sequence lines are passed on as typed.
            for (const QString &k : meKljuc->toPlainText().split(QLatin1Char('\n')))
                if (!k.trimmed().isEmpty())
                    keyLines << k;
            QStringList autoLines = meAuto->toPlainText().split(QLatin1Char('\n'));
            meStr->setPlainText(
                buildStrText(owner, table, keyLines, cbAuto->currentText().trimmed(), autoLines, r, prAStr, prMastStr)
                    .join(QLatin1Char('\n')));
            // The rows were just read from this same grid, so writing them back matters only where
            // the build adjusted them.
            setRows(r);
            // Only transferred rows that name a master table are checked. Both the row's own
            // column and the master's column are looked up in that table's DBF. One tmpDataSet
            // serves all rows, so it is closed before the next one is opened.
            for (const StructureRow &row : r) {
                if (!row.pr || row.mTabela.isEmpty())
                    continue;
                if (c_.openSavedDbf(*tmpDataSet, detailDbfName(row.mTabela, true), QString())) {
                    checkMasterField(row.kolona);
                    checkMasterField(row.mKolona);
                    tmpDataSet->Close();
                } else {
                    c_.ui.inform(QStringLiteral("Pripravi tabelo ") + row.mTabela + QStringLiteral(" s poljem ") +
                                 row.mKolona);
                }
            }
            // Too many master fields, like a missing master table, give a message but do not stop
            // the preparation.
            if (prMastStr.size() > kMasterSlots)
                c_.ui.inform(QStringLiteral("PREVEČ MASTER/DETAIL polj (>4)"));
        }
    } catch (const QmtConversionError &e) {
        c_.ui.inform(QStringLiteral("Napačna dolžina ali decimalke: ") + e.text());
        return;
    }
    pcNastavi->setCurrentWidget(tabPregled);
    // In replication mode the general form goes straight on to saving, without waiting for the
    // user to look at the text.
    if (kind_ == EditorKind::General && c_.st.currReplikacija)
        btShraniClick();
}

// Warns about master tables whose DBF does not exist yet, asks for a file name and passes it to
// shrani(). The warning does not block saving, and the list of masters ends at the first empty
// entry.
void TfmStructureEditor::btShraniClick()
{
    if (kind_ == EditorKind::General) {
        QString missing;
        for (const QString &m : prMastStr) {
            if (m.isEmpty())
                break;
            if (!QFileInfo::exists(QmtContext::dbfPath(c_.saveName(detailDbfName(m, true)))))
                missing += m + QStringLiteral("\r\n\r\n");
        }
        if (!missing.isEmpty())
            c_.ui.inform(QStringLiteral("OPOZORILO :\r\n\r\nPotrebno je kreirati Master/Detail tabele :\r\n\r\n") +
                         missing);
    }
    const QString ext = kind_ == EditorKind::General ? QStringLiteral("str") : QStringLiteral("mst");
    QString file = QFileDialog::getSaveFileName(this, QString(),
                                                withTrailingSlash(resolvePath(c_.st.currSaveDir)) +
                                                    cbTabele->currentText() + QLatin1Char('.') + ext,
                                                filter());
    // A name typed without an extension gets the form's own: "kupci" becomes "kupci.str" or
    // "kupci.mst", while "kupci.txt" stays. An empty name means the dialog was cancelled and must
    // stay empty, because shrani() tests for that.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + ext;
    shrani(file);
}

// Writes the text and then creates the DBF. The dialog is accepted only after a successful write;
// after an error it stays open. accept() does not leave this method, so the DBF step follows in
// each case.
void TfmStructureEditor::shrani(const QString &file)
{
    if (!file.isEmpty()) {
        c_.followSaveFolder(withTrailingSlash(QFileInfo(file).absolutePath()));
        if (!saveTextLines(file, meStr->toPlainText().split(QLatin1Char('\n'))))
            c_.ui.inform(QStringLiteral("Napaka pri pisanju v: ") + file);
        else
            accept();
    }
    // The DBF is made also when the save was cancelled.
    const QString table = cbTabele->currentText();
    // A Master/Detail table is named through detailDbfName() with the same arguments that
    // btPripraviClick() and btShraniClick() use to look for it. Changing one of these calls alone
    // would make the general form miss the table.
    createDbfFromStructure(c_, c_.saveName(kind_ == EditorKind::General ? table : detailDbfName(table, true)), prAStr);
}

void TfmStructureEditor::spOpenFileClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), resolvePath(c_.st.currSaveDir), filter());
    // After a cancel the general form still calls odpri(), which then skips the loading and runs
    // only its closing part.
    if (file.isEmpty() && kind_ == EditorKind::MasterDetail)
        return;
    odpri(file);
}

// Loads a structure file and refills the form from it. Parsing works on the shared c_.st, so
// opening a file here changes the structure that other users of the context see. If the file
// cannot be read, the method returns with the names already cleared and the path already shown.
void TfmStructureEditor::odpri(const QString &file)
{
    int n = 0;
    if (!file.isEmpty()) {
        c_.followSaveFolder(withTrailingSlash(QFileInfo(file).absolutePath()));
        edStrFile->setText(file);
        c_.st.str.clearNames();
        QStringList lines;
        if (!loadTextLines(file, lines)) {
            c_.ui.inform(QStringLiteral("NE MOREM ODPRETI datoteke: ") + file);
            return;
        }
        meStr->setPlainText(lines.join(QLatin1Char('\n')));
        // readTransferStructure() is given only the context, so the lines have to be in
        // c_.st.meDyn before it is called.
        c_.st.meDyn = lines;
        c_.ui.processEvents();
        try {
            n = readTransferStructure(c_);
        } catch (const db::EOracleError &e) {
            c_.ui.inform(e.Message());
            // A database error counts as a refused structure, but the form is still filled with
            // whatever c_.st.str holds by then.
            n = kStructureRefused;
        }
        const TransferStructure &s = c_.st.str;
        // The name is split at the first dot: "SKLAD.KUPCI" has it at 5, giving user "SKLAD" and,
        // from position 6, table "KUPCI". Without a dot the whole text is the table and the user
        // is emptied.
        const int dot = s.tabela.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            cbUpor->setEditText(s.tabela.left(dot).trimmed());
            cbTabele->setEditText(s.tabela.mid(dot + 1, 100).trimmed());
            if (kind_ == EditorKind::General)
                trenUser = cbUpor->currentText();
        } else {
            cbUpor->setEditText(QString());
            cbTabele->setEditText(s.tabela);
        }
        QVector<StructureRow> rows;
        for (int j = 0; j < s.columnCount(); ++j) {
            const tipKolone &k = s.aKolone[std::size_t(j)];
            StructureRow r;
            // Columns found in a structure count as transferred, so PR is set for each of them.
            // The file side supplies no nullable value here, and that cell stays empty.
            r.pr = true;
            r.upd = k.update;
            r.kolona = k.imePolja;
            r.tip = k.tipPolja;
            r.dol = QString::number(k.dolzina);
            // Only NUMBER takes its decimals from the structure. DATE gets a fixed text that
            // depends on the form, and other types leave the cell empty.
            if (k.tipPolja == QLatin1String("NUMBER"))
                r.dec = QString::number(k.decMest);
            else if (k.tipPolja == QLatin1String("DATE"))
                r.dec = kind_ == EditorKind::General ? QStringLiteral("19") : QStringLiteral("10");
            r.mKolona = k.mKolona;
            r.mTabela = k.mTabela;
            rows << r;
        }
        if (kind_ == EditorKind::General) {
            QStringList keys;
            // Each key line is the column name, a space and its type, such as "ID NUMBER",
            // matching the label above the key box.
            for (int i = 0; i < s.keyCount(); ++i)
                keys << s.aKljuc[std::size_t(i)].imePolja + QLatin1Char(' ') + s.aKljuc[std::size_t(i)].tipPolja;
            meKljuc->setPlainText(keys.join(QLatin1Char('\n')));
            cbAuto->setEditText(s.poljeAuto);
            meAuto->setPlainText(s.sekAuto);
        }
        setRows(rows);
    }
    if (kind_ == EditorKind::General) {
        // Keeps the parent window's cbDetail box in step with the path shown here. Upper-casing
        // makes ".mst" and ".MST" equal; without a parent or such a box nothing happens.
        if (auto *cbDetail = parentWidget() ? parentWidget()->findChild<QCheckBox *>(QStringLiteral("cbDetail")) : nullptr)
            cbDetail->setChecked(edStrFile->text().toUpper().contains(QLatin1String(".MST")));
        cbAutoChange();
        // The grid ends with the row count that readTransferStructure() returned, but never below
        // 0. When no file was given, n is still 0 and the grid is emptied.
        sgCol->setRowCount(std::max(0, n));
    }
}

void TfmStructureEditor::btIzhodClick()
{
    reject();
}

} // namespace vesk
