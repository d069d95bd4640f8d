#pragma once
// "Read  Oracle's file": a text file of the database server, read through
// UTL_FILE from a folder the server allows.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vesk {

class TfmBeriFile : public QWidget {
    Q_OBJECT
public:
    explicit TfmBeriFile(QWidget *parent = nullptr);

    QLabel *laPath, *laFileName;
    QLineEdit *edPath, *edFileName;
    QPushButton *btRead, *btExit;
    QPlainTextEdit *meTekst;

public slots:
    void btReadClick();
    void btExitClick();

private:
    void FormCreate();
    void setLanguage();
    void buildUi();
};

} // namespace vesk
