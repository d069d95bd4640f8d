#pragma once
// Data-aware controls of the settings room's database windows: edits, memos
// and combos that show a field of a dataset's current row and write what the
// user types into it, and a navigator bar over the dataset.
//
//   TDataSource src(&ds, /*autoEdit=*/true);
//   src.addEdit(dbeParIme, "PARAM_IME");
//   auto *nav = new TDBNavigator(&src, {nbPost, nbCancel}, parent);
//
// Errors of the dataset (a refused post, a bad date) go to onError; the window
// shows them.
#include "db/dataset.h"

#include <QList>
#include <QObject>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace vesk::db {
class DataSetModel;
}

namespace vesk {

class TDataSource : public QObject {
    Q_OBJECT
public:
    // Without autoEdit typing does nothing until the row is in edit or insert state.
    TDataSource(db::TOracleDataSet *dataSet, bool autoEdit, QObject *parent = nullptr);
    ~TDataSource() override;

    db::TOracleDataSet *dataSet() const { return m_ds; }
    void addEdit(QLineEdit *edit, const QString &field);
    void addMemo(QPlainTextEdit *memo, const QString &field);
    // A combo whose items begin with the stored code ("C - znakovno" stores "C").
    void addCodeCombo(QComboBox *combo, const QString &field);
    // A grid over `model` (showing this dataset): its current row follows the
    // dataset's and moves the dataset; a refused move keeps the grid where it was.
    void addGrid(QTableView *grid, db::DataSetModel *model);
    // Shows the current row's values again.
    void refresh();
    // Runs a dataset call; an error goes to onError and false is returned.
    bool guarded(const std::function<void()> &f);

    std::function<void(const QString &)> onError;
    // Runs before a row in edit or insert state is posted by these controls (a
    // navigator button, a move in a grid) and before the window's own posts;
    // an EOracleError it throws stops the action and the row stays in editing.
    std::function<void()> BeforePost;
    // False (after onError) when BeforePost refused the pending row.
    bool checkBeforePost();
    // Checks and posts a pending edit; false when refused or failed.
    bool post();

signals:
    // The current row or its state changed.
    void rowChanged();

private:
    struct Link {
        QWidget *control;
        QString field;
    };
    bool ensureEditing();
    void write(QWidget *control, const QString &field, const QString &text);
    void show(const Link &l);

    db::TOracleDataSet *m_ds;
    bool m_autoEdit;
    int m_listener = 0;
    bool m_writing = false;
    QWidget *m_typing = nullptr;
    QList<Link> m_links;
    QList<QTableView *> m_grids;
};

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

    TDBNavigator(TDataSource *source, const QList<Button> &visible, QWidget *parent = nullptr);
    QToolButton *button(Button b) const { return m_buttons.value(b); }
    // Runs what the button does (after BeforeAction allowed it).
    void click(Button b);

    // Return false to stop the action.
    std::function<bool(Button)> BeforeAction;
    // After the action, also when it failed.
    std::function<void(Button)> OnClick;

private:
    void updateButtons();

    TDataSource *m_source;
    QList<QToolButton *> m_buttons;
};

} // namespace vesk
