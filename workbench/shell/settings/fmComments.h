#pragma once
// TfmComments: the modal notepad of user comments, kept as "sqlComm.txt" in the
// comments folder of the settings.
#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace vesk {

class TfmMain;

// The comments file of a comments folder ("\" or "/" may end it; empty: the program's folder).
QString commentsFileName(const QString &currCommentsFile);

class TfmComments : public QDialog {
    Q_OBJECT
public:
    explicit TfmComments(TfmMain &main, QWidget *parent = nullptr);

    QPlainTextEdit *meComments;
    QToolButton *spSaveComments, *spExit;

public slots:
    // False (after the message) when the file cannot be written.
    bool spSaveCommentsClick();
    void spExitClick();

private:
    void FormCreate();
    void setLanguage();

    TfmMain &m_main;
};

} // namespace vesk
