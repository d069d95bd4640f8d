/*
 * Shows a monthly server log in a window: a list of entries, the description of the current one
 * below it, and a button that saves it all as text. A refresh copies the input fields into a
 * request, collects the pieces into a new text, and swaps that text in when the reading has ended
 * without an error. The list model holds only a pointer to the window's text, so each swap must be
 * followed by a model reset. The reading runs in the window's own thread and takes events between
 * pieces; flags shared with the close handler keep a second reading from starting and let a close
 * stop the running one.
 */
#include "admin/logs/veskLog.h"

#include "admin/logs/serverFiles.h"
#include "common/IDialogs.h"
#include "common/qtext.h"
#include "common/supervised.h"
#include "db/oracle.h"
#include "shell/defaultButton.h"
#include "shell/fmMain.h"
#include "shell/toolWidgets.h"
#include "shell/slotGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace vesk {

namespace {

// The most rows the model adds at a time, so a long log does not make the view lay out all its
// rows at once.
constexpr int kFetchRows = 1000;

QString lang() { return fmMain ? fmMain->currLanguage : QString(); }

// Returns an empty string when the user cancels. A name without a suffix gets one, so "march"
// becomes "march.txt", while "march.old" stays as typed.
QString defaultSaveFile(QWidget *parent)
{
    QString file = QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("*.txt"));
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    return file;
}

} // namespace

// --- TLogListModel ---

void TLogListModel::setText(const logs::LogText *text, const QString &month, const QString &year)
{
    // A full reset is needed even when the pointer is the same as before: the window keeps one
    // text object and changes its content, and the view has to drop its old rows and selection.
    beginResetModel();
    text_ = text;
    month_ = month;
    year_ = year;
    // With 2500 entries the first 1000 rows are shown and fetchMore adds the rest; with no text
    // the count is 0 and rowCount falls back to the empty row.
    shown_ = text ? qMin(text->count(), kFetchRows) : 0;
    endResetModel();
}

void TLogListModel::setHeaders(const QStringList &headers)
{
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TLogListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The empty row has no entry behind it. It is row 0 while the text counts 0 entries, so the
    // range check in data returns nothing for it.
    return shown_ > 0 ? shown_ : 1;
}

int TLogListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TLogListModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the text itself and not against shown_, which keeps the empty row
    // and a row past the end from reaching entry().
    if (role != Qt::DisplayRole || !index.isValid() || !text_ || index.row() >= text_->count())
        return {};
    const logs::LogRowCells c = logs::rowCells(text_->entry(index.row()), month_, year_);
    return index.column() == 0 ? c.date : index.column() == 1 ? c.user : c.action;
}

QVariant TLogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty string for a section without a header, so the view may ask before
    // setHeaders was called.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headers_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TLogListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && text_ && shown_ < text_->count();
}

void TLogListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The last step may be shorter: 2500 entries grow from 1000 to 2000 and then by 500. The range
    // given to beginInsertRows is inclusive, hence rows 1000 to 1999 for the first step, and
    // shown_ may change only between the begin and end calls.
    const int more = qMin(kFetchRows, text_->count() - shown_);
    beginInsertRows(QModelIndex(), shown_, shown_ + more - 1);
    shown_ += more;
    endInsertRows();
}

// --- TfmVeskLog ---

TfmVeskLog::TfmVeskLog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmVeskLog"));
    // The window deletes itself when a close is accepted, so it must be created with new, and a
    // caller must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    FormCreate();
}

namespace {

// Sets the least width from a sample text in the current font. The samples for year and month are
// one character longer than the field accepts, which leaves some room at the end.
void fitText(QLineEdit *e, const QString &sample)
{
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    const QMargins m = e->textMargins();
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + 2 * frame + m.left() + m.right() + 8);
}

} // namespace

void TfmVeskLog::buildUi()
{
    resize(760, 560);
    auto *root = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // A maxLength of 0 leaves the length of the field unlimited.
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    laKind = label("laKind");
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setEditable(true);
    cbKind->setMinimumWidth(120);
    laYear = label("laYear");
    edYear = edit("edYear", 4);
    laMonth = label("laMonth");
    edMonth = edit("edMonth", 2);
    laFilter = label("laFilter");
    edFilter = edit("edFilter", 0);
    typeInCapitals(edFilter);
    laTraja = label("laTraja");
    edTraja = edit("edTraja", 0);
    edTraja->setText(QStringLiteral("0"));
    // Wide enough for what they hold, whatever the font.
    fitText(edYear, QStringLiteral("20260"));
    fitText(edMonth, QStringLiteral("120"));
    fitText(edTraja, QStringLiteral("99990"));
    fitText(edFilter, QStringLiteral("WWWWWWWWWWWWW"));
    btRefresh = new QPushButton(this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    setDefaultButton(this, btRefresh);
    btSave = new QPushButton(this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));
    // The widgets take the columns in the order of the list, so edFilter lands in column 7, the
    // one that is stretched below. A widget put in before it shifts that number.
    int col = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{laKind, cbKind, laYear, edYear, laMonth, edMonth, laFilter, edFilter,
                                                       laTraja, edTraja})
        top->addWidget(w, 0, col++);
    top->setColumnStretch(7, 1);
    top->addWidget(btRefresh, 0, col++);
    top->addWidget(btSave, 0, col++);
    top->addWidget(btExit, 0, col++);
    root->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    sgPrikaz = new QTableView(split);
    sgPrikaz->setObjectName(QStringLiteral("sgPrikaz"));
    prikazModel = new TLogListModel(this);
    // The model must be set before the selection is connected at the end of this method: setModel
    // gives the view a new selection model, and a connection made to an earlier one would no
    // longer follow the list.
    sgPrikaz->setModel(prikazModel);
    sgPrikaz->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPrikaz->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPrikaz->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPrikaz->verticalHeader()->hide();
    sgPrikaz->verticalHeader()->setDefaultSectionSize(sgPrikaz->fontMetrics().height() + 6);
    sgPrikaz->horizontalHeader()->setStretchLastSection(true);
    sgPrikaz->setColumnWidth(0, 180);
    sgPrikaz->setColumnWidth(1, 140);
    meOpis = new QPlainTextEdit(split);
    meOpis->setObjectName(QStringLiteral("meOpis"));
    meOpis->setReadOnly(true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    pbRead = new QProgressBar(this);
    pbRead->setObjectName(QStringLiteral("pbRead"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage; the amount read is
    // shown as text beside it.
    pbRead->setRange(0, 0);
    pbRead->setMaximumHeight(14);
    laRead = label("laRead");
    bottom->addWidget(pbRead, 1);
    bottom->addWidget(laRead);
    root->addLayout(bottom);
    pbRead->hide();
    laRead->hide();

    connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmVeskLog::btRefreshClick));
    connect(btSave, &QPushButton::clicked, this, safeSlot(this, &TfmVeskLog::btSaveClick));
    connect(btExit, &QPushButton::clicked, this, safeSlot(this, &TfmVeskLog::btExitClick));
    connect(edTraja, &QLineEdit::editingFinished, this, safeSlot(this, &TfmVeskLog::edTrajaExit));
    connect(sgPrikaz->selectionModel(), &QItemSelectionModel::currentRowChanged, this, safeSlot(this, &TfmVeskLog::sgPrikazClick));
}

void TfmVeskLog::setLanguage()
{
    const QString l = lang();
    setWindowTitle(langText(l, "Show TALVORE Log File", "Prikaži VESKLOG datoteko"));
    prikazModel->setHeaders({langText(l, "Date", "Datum"), langText(l, "User", "Uporabnik"), langText(l, "Action", "Akcija")});
    laKind->setText(langText(l, "Kind:", "Tip:"));
    laYear->setText(langText(l, "Year:", "Leto:"));
    laMonth->setText(langText(l, "Month:", "Mesec:"));
    laFilter->setText(QStringLiteral("Filter:"));
    laTraja->setText(QStringLiteral("Trajanje:"));
    btRefresh->setText(langText(l, "Refresh", "Osveži"));
    btSave->setText(langText(l, "&Save", "Shrani"));
    btExit->setText(isSlovene(l) && fmMain ? fmMain->nizExit : QStringLiteral("Exit"));
    nizDecrease = langText(l, "Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : UTL_FILE_DIR=xxxxx ",
                           "Preveri obstoj datoteke ! (PR107PAR-LogDirPath  ali v INITxxx.ORA : UTL_FILE_DIR=xxxxx ");
}

void TfmVeskLog::FormCreate()
{
    // The title has to be set before the log path is appended to it below. Another call of
    // setLanguage would replace the title and lose the path.
    setLanguage();
    const QDate today = QDate::currentDate();
    // The month is padded to two digits, so March becomes "03".
    edMonth->setText(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    edYear->setText(QString::number(today.year()));
    // A caller that wants the reading to start by itself sets autoStart after the constructor and
    // before the window is shown.
    autoStart = false;
    // Blank parts of the comma list are dropped: "A, ,B" gives the two kinds A and B.
    if (fmMain)
        for (const QString &kind : fmMain->currShowLogType.split(QLatin1Char(',')))
            if (!kind.trimmed().isEmpty())
                cbKind->addItem(kind.trimmed());
    // This comes after the items because the first item added to an empty box becomes its current
    // text.
    cbKind->setEditText(QStringLiteral("LONG"));
    prikazModel->setText(&aOpisi, edMonth->text(), edYear->text());
    if (!fmMain || !fmMain->osOracle)
        return;
    // Only the title depends on this query. If it fails, the error is shown and the window stays
    // usable.
    try {
        setWindowTitle(windowTitle() + QStringLiteral("     pot: ") + logs::logDirPath(*fmMain->osOracle).toUpper());
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, lang());
    }
}

void TfmVeskLog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The start is put off to the event loop, so that the window can appear before the reading
    // occupies the thread.
    if (autoStart)
        QTimer::singleShot(0, this, &TfmVeskLog::FormActivate);
}

void TfmVeskLog::FormActivate()
{
    if (!autoStart)
        return;
    // Cleared before the reading, which takes events: a second show or a second queued call then
    // finds nothing to start.
    autoStart = false;
    btRefreshClick();
    sgPrikaz->setFocus();
    // The window stays open for the user; a supervised run has none, so it
    // notes what was read and goes on.
    if (supervisedRun()) {
        superviseLog(QStringLiteral("SHOWLOG %1 %2.%3: %4 entries")
                         .arg(cbKind->currentText(), edMonth->text(), edYear->text()).arg(aOpisi.count()));
        close();
    }
}

// Anything that is not a whole number in the range of int, such as "12a" or an empty field,
// becomes "0". The refresh calls this as well, so its own conversion of the field cannot fail.
void TfmVeskLog::edTrajaExit()
{
    bool ok = false;
    edTraja->text().trimmed().toInt(&ok);
    if (!ok)
        edTraja->setText(QStringLiteral("0"));
}

void TfmVeskLog::showReading(qint64 bytes)
{
    laRead->setText(QStringLiteral("%1 KB").arg(bytes / 1024));
}

void TfmVeskLog::btRefreshClick()
{
    // Events are taken during the reading, so this slot can be entered again while it is still on
    // the stack; reading_ turns the second call away.
    if (reading_ || !fmMain || !fmMain->osOracle)
        return;
    edTrajaExit();
    // The fields are copied once. The user can still edit them during the reading, and the list is
    // later labelled with the month and year that were asked for.
    const logs::ServerLogRequest request{edYear->text(), edMonth->text(), cbKind->currentText(), edFilter->text(),
                                         edTraja->text().trimmed().toInt()};
    // A large file: the list of the last reading stays until the new one is complete.
    auto fresh = std::make_unique<logs::LogText>();
    reading_ = true;
    stop_ = false;
    btRefresh->setEnabled(false);
    btSave->setEnabled(false);
    pbRead->show();
    laRead->show();
    showReading(0);
    // Kept in an optional so that the cursor can be restored before a message box opens, not only
    // at the end of the method.
    std::optional<WaitCursor> wait(std::in_place, Qt::BusyCursor);
    QElapsedTimer shown;  // events are taken after the first piece, then every 50 ms
    logs::ReadOutcome outcome = logs::ReadOutcome::Stopped;
    QString error;
    // The error is kept as text instead of leaving the method, because the flags, buttons and
    // progress bar have to be restored first on every path.
    try {
        outcome = logs::readServerLog(*fmMain->osOracle, request, [&](const QString &piece) {
            fresh->append(piece);
            if (!shown.isValid() || shown.elapsed() > 50) {
                showReading(fresh->bytes());
                QApplication::processEvents();
                // Restarted after the events were handled, so the 50 ms do not include the time
                // spent on them.
                shown.start();
            }
            // False asks the reader to stop; closeEvent sets the flag while processEvents runs
            // above.
            return !stop_;
        });
    } catch (const std::exception &e) {
        error = db::errorText(e);
    }
    wait.reset();
    reading_ = false;
    btRefresh->setEnabled(true);
    btSave->setEnabled(true);
    pbRead->hide();
    laRead->hide();
    // Checked before any message, since the window is already hidden. reading_ must be false by
    // now, or closeEvent would refuse this close as it did the first.
    if (closeAfterRead_) {
        close();
        return;
    }
    if (!error.isEmpty()) {
        ShowMsgBox(error, mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    if (outcome == logs::ReadOutcome::NotReadable) {
        ShowMsgBox(nizDecrease, mtInformation, msgButtons({mbOK}), 0, lang());
        return;
    }
    fresh->finish();
    // The object aOpisi stays at its address and only its content is replaced, so the model's
    // pointer remains valid until setText resets the rows.
    aOpisi = std::move(*fresh);
    lnOpisi = aOpisi.count() + 1;
    prikazModel->setText(&aOpisi, request.month, request.year);
    sgPrikaz->setCurrentIndex(prikazModel->index(0, 0));
    sgPrikazClick();
}

void TfmVeskLog::sgPrikazClick()
{
    // The row is -1 without a current entry and 0 on the empty row of a text without entries; both
    // clear the description.
    const int row = sgPrikaz->currentIndex().row();
    meOpis->setPlainText(row >= 0 && row < aOpisi.count() ? aOpisi.descriptionLines(row).join(QLatin1Char('\n')) : QString());
}

void TfmVeskLog::btSaveClick()
{
    const QString file = chooseSaveFile ? chooseSaveFile(this) : defaultSaveFile(this);
    if (file.isEmpty())
        return;
    QFile f(file);
    // Opened without text mode, because each line gets its own "\r\n" below and a translation of
    // line ends would double the carriage return.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + file, mtError, msgButtons({mbOK}), 0, lang());
        return;
    }
    QByteArray buffer;
    bool ok = true;
    const logs::LogRowCells header{prikazModel->headerData(0, Qt::Horizontal).toString(),
                                   prikazModel->headerData(1, Qt::Horizontal).toString(),
                                   prikazModel->headerData(2, Qt::Horizontal).toString()};
    // Month and year come from the model, which has those of the text shown; the input fields may
    // have been changed since the reading.
    logs::forEachSaveLine(aOpisi, prikazModel->month(), prikazModel->year(), header, [&](const QString &line) {
        buffer += toAnsi(line) + "\r\n";
        // Lines are gathered and written when more than 1048576 bytes have piled up, which avoids
        // a write for each line; the rest follows after the loop.
        if (buffer.size() > (1 << 20)) {
            // The write stands before "&& ok" so that it is carried out even after an earlier
            // failure, while ok stays false once it was false.
            ok = f.write(buffer) == buffer.size() && ok;
            buffer.clear();
        }
    });
    ok = f.write(buffer) == buffer.size() && ok;
    f.close();
    // Checked after the close, which writes out what QFile still holds and can itself fail, for
    // example on a full disk.
    if (!ok || f.error() != QFileDevice::NoError)
        ShowMsgBox(f.errorString() + QStringLiteral(": ") + file, mtError, msgButtons({mbOK}), 0, lang());
}

void TfmVeskLog::btExitClick() { close(); }

void TfmVeskLog::closeEvent(QCloseEvent *e)
{
    if (reading_) {
        // The reading runs below this call: it stops, then closes the window.
        stop_ = true;
        closeAfterRead_ = true;
        hide();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace vesk
