/*
 * Builds a form over one database row whose columns are chosen at run time: each add call creates
 * a widget and appends a column and widget pair to m_fields, and load and post both walk that
 * list. load also keeps the row's ROWID, which post uses to address the same row, so a post with
 * no ROWID held writes nothing. The buttons run these steps through attempt, which shows an Oracle
 * error in a message box, and clicked is emitted only when the step did not throw.
 */
#include "admin/jobs/vmonParam.h"

#include "common/IDialogs.h"
#include "db/oracle.h"
#include "shell/fmMain.h"
#include "shell/slotGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

VmonParamEditor::VmonParamEditor(db::TOracleSession *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("paParam"));
    auto *v = new QVBoxLayout(this);
    m_form = new QFormLayout;
    v->addLayout(m_form);
    auto *nav = new QHBoxLayout;
    auto make = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        nav->addWidget(b);
        return b;
    };
    btPost = make("btPost", QStringLiteral("Post"));
    btCancel = make("btCancel", QStringLiteral("Cancel"));
    btRefresh = make("btRefreshParam", QStringLiteral("Refresh"));
    nav->addStretch();
    v->addLayout(nav);
    v->addStretch();
    // A refused post keeps what the user typed; the console then reads the
    // rest of its state again only after a post or a load that worked.
    connect(btPost, &QPushButton::clicked, this, safeSlot([this] {
        // An unset check means no check. It is looked up at click time, so it may be assigned at
        // any point after construction.
        if (const QString refused = check ? check() : QString(); !refused.isEmpty()) {
            ShowMsgBox(refused, mtError, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
            return;
        }
        if (attempt([this] { post(); }))
            emit clicked();
    }));
    // Cancel and Refresh do the same thing: they read the row again, which overwrites whatever was
    // typed.
    for (QPushButton *b : {btCancel, btRefresh})
        connect(b, &QPushButton::clicked, this, safeSlot([this] {
            if (attempt([this] { load(); }))
                emit clicked();
        }));
}

bool VmonParamEditor::attempt(const std::function<void()> &step)
{
    // Only EOracleError is handled here; any other exception leaves attempt and reaches the slot
    // wrapper.
    try {
        step();
        return true;
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, fmMain ? fmMain->currLanguage : QString());
    }
    return false;
}

QWidget *VmonParamEditor::addEdit(const QString &column, const QString &caption)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("db") + column);
    m_form->addRow(caption, e);
    // The column text serves as lookup key, SQL column name and bind variable name, so it must be
    // a valid Oracle identifier.
    m_fields.append({column, e});
    return e;
}

QWidget *VmonParamEditor::addCombo(const QString &column, const QString &caption, const QStringList &items)
{
    auto *c = new QComboBox(this);
    c->setObjectName(QStringLiteral("db") + column);
    // Editable, so that setCurrentText can show a stored value that is not among the items; a
    // fixed list would ignore it.
    c->setEditable(true);
    c->addItems(items);
    m_form->addRow(caption, c);
    m_fields.append({column, c});
    return c;
}

QWidget *VmonParamEditor::addMemo(const QString &column, const QString &caption)
{
    auto *m = new QPlainTextEdit(this);
    m->setObjectName(QStringLiteral("db") + column);
    m->setMaximumHeight(90);
    m_form->addRow(caption, m);
    m_fields.append({column, m});
    return m;
}

QWidget *VmonParamEditor::editor(const QString &column) const
{
    // The match is exact and case-sensitive, and with a column added twice the first widget wins.
    for (const auto &[c, w] : m_fields)
        if (c == column)
            return w;
    return nullptr;
}

QLabel *VmonParamEditor::label(const QString &column) const
{
    return qobject_cast<QLabel *>(m_form->labelForField(editor(column)));
}

QString VmonParamEditor::value(const QString &column) const
{
    // An unknown column gives a null widget; qobject_cast passes null through, so the result is an
    // empty string.
    QWidget *w = editor(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return QString();
}

void VmonParamEditor::setValue(const QString &column, const QString &value)
{
    QWidget *w = editor(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(value);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentText(value);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(value);
}

void VmonParamEditor::load()
{
    db::TOracleQuery q(m_session);
    q.SQL = QStringLiteral("select param.*,rowid from VESK_UTIL.VMON_PARAM param");
    q.Execute();
    // Only the first row is used. With an empty table the ROWID and the fields become empty, which
    // turns post into a no-op.
    m_rowid = q.Eof() ? QString() : q.FieldAsString(QStringLiteral("ROWID"));
    for (const auto &[column, w] : std::as_const(m_fields))
        setValue(column, q.Eof() ? QString() : q.FieldAsString(column));
}

void VmonParamEditor::post()
{
    if (m_rowid.isEmpty())
        return;
    QStringList set;
    // Columns A and B give "A = :A, B = :B"; the values travel as bind variables and never enter
    // the SQL text.
    for (const auto &[column, w] : std::as_const(m_fields))
        set << column + QStringLiteral(" = :") + column;
    db::TOracleQuery q(m_session);
    q.SQL = QStringLiteral("update VESK_UTIL.VMON_PARAM set %1 where rowid = :rid").arg(set.join(QStringLiteral(", ")));
    for (const auto &[column, w] : std::as_const(m_fields)) {
        // Everything is bound as text, so Oracle converts each value to the column's type.
        q.DeclareVariable(column, db::otString);
        q.SetVariable(column, value(column));
    }
    q.DeclareVariable(QStringLiteral("rid"), db::otString);
    q.SetVariable(QStringLiteral("rid"), m_rowid);
    q.Execute();
    // Reached only if the update did not throw. It commits the session's whole transaction,
    // including other pending work on the same session.
    m_session->Commit();
}

} // namespace vesk
