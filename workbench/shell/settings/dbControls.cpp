/*
 * Ties widgets to the current row of a dataset, in both directions. Dataset events reach the
 * listener, which calls refresh to show the fields in the linked controls and then emits
 * rowChanged for the navigator. User input goes through write, which brings the row into edit
 * state before it sets the field. m_writing marks changes made by the code itself and m_typing the
 * control in use, so the two directions do not feed each other. Dataset errors are caught in
 * guarded and handed to onError.
 */
#include "shell/settings/dbControls.h"

#include "db/qt/DataSetModel.h"
#include "shell/slotGuard.h"

#include <QComboBox>
#include <QTableView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

namespace vesk {

TDataSource::TDataSource(db::TOracleDataSet *dataSet, bool autoEdit, QObject *parent)
    : QObject(parent), m_ds(dataSet), m_autoEdit(autoEdit)
{
    m_listener = m_ds->AddListener([this](const db::TDataSetEvent &e) {
        if (e.kind == db::TDataSetEvent::Destroyed) {
            // The dataset may go first; the other methods test m_ds for null, and the destructor
            // then has no listener to remove.
            m_ds = nullptr;
            return;
        }
        // A Changed event that arrives while write stores a field is skipped, so the controls are
        // not reloaded under the user's typing. The other three kinds refresh even then.
        if (e.kind == db::TDataSetEvent::Reset || e.kind == db::TDataSetEvent::StateChanged ||
            e.kind == db::TDataSetEvent::Removed || (e.kind == db::TDataSetEvent::Changed && !m_writing)) {
            refresh();
            emit rowChanged();
        }
    });
}

TDataSource::~TDataSource()
{
    if (m_ds)
        m_ds->RemoveListener(m_listener);
}

bool TDataSource::guarded(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        // Without onError the message is dropped; the caller still gets false.
        if (onError)
            onError(db::errorText(e));
        return false;
    }
}

bool TDataSource::checkBeforePost()
{
    if (!BeforePost || !m_ds || (m_ds->State() != db::TOracleDataSet::dsEdit && m_ds->State() != db::TOracleDataSet::dsInsert))
        return true;
    return guarded(BeforePost);
}

bool TDataSource::post()
{
    // A refusal by BeforePost keeps Post from being called. With the dataset gone nothing is
    // posted and the result is true.
    return checkBeforePost() && guarded([this] {
        if (m_ds)
            m_ds->Post();
    });
}

bool TDataSource::ensureEditing()
{
    if (!m_ds || !m_ds->Active() || m_ds->RecNo() < 0)
        return false;
    if (m_ds->State() == db::TOracleDataSet::dsEdit || m_ds->State() == db::TOracleDataSet::dsInsert)
        return true;
    return m_autoEdit && guarded([this] { m_ds->Edit(); });
}

void TDataSource::write(QWidget *control, const QString &field, const QString &text)
{
    // The control keeps what the user typed while the row goes into edit state.
    m_typing = control;
    const bool editing = ensureEditing();
    m_typing = nullptr;
    if (!editing) {
        refresh();  // the row may not be changed now: the control shows the field again
        return;
    }
    // guarded catches what SetField throws, so the flag is cleared below even when the value is
    // refused. Left set, it would make the memos ignore typing.
    m_writing = true;
    guarded([&] { m_ds->SetField(field, text); });
    m_writing = false;
}

void TDataSource::addEdit(QLineEdit *edit, const QString &field)
{
    // Links hold plain pointers and are not removed here, so a control must not be deleted while
    // this source can still refresh.
    m_links.append({edit, field});
    // A date or number is written whole, when the user leaves the edit.
    auto whole = [this, field] {
        // The type is read at each event, not once, because the dataset may be opened after the
        // edit was linked.
        const int i = m_ds && m_ds->Active() ? m_ds->FieldIndex(field) : -1;
        return i >= 0 && m_ds->FieldType(i) != db::otString;
    };
    // The edit's own text: another handler (capitals) may have changed what was typed.
    connect(edit, &QLineEdit::textEdited, this, safeSlot([this, edit, field, whole] {
        if (!whole())
            write(edit, field, edit->text());
        else if (!ensureEditing())
            refresh();
        else
            edit->setModified(true);
    }));
    connect(edit, &QLineEdit::editingFinished, this, safeSlot([this, edit, field, whole] {
        if (whole() && edit->isModified()) {
            // Cleared before the write, because Return and the later loss of focus both raise
            // editingFinished; the second one then writes nothing.
            edit->setModified(false);
            write(edit, field, edit->text());
        }
    }));
    show(m_links.last());
}

void TDataSource::addMemo(QPlainTextEdit *memo, const QString &field)
{
    m_links.append({memo, field});
    // Unlike textEdited of a line edit, textChanged also fires when the program sets the text,
    // hence the m_writing test.
    connect(memo, &QPlainTextEdit::textChanged, this, safeSlot([this, memo, field] {
        if (m_writing)
            return;  // a change made by refresh, not by the user
        write(memo, field, memo->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    }));
    show(m_links.last());
}

void TDataSource::addCodeCombo(QComboBox *combo, const QString &field)
{
    m_links.append({combo, field});
    connect(combo, &QComboBox::activated, this, safeSlot([this, combo, field](int index) {
        write(combo, field, combo->itemText(index).section(QLatin1Char(' '), 0, 0));
    }));
    show(m_links.last());
}

void TDataSource::show(const Link &l)
{
    const bool row = m_ds && m_ds->Active() && m_ds->RecNo() >= 0;
    const QString value = row ? m_ds->FieldAsString(l.field) : QString();
    const bool writable = row && m_ds->CanModify();
    // show can run inside write, so the old value is put back at the end instead of false.
    const bool was = m_writing;
    m_writing = true;
    const bool keepText = l.control == m_typing;
    if (auto *e = qobject_cast<QLineEdit *>(l.control)) {
        // Setting the same text again would still move the cursor to the end and clear the undo
        // history.
        if (e->text() != value && !keepText)
            e->setText(value);
        e->setReadOnly(!writable || e->property("alwaysReadOnly").toBool());
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(l.control)) {
        QString shown = value;
        // Converted before the comparison; with CR LF left in, a text of several lines would look
        // changed at each refresh.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (m->toPlainText() != shown && !keepText)
            m->setPlainText(shown);
        m->setReadOnly(!writable);
    } else if (auto *c = qobject_cast<QComboBox *>(l.control)) {
        // An empty value or a code without an item leaves the combo with no selection; if two
        // items share a code, the last one is shown.
        int found = -1;
        for (int i = 0; i < c->count(); ++i)
            if (!value.isEmpty() && c->itemText(i).section(QLatin1Char(' '), 0, 0) == value)
                found = i;
        c->setCurrentIndex(found);
        c->setEnabled(writable);
    }
    m_writing = was;
}

void TDataSource::refresh()
{
    for (const Link &l : m_links)
        show(l);
    const int row = m_ds && m_ds->Active() ? m_ds->RecNo() : -1;
    // Moving the grid raises currentRowChanged, but the handler in addGrid finds the row equal to
    // RecNo and returns, which ends the loop. The column is kept, or 0 is taken when no cell is
    // current.
    for (QTableView *g : m_grids)
        if (row >= 0 && g->model() && g->currentIndex().row() != row)
            g->setCurrentIndex(g->model()->index(row, std::max(0, g->currentIndex().column())));
}

void TDataSource::addGrid(QTableView *grid, db::DataSetModel *model)
{
    m_grids << grid;
    // Must come before selectionModel() below, because setModel gives the view a new selection
    // model.
    grid->setModel(model);
    connect(model, &db::DataSetModel::errorOccurred, this, safeSlot([this](const QString &m) {
        if (onError)
            onError(m);
    }));
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            safeSlot([this, grid, model](const QModelIndex &current) {
                if (!m_ds || !current.isValid() || current.row() == m_ds->RecNo())
                    return;
                if (!checkBeforePost() || !model->setCurrentRow(current.row()))
                    refresh();  // back to the row the dataset stayed on
            }));
}

// --- navigator ---

namespace {
struct ButtonDef {
    const char *name, *hint;
    QStyle::StandardPixmap icon;
};
// The order must follow the enum Button: the constructor turns the index into a Button, and
// updateButtons uses the enum as index.
const ButtonDef kButtons[] = {
    {"nbFirst", "First record", QStyle::SP_MediaSkipBackward},
    {"nbPrior", "Prior record", QStyle::SP_MediaSeekBackward},
    {"nbNext", "Next record", QStyle::SP_MediaSeekForward},
    {"nbLast", "Last record", QStyle::SP_MediaSkipForward},
    {"nbInsert", "Insert record", QStyle::SP_FileDialogNewFolder},
    {"nbDelete", "Delete record", QStyle::SP_TrashIcon},
    {"nbEdit", "Edit record", QStyle::SP_FileDialogContentsView},
    {"nbPost", "Post edit", QStyle::SP_DialogApplyButton},
    {"nbCancel", "Cancel edit", QStyle::SP_DialogCancelButton},
    {"nbRefresh", "Refresh data", QStyle::SP_BrowserReload},
};
} // namespace

TDBNavigator::TDBNavigator(TDataSource *source, const QList<Button> &visible, QWidget *parent)
    : QWidget(parent), m_source(source)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    for (int i = 0; i < int(std::size(kButtons)); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(kButtons[i].name));
        b->setToolTip(QLatin1String(kButtons[i].hint));
        b->setIcon(style()->standardIcon(kButtons[i].icon));
        // Buttons that are not wanted are hidden, not left out, so m_buttons keeps one entry for
        // each enum value.
        b->setVisible(visible.contains(Button(i)));
        h->addWidget(b);
        m_buttons << b;
        connect(b, &QToolButton::clicked, this, safeSlot([this, i] { click(Button(i)); }));
    }
    h->addStretch();
    connect(source, &TDataSource::rowChanged, this, safeSlot(this, &TDBNavigator::updateButtons));
    updateButtons();
}

void TDBNavigator::click(Button b)
{
    if (BeforeAction && !BeforeAction(b))
        return;
    // Every action but Cancel and Delete posts a pending edit first.
    if (b != nbCancel && b != nbDelete && !m_source->checkBeforePost()) {
        updateButtons();
        return;
    }
    db::TOracleDataSet *ds = m_source->dataSet();
    if (ds && ds->Active()) {
        m_source->guarded([ds, b] {
            switch (b) {
            case nbFirst: ds->First(); break;
            case nbPrior: ds->Prior(); break;
            case nbNext: ds->Next(); break;
            case nbLast: ds->Last(); break;
            case nbInsert: ds->Insert(); break;
            // Delete and Edit need a current row; Insert does not, so it also works on an empty
            // dataset.
            case nbDelete: if (ds->RecNo() >= 0) ds->Delete(); break;
            case nbEdit: if (ds->RecNo() >= 0) ds->Edit(); break;
            case nbPost: ds->Post(); break;
            case nbCancel: ds->Cancel(); break;
            case nbRefresh: ds->Close(); ds->Open(); break;
            }
        });
    }
    updateButtons();
    if (OnClick)
        OnClick(b);
}

void TDBNavigator::updateButtons()
{
    db::TOracleDataSet *ds = m_source->dataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == db::TOracleDataSet::dsEdit || ds->State() == db::TOracleDataSet::dsInsert);
    const bool rows = active && ds->RecNo() >= 0;
    const bool modify = active && ds->CanModify();
    // The four moves depend on there being a row, not on its position, so they stay enabled on the
    // first and last record.
    m_buttons[nbFirst]->setEnabled(rows);
    m_buttons[nbPrior]->setEnabled(rows);
    m_buttons[nbNext]->setEnabled(rows);
    m_buttons[nbLast]->setEnabled(rows);
    m_buttons[nbInsert]->setEnabled(modify);
    m_buttons[nbDelete]->setEnabled(modify && rows);
    m_buttons[nbEdit]->setEnabled(modify && rows && !editing);
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(active);
}

} // namespace vesk
