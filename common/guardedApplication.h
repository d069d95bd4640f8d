#pragma once
// The application object of both programs. Its one addition is the last guard
// of the event dispatch: an exception that a handler let through is shown in
// the program's message box and the program goes on, with every window and its
// unsaved work. A supervised run logs it and ends with kExitStepFailed.
// Handlers still catch and show their own errors; this is for what they missed.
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

private:
    void reportEscaped(const QString &text);
    std::function<QString()> language_;
};

} // namespace vesk
