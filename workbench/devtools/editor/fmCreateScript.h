#pragma once
// The script of a project: the files of its active type (or of every type)
// joined, each followed by a line "/", shown for editing and saved under a
// name in a folder. Made by a project window, whose list it reads.
#include "shell/fmMain.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vesk::devtools {

class TfmProject;

class TfmCreateScript : public QDialog {
    Q_OBJECT
public:
    TfmCreateScript(TfmMain &main, TfmProject &project, QWidget *parent = nullptr);

    void setLanguage();
    // One pass over the project's files of one type; false (and the file
    // error shown) when a file cannot be read.
    bool zberiDatoteke(const QString &type);

    QLabel *laScriptName;
    QLineEdit *edName, *dlScript;
    QToolButton *drc;
    QPushButton *btCreate;
    QToolButton *SpeedButton1;
    QPlainTextEdit *meCreate;
    QString nizDef, nizPrep, nizDir;
    QString firstFolder;    // the folder of the first file of the script
    bool anyUtf8 = false;   // a collected file was UTF-8: the script is saved so

public slots:
    void btCreateClick();

private:
    TfmMain &fm;
    TfmProject &project;
};

} // namespace vesk::devtools
