#pragma once
// The base of the six job consoles: the main session, the message boxes, the
// right check of a start, and the job panel over the job's dictionary row.
#include <QWidget>

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

class JobPanel;

class TJobWindow : public QWidget {
    Q_OBJECT
public:
    JobPanel *paJob;

protected:
    explicit TJobWindow(QWidget *parent);
    // Runs when the user comes to the window from another one, never re-entered
    // by a box it shows. Coming back from one of the program's own message
    // boxes or dialogs is no activation: the handlers would show their box again
    // and reload what the user typed.
    virtual void FormActivate() {}
    bool event(QEvent *e) override;
    db::TOracleSession *session() const;
    bool slovene() const;
    // The right check of a start: false, with `refusal` shown, when the user
    // (other than TLVR) lacks EXECUTE ANY PROCEDURE.
    bool startAllowed(const QString &refusal);
    void execDyn(const QString &sql);
    // Reads the job row into the panel; an error empties it and is shown in its failure label.
    void readJobRow(const QString &sql);
    // "Stop job" of the consoles that confirm through the main window: nothing
    // without a job, `killUser` for another user's job, and on Yes the job is
    // broken and removed. `failed` is shown when that fails; empty: ignored.
    void stopDbmsJob(const QString &killUser, const QString &question, const QString &stopped, const QString &failed);
    void showError(const QString &text);
    void obvesti(const QString &text);
    bool potrdiSporocilo(const QString &text);
    // Questions, information and errors in the platform's dialog in English
    // and in the program's own box in Slovene (the lock console).
    bool platformBoxesInEnglish = false;

private:
    int box(const QString &text, int type, quint16 buttons);
    bool m_activating = false;
};

} // namespace vesk
