/*
 * Window that writes a schema's structure to a file, compares two such files and saves the
 * differences. The create page fills meTemp and saves it; loadFile keeps each side's text in
 * sourceText_ or destText_; compare reads both and leaves its result in bError, which the grid,
 * the detail box and the difference file use. The same steps serve the buttons and, with pAuto
 * set, a timer that runs them in sequence without asking for file names. The file and database
 * steps report success as a bool and leave the reason of an error in failure_, which ends up in
 * the message of a supervised run.
 */
#include "admin/structure/fmCmpStru.h"

#include "common/IDialogs.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/types.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The helpers here do without a main window: the language and folder are then empty and nothing is
// remembered.
QString language() { return fmMain ? fmMain->currLanguage : QString(); }

QString initialFolder() { return fmMain ? resolvePath(fmMain->CurrentCheckInitDir) : QString(); }

// Stores the folder with a closing slash, the form in which initialFolder() hands it to
// resolvePath.
void rememberFolder(const QString &file)
{
    if (fmMain)
        fmMain->CurrentCheckInitDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
}

// A file dialog in the last folder of the structure files; empty when cancelled.
QString askFile(QWidget *parent, bool save, const QString &filter, const QString &suffix)
{
    QFileDialog dlg(parent, QString(), initialFolder(), filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Added by the dialog when the user types a name without a suffix.
    dlg.setDefaultSuffix(suffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

// An unattended run writes where the command line says, also into a drive
// folder not made yet.
QString unattendedFile(const QString &path)
{
    const QString file = resolvePath(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

// For display only; the loaded text keeps its own line ends. CR LF must be replaced first: with
// single CRs replaced first, "A\r\nB" would become "A\n\nB", with a blank line in between.
QString displayed(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// Every file question of the form goes through this replaceable function, so another chooser can
// answer without a dialog. It must return an empty text for "cancelled", which the callers take as
// a reason to stop without a message.
std::function<QString(QWidget *, bool, const QString &, const QString &)> TfmCmpStru::chooseFile = askFile;

TfmCmpStru::TfmCmpStru(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmCmpStru"));
    // Closing destroys the object, so it must be created with new, and a pointer to it is not
    // valid after close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before setLanguage, which writes into the widgets made here.
    buildUi();
    // FormCreate
    setLanguage();
    if (fmMain) {
        // The user and server are added to the title only now, because setLanguage sets the whole
        // title anew.
        edUser->setText(fmMain->connUser.toUpper());
        setWindowTitle(windowTitle() + QStringLiteral("  (") + fmMain->connUser + QLatin1Char('@') + fmMain->connServer +
                       QLatin1Char(')'));
    }
    laStatus->clear();
    laKind->clear();
    meSource->clear();
    meDest->clear();
    resize(760, 520);
}

// Builds menu, tool bar and the four pages. The page builders fill the member pointers, so
// connections to those widgets and the adding to the stack have to follow them.
void TfmCmpStru::buildUi()
{
    auto *main = new QVBoxLayout(this);
    mmCmp = new QMenuBar(this);
    mmCmp->setObjectName(QStringLiteral("mmCmp"));
    QMenu *mmFIle = mmCmp->addMenu(QStringLiteral("&File"));
    mmFIle->setObjectName(QStringLiteral("mmFIle"));
    mmOpenSource = mmFIle->addAction(QStringLiteral("Show Original"), this, &TfmCmpStru::spOpenClick);
    mmOpenDestinationFile = mmFIle->addAction(QStringLiteral("Show Current"), this, &TfmCmpStru::spDestClick);
    mmCreate = mmFIle->addAction(QStringLiteral("Create "), this, &TfmCmpStru::spCreateClick);
    mmCompare = mmCmp->addAction(QStringLiteral("&Compare"), this, &TfmCmpStru::spCompareClick);
    mmExit = mmCmp->addAction(QStringLiteral("&Exit"));  // does nothing, as laid out
    main->setMenuBar(mmCmp);

    auto *bar = new QHBoxLayout;
    spOpen = addToolButton(this, bar, "spOpen", QStyle::SP_DialogOpenButton);
    spOpen->setToolTip(QStringLiteral("Open original script"));
    spDest = addToolButton(this, bar, "spDest", QStyle::SP_FileDialogDetailedView);
    spDest->setToolTip(QStringLiteral("Open current script"));
    spCreate = addToolButton(this, bar, "spCreate", QStyle::SP_FileDialogNewFolder);
    spCreate->setToolTip(QStringLiteral("Create script"));
    spCompare = addToolButton(this, bar, "spCompare", QStyle::SP_BrowserReload);
    spCompare->setToolTip(QStringLiteral("Compare"));
    laKind = new QLabel;
    laKind->setObjectName(QStringLiteral("laKind"));
    QFont bold = laKind->font();
    bold.setBold(true);
    laKind->setFont(bold);
    bar->addSpacing(12);
    bar->addWidget(laKind, 1);
    main->addLayout(bar);
    connect(spOpen, &QToolButton::clicked, this, safeSlot(this, &TfmCmpStru::spOpenClick));
    connect(spDest, &QToolButton::clicked, this, safeSlot(this, &TfmCmpStru::spDestClick));
    connect(spCreate, &QToolButton::clicked, this, safeSlot(this, &TfmCmpStru::spCreateClick));
    connect(spCompare, &QToolButton::clicked, this, safeSlot(this, &TfmCmpStru::spCompareClick));

    pcCmp = new QStackedWidget;
    pcCmp->setObjectName(QStringLiteral("pcCmp"));
    // The builder hands editor, file field and button back through its reference parameters;
    // btSourceSearch points to nothing useful before this call.
    tabSource = buildSourcePage("laFIle", meSource, edFileSource, btSourceSearch);
    tabSource->setObjectName(QStringLiteral("tabSource"));
    meSource->setObjectName(QStringLiteral("meSource"));
    tabDest = buildSourcePage("laFile1", meDest, edFileDest, btDestSearch);
    tabDest->setObjectName(QStringLiteral("tabDest"));
    meDest->setObjectName(QStringLiteral("meDest"));
    connect(btSourceSearch, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btSourceSearchClick));
    connect(btDestSearch, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btDestSearchClick));
    buildCreatePage();
    buildComparePage();
    for (QWidget *page : {tabSource, tabDest, TabCreateSource, TabCompare})
        pcCmp->addWidget(page);
    // The window opens with only its bars. showPage brings the stack out and a successful save
    // hides it again; the stretch below takes up the room meanwhile.
    pcCmp->hide();
    main->addWidget(pcCmp, 1);
    main->addStretch(0);

    // Only set up here; showEvent starts it, and only for an unattended run.
    tiStart = new QTimer(this);
    tiStart->setInterval(1000);
    connect(tiStart, &QTimer::timeout, this, safeSlot(this, &TfmCmpStru::tiStartTimer));
}

// Makes one page for either side. `label` becomes the object name of the caption, by which
// setLanguage finds it later, so it has to match the names listed there.
QWidget *TfmCmpStru::buildSourcePage(const char *label, QPlainTextEdit *&editor, QLineEdit *&file, QPushButton *&search)
{
    auto *page = new QWidget;
    auto *l = new QGridLayout(page);
    auto *la = new QLabel(QStringLiteral("File:"));
    la->setObjectName(QLatin1String(label));
    file = new QLineEdit;
    file->setReadOnly(true);
    search = new QPushButton(QStringLiteral("..."));
    editor = new QPlainTextEdit;
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(la, 0, 0);
    l->addWidget(file, 0, 1);
    l->addWidget(search, 0, 2);
    l->addWidget(editor, 1, 0, 1, 3);
    return page;
}

void TfmCmpStru::buildCreatePage()
{
    TabCreateSource = new QWidget;
    TabCreateSource->setObjectName(QStringLiteral("TabCreateSource"));
    auto *l = new QGridLayout(TabCreateSource);
    edUser = new QLineEdit;
    edUser->setObjectName(QStringLiteral("edUser"));
    typeInCapitals(edUser);
    edName = new QLineEdit(QStringLiteral("%"));
    edName->setObjectName(QStringLiteral("edName"));
    cbType = new QComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    cbType->addItems({QStringLiteral("ALL"), QStringLiteral("TABLE"), QStringLiteral("TRIGGER "), QStringLiteral("PROCEDURE"),
                      QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"),
                      QStringLiteral("SEQUENCE"), QStringLiteral("INDEX")});
    cbType->setCurrentText(QStringLiteral("TABLE"));
    btCreateScript = new QPushButton(QStringLiteral("Create script"));
    btCreateScript->setObjectName(QStringLiteral("btCreateScript"));
    laStatus = new QLabel;
    laStatus->setObjectName(QStringLiteral("laStatus"));
    spSave = new QPushButton(QStringLiteral("Save"));
    spSave->setObjectName(QStringLiteral("spSave"));
    // There is nothing to save until createScript has produced a text.
    spSave->setEnabled(false);
    meTemp = new QPlainTextEdit;
    meTemp->setObjectName(QStringLiteral("meTemp"));
    meTemp->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Pairs of object name and caption: for i = 1 entries 2 and 3 are "laName" and "Name:", next
    // to fields[1], the name field.
    const char *labels[] = {"laUser", "User:", "laName", "Name:", "laType", "Type:"};
    QWidget *fields[] = {edUser, edName, cbType};
    for (int i = 0; i < 3; ++i) {
        auto *la = new QLabel(QLatin1String(labels[2 * i + 1]));
        la->setObjectName(QLatin1String(labels[2 * i]));
        l->addWidget(la, i, 0);
        l->addWidget(fields[i], i, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btCreateScript);
    buttons->addWidget(spSave);
    buttons->addWidget(laStatus, 1);
    l->addLayout(buttons, 3, 0, 1, 3);
    l->addWidget(meTemp, 4, 0, 1, 3);
    l->setColumnStretch(2, 1);
    connect(btCreateScript, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btCreateScriptClick));
    connect(spSave, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::spSaveClick));
}

void TfmCmpStru::buildComparePage()
{
    TabCompare = new QWidget;
    TabCompare->setObjectName(QStringLiteral("TabCompare"));
    auto *l = new QGridLayout(TabCompare);
    edfSource = new QLineEdit;
    edfSource->setObjectName(QStringLiteral("edfSource"));
    edfDest = new QLineEdit;
    edfDest->setObjectName(QStringLiteral("edfDest"));
    btSource = new QPushButton(QStringLiteral("..."));
    btDest = new QPushButton(QStringLiteral("..."));
    btCompare = new QPushButton(QStringLiteral("Compare"));
    btCompare->setObjectName(QStringLiteral("btCompare"));
    btSaveDiff = new QPushButton(QStringLiteral("&Save differences"));
    btSaveDiff->setObjectName(QStringLiteral("btSaveDiff"));
    btSaveDiff->setEnabled(false);
    auto *laSource = new QLabel(QStringLiteral("Source:"));
    laSource->setObjectName(QStringLiteral("laSource"));
    auto *laOriginal = new QLabel(QStringLiteral("Original:"));
    laOriginal->setObjectName(QStringLiteral("laOriginal"));
    l->addWidget(laSource, 0, 0);
    l->addWidget(edfSource, 0, 1);
    l->addWidget(btSource, 0, 2);
    l->addWidget(laOriginal, 1, 0);
    l->addWidget(edfDest, 1, 1);
    l->addWidget(btDest, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btCompare);
    buttons->addWidget(btSaveDiff);
    sbPrint = new QToolButton;  // no action, as laid out
    sbPrint->setObjectName(QStringLiteral("sbPrint"));
    sbPrint->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    sbPrint->setAutoRaise(true);
    buttons->addWidget(sbPrint);
    buttons->addStretch();
    l->addLayout(buttons, 2, 0, 1, 3);
    // Starts with one blank row; the columns are type, name and the first line of the difference.
    sgError = new QTableWidget(1, 3);
    sgError->setObjectName(QStringLiteral("sgError"));
    sgError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgError->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgError->setSelectionMode(QAbstractItemView::SingleSelection);
    sgError->verticalHeader()->hide();
    sgError->horizontalHeader()->setStretchLastSection(true);
    meError = new QPlainTextEdit;
    meError->setObjectName(QStringLiteral("meError"));
    meError->setReadOnly(true);
    meError->setMaximumHeight(110);
    l->addWidget(sgError, 3, 0, 1, 3);
    l->addWidget(meError, 4, 0, 1, 3);
    l->setRowStretch(3, 1);
    // The same slots as on the two text pages: a file chosen here is loaded at once and also
    // appears there, and the other way round.
    connect(btSource, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btSourceSearchClick));
    connect(btDest, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btDestSearchClick));
    connect(btCompare, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btCompareClick));
    connect(btSaveDiff, &QPushButton::clicked, this, safeSlot(this, &TfmCmpStru::btSaveDiffClick));
    // The full text of the current row's difference.
    connect(sgError, &QTableWidget::currentCellChanged, this, safeSlot([this](int row) {
        // Grid rows and bError run in parallel, but not always: with no current cell the row is
        // -1, and the grid keeps one blank row while bError is empty. Both cases must clear the
        // box, not index the vector.
        meError->setPlainText(row >= 0 && row < int(bError.size()) ? bError[size_t(row)].text : QString());
    }));
}

// Runs after all pages are in place. It sets the message texts for both languages, which later
// steps show, and then the captions.
void TfmCmpStru::setLanguage()
{
    const QString lg = language();
    auto t = [&](const char *eng, const char *slo) { return langText(lg, eng, slo); };
    sgError->setHorizontalHeaderLabels({t("TYPE", "TIP"), t("NAME", "IME"),
                                        t("SOURCE   -->  ORIGINAL", "NEPRAVILNO   -->  PRAVILNO")});
    nizCrSrc = t("CREATE SOURCE", "KREIRAJ PRIMERJALNO SHEMO");
    nizSrc = t("SOURCE", "PRIMERJALNA SHEMA");
    nizDest = t("DESTINATION", "TRENUTNA SHEMA");
    nizEmpSrc = t("SOURCE IS EMPTY", "PRAZNA PRIMERJALNA SHEMA");
    nizEmpDest = t("DESTINATION IS EMPTY", "PRAZNA TRENUTNA SHEMA");
    nizCr = t("CREATING", "KREIRANJE");
    nizPrep = t("PREPARING SCRIPT", "PRIPRAVA SHEME");
    nizCmp = t("COMPARE STRUCTURE", "PRIMERJAVA SHEM");
    nizNeObstaja = t("DOES NOT EXISTS", "NE OBSTAJA");
    nizNiEnako = t("NOT EQUAL", "NI ENAKO");
    nizNiNapak = t("SHEMAS ARE EQUAL", "NI RAZLIK");
    nizToMuch = t("MORE THAN 500 ERRORS", "VEČ KOT 500 NAPAK");
    setWindowTitle(t("Compare structure", "Primerjanje struktur"));
    // The English captions were already given while building, so only Slovene has more to do.
    if (!isSlovene(lg))
        return;
    mmCmp->actions().first()->setText(QStringLiteral("Datoteka"));
    mmOpenSource->setText(QString::fromUtf8("Prikaži primerjalno shemo"));
    mmOpenDestinationFile->setText(QString::fromUtf8("Prikaži trenutno shemo"));
    mmCreate->setText(QStringLiteral("Kreiraj shemo"));
    mmCompare->setText(QStringLiteral("Primerjaj"));
    mmExit->setText(QStringLiteral("&Izhod"));
    spOpen->setToolTip(QString::fromUtf8("Prikaži primerjalno shemo"));
    spDest->setToolTip(QString::fromUtf8("Prikaži trenutno shemo"));
    spCreate->setToolTip(QStringLiteral("Kreiraj shemo"));
    spCompare->setToolTip(QStringLiteral("Primerjaj shemi"));
    btCreateScript->setToolTip(QStringLiteral("Kreiraj shemo"));
    const std::pair<const char *, const char *> labels[] = {{"laSource", "Prava:"}, {"laOriginal", "Trenutna:"},
                                                            {"laFIle", "Datoteka:"}, {"laFile1", "Datoteka:"},
                                                            {"laUser", "Upor:"},     {"laName", "Ime:"},
                                                            {"laType", "Tip:"}};
    // The captions are local variables of the builders, so they are looked up by object name. A
    // name that finds no label is passed over silently, so a renamed label would simply keep its
    // English text.
    for (const auto &[name, text] : labels)
        if (auto *la = findChild<QLabel *>(QLatin1String(name)))
            la->setText(QString::fromUtf8(text));
    btCompare->setText(QStringLiteral("&Primerjaj"));
    btSaveDiff->setText(QStringLiteral("Shrani razlike"));
    btSaveDiff->setToolTip(QStringLiteral("&Shrani razlike"));
}

// pAuto has to be set before the window is shown, or the run does not start. The isActive test
// keeps a further show event from restarting a countdown in progress.
void TfmCmpStru::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // FormActivate
    if (pAuto && !tiStart->isActive())
        tiStart->start();
}

// The stack may still be hidden, at first or after a save, so it is shown each time.
void TfmCmpStru::showPage(QWidget *page, const QString &title)
{
    pcCmp->show();
    pcCmp->setCurrentWidget(page);
    laKind->setText(title);
}

void TfmCmpStru::spOpenClick() { showPage(tabSource, nizSrc); }
void TfmCmpStru::spDestClick() { showPage(tabDest, nizDest); }
void TfmCmpStru::spCreateClick() { showPage(TabCreateSource, nizCrSrc); }
void TfmCmpStru::spCompareClick() { showPage(TabCompare, nizCmp); }

void TfmCmpStru::message(const QString &text)
{
    ShowMsgBox(text, mtInformation, msgButtons({mbOK}), 0, language());
}

// Fills meTemp with the structure of the chosen user, name pattern and type. Returns false after
// showing an error; meTemp then stays empty and hidden.
bool TfmCmpStru::createScript()
{
    meTemp->clear();
    meTemp->hide();
    laStatus->setText(nizCr);
    // The dump below blocks this thread, so pending events are handled now to get the new status
    // painted first.
    QApplication::processEvents();
    // ALL is passed on as an empty type; any other text goes to dumpStructure as it stands in the
    // box, which can also be typed into.
    const QString type = cbType->currentText().trimmed() == QLatin1String("ALL") ? QString() : cbType->currentText();
    QStringList lines;
    try {
        // Thrown inside the try so that a missing session takes the same way as a database error:
        // message, failure_ and false.
        if (!fmMain || !fmMain->osOracle)
            throw std::runtime_error("no session");
        lines = admin::dumpStructure(*fmMain->osOracle, edUser->text().toUpper(), edName->text(), type, [this] {
            laStatus->setText(nizPrep);
            QApplication::processEvents();
        });
    } catch (const std::exception &e) {
        laStatus->clear();
        failure_ = db::errorText(e);
        ShowMsgBox(failure_, mtError, msgButtons({mbOK}), 0, language());
        return false;
    }
    meTemp->setPlainText(lines.join(QLatin1Char('\n')));
    spSave->setEnabled(true);
    laStatus->clear();
    meTemp->show();
    return true;
}

void TfmCmpStru::btCreateScriptClick() { createScript(); }

// Writes meTemp to a file. False means cancelled or failed; only a failure shows a message and
// sets failure_.
bool TfmCmpStru::saveScript()
{
    QString file;
    if (pAuto) {
        // The unattended run saves under the name in edfDest, the field loadFile(false) reads
        // afterwards. So the structure just created becomes the destination side of the
        // comparison.
        file = unattendedFile(edfDest->text());
    } else {
        file = chooseFile(this, true, QStringLiteral("SFG (*.sfg)"), QStringLiteral("sfg"));
        if (file.isEmpty())
            return false;
        rememberFolder(file);
    }
    try {
        // The editor returns its lines separated by plain "\n", whatever was put in, so this split
        // is enough.
        admin::writeTextLines(file, meTemp->toPlainText().split(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        failure_ = db::errorText(e);
        ShowMsgBox(failure_, mtError, msgButtons({mbOK}), 0, language());
        return false;
    }
    pcCmp->hide();
    laKind->clear();
    spSave->setEnabled(false);
    return true;
}

void TfmCmpStru::spSaveClick() { saveScript(); }

// Loads one side: true for the source, false for the destination. The unattended run takes the
// path from the field on the compare page; otherwise the user chooses, and cancelling leaves the
// side as it was.
bool TfmCmpStru::loadFile(bool source)
{
    QLineEdit *named = source ? edfSource : edfDest;
    QString file;
    if (pAuto) {
        file = resolvePath(named->text());
    } else {
        file = chooseFile(this, false, QStringLiteral("SFG (*.sfg)"), QStringLiteral("sfg"));
        if (file.isEmpty())
            return false;
        rememberFolder(file);
        // The fields show the bare file name only. In a run by hand they are labels for the user
        // and are not read back as a path.
        const QString bare = QFileInfo(file).fileName();
        named->setText(bare);
        (source ? edFileSource : edFileDest)->setText(bare);
    }
    QString text;
    try {
        text = admin::readStructureFile(file);
    } catch (const std::exception &e) {
        failure_ = db::errorText(e);
        ShowMsgBox(failure_, mtError, msgButtons({mbOK}), 0, language());
        return false;
    }
    (source ? sourceText_ : destText_) = text;
    QPlainTextEdit *editor = source ? meSource : meDest;
    editor->setPlainText(displayed(text));
    // Marks the text as not edited, so textOf returns the text as read, with its own line ends,
    // until the user changes something.
    editor->document()->setModified(false);
    return true;
}

void TfmCmpStru::btSourceSearchClick() { loadFile(true); }
void TfmCmpStru::btDestSearchClick() { loadFile(false); }

QString TfmCmpStru::textOf(bool source) const
{
    // A text edited in the window is compared as it now stands.
    const QPlainTextEdit *editor = source ? meSource : meDest;
    if (editor->document()->isModified())
        return editor->toPlainText();
    return source ? sourceText_ : destText_;
}

// Compares both sides and rebuilds grid and bError. The outcome is in pNapake and stNapak; the
// return value is true on both paths, so it does not tell whether differences were found.
bool TfmCmpStru::compare()
{
    // The previous result is cleared before anything can return early, so that old differences
    // cannot be shown or saved for new texts.
    stNapak = 0;
    pNapake = false;
    bError.clear();
    btSaveDiff->setEnabled(false);
    sgError->clearContents();
    sgError->setRowCount(1);
    meError->clear();
    QApplication::processEvents();
    const QString source = textOf(true), dest = textOf(false);
    // Up to two characters count as empty, so a text of just one CR LF does too. The destination
    // is tested first: with both sides empty only its message appears.
    if (dest.size() <= 2 || source.size() <= 2) {
        message(dest.size() <= 2 ? nizEmpDest : nizEmpSrc);
        return true;
    }
    // The two words passed in are the texts for a missing and for a differing object, in the
    // language of the window.
    auto out = admin::compareStructures(source, dest, {nizNeObstaja, nizNiEnako});
    bError = std::move(out.differences);
    stNapak = int(bError.size());
    // Not an end: the differences collected so far are still listed and can be saved.
    if (out.tooMany)
        message(nizToMuch);
    pNapake = stNapak > 0;
    if (pNapake) {
        // Row i must stay the row of bError[i], because the detail box finds its text by the row
        // number. Sorting the grid would break that.
        sgError->setRowCount(stNapak);
        for (int i = 0; i < stNapak; ++i) {
            const auto &d = bError[size_t(i)];
            sgError->setItem(i, 0, new QTableWidgetItem(d.type));
            sgError->setItem(i, 1, new QTableWidgetItem(d.name));
            sgError->setItem(i, 2, new QTableWidgetItem(admin::firstLineOf(d.text)));
        }
        sgError->setCurrentCell(0, 0);
        btSaveDiff->setEnabled(true);
    } else if (!pAuto) {
        // Equal structures are reported only to a user at the window; an unattended run goes on
        // without this box.
        message(nizNiNapak);
    }
    return true;
}

void TfmCmpStru::btCompareClick() { compare(); }

// Writes bError to a file. As in saveScript, false means cancelled or failed, and only a failure
// sets failure_.
bool TfmCmpStru::saveDifferences()
{
    QString file;
    if (pAuto) {
        // pShraniDir is used as the full path of the file, not as a folder; its folder is made if
        // needed.
        file = unattendedFile(pShraniDir);
    } else {
        // Cancelled: the differences stay in the window.
        file = chooseFile(this, true, QStringLiteral("DFR (*.dfr)"), QStringLiteral("dfr"));
        if (file.isEmpty())
            return false;
    }
    try {
        // The input lines of the main window go along to the file; without a main window an empty
        // list takes their place.
        admin::writeTextLines(file, admin::differenceFileLines(fmMain ? fmMain->meVhod : QStringList(), bError));
    } catch (const std::exception &e) {
        failure_ = db::errorText(e);
        ShowMsgBox(failure_, mtError, msgButtons({mbOK}), 0, language());
        return false;
    }
    pcCmp->hide();
    laKind->clear();
    spSave->setEnabled(false);
    btSaveDiff->setEnabled(false);
    return true;
}

void TfmCmpStru::btSaveDiffClick() { saveDifferences(); }

// The whole unattended run: create and save the current structure, load both files, compare, save
// the differences. Each step starts only if the one before returned true.
void TfmCmpStru::tiStartTimer()
{
    // Makes the timer fire once. The steps below handle events while they work, so a timer still
    // running could start a second run inside the first.
    tiStart->stop();
    // The run always dumps the tables of TLVR, whatever user the constructor put in the field.
    edUser->setText(QStringLiteral("TLVR"));
    edName->setText(QStringLiteral("%"));
    cbType->setCurrentText(QStringLiteral("TABLE"));
    spCreateClick();
    bool ok = createScript() && saveScript();
    if (ok) {
        spCompareClick();
        // Without differences saveDifferences is skipped and the run still counts as successful,
        // but no difference file is written.
        ok = loadFile(true) && loadFile(false) && compare() && (!pNapake || saveDifferences());
    }
    if (ok) {
        // Closing also deletes the form, so nothing more is done with it after this.
        close();
        return;
    }
    // A failed step keeps the window open with its message; a supervised run
    // cannot wait for that and ends with the reason.
    if (supervisedRun())
        endSupervisedRun(kExitStepFailed, QStringLiteral("COMPARE: ") + failure_);
}

} // namespace vesk
