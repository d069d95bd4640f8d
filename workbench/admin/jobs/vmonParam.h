#pragma once
// The one parameter row of VESK_UTIL.VMON_PARAM, edited in place by the
// table-size and monitor consoles, with post, cancel and refresh buttons.
//
//   auto *p = new VmonParamEditor(session, this);
//   p->addEdit("DT_TIMEFROM", "From  (hour): ");
//   p->load();
#include <QWidget>
#include <functional>

class QFormLayout;
class QLabel;
class QPushButton;

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

class VmonParamEditor : public QWidget {
    Q_OBJECT
public:
    VmonParamEditor(db::TOracleSession *session, QWidget *parent);

    QWidget *addEdit(const QString &column, const QString &caption);
    QWidget *addCombo(const QString &column, const QString &caption, const QStringList &items);
    QWidget *addMemo(const QString &column, const QString &caption);
    QWidget *editor(const QString &column) const;
    QString value(const QString &column) const;
    void setValue(const QString &column, const QString &value);

    // Reads the row; database errors pass to the caller.
    void load();
    // Writes the edited values to the row and commits.
    void post();
    // Asked before a post: a text refuses it (shown; what was typed stays).
    std::function<QString()> check;
    // The caption of a column's edit.
    QLabel *label(const QString &column) const;

    QPushButton *btPost, *btCancel, *btRefresh;

signals:
    // A navigator button was pressed (after its own work).
    void clicked();

private:
    // Runs a navigator step; a database error is shown and gives false.
    bool attempt(const std::function<void()> &step);
    db::TOracleSession *m_session;
    QFormLayout *m_form;
    QList<QPair<QString, QWidget *>> m_fields;
    QString m_rowid;
};

} // namespace vesk
