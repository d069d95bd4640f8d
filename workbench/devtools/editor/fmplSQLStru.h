#pragma once
// The PL/SQL block browser: procedures, functions, packages, package bodies
// and triggers of one owner in a tree, filtered by a name prefix and a text
// that a source line must match; the source of the clicked object, saved to a
// file or handed to a new PL/SQL editor ready to compile.
#include "shell/fmMain.h"

#include <QMainWindow>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace vesk::devtools {

class TfmEditPL;

class TfmplSQLStru : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmplSQLStru(TfmMain &main, QWidget *parent = nullptr);

    void setLanguage();

    QComboBox *cbUpor;
    QLineEdit *edObjekt, *edFilter;
    QPushButton *btRefresh, *btExit;
    QTreeWidget *tvSQL;
    QTreeWidgetItem *tnProc, *tnFunc, *tnpack, *tnPackB, *tnTrigger;
    QsciScintilla *meSource;
    QToolButton *spButton, *SpeedButton1;
    QStringList zacLista;

public slots:
    void btRefreshClick();
    void tvSQLClick(QTreeWidgetItem *node);
    void spButtonClick();
    // Returns the new editor (shown).
    TfmEditPL *SpeedButton1Click();

private:
    void buildUi();
    TfmMain &fm;
};

} // namespace vesk::devtools
