#pragma once
// The application object of both programs. Its one addition is the last guard
// of the event dispatch: an exception that a handler let through is shown in
// the program's message box and the program goes on. Such an exception has
// unwound through Qt's own frames, whose cleanups did not run, so handlers
// catch their own errors at the slot; this is only the net for what they missed.
// The box is queued, never shown inside the dispatch. A supervised run logs the
// error and ends with kExitStepFailed.
//   GuardedApplication app(argc, argv);
//   app.setLanguage([&] { return st.currLanguage; });
#include <QApplication>
#include <functional>

namespace vesk {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    // The box's language ("SLO" Slovene, else English), asked when a box is shown.
    void setLanguage(std::function<QString()> language) { language_ = std::move(language); }
    bool notify(QObject *receiver, QEvent *event) override;
    // How many exceptions reached this guard in this program run (the window
    // tests check that their handlers caught their own).
    static int escapedCount();

private:
    void reportEscaped(const QString &text);
    void showEscaped(const QString &text);
    std::function<QString()> language_;
};

} // namespace vesk
