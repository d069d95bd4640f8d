#include "common/supervised.h"

#include "common/IDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>

namespace vesk {

namespace {

int endedWith = -1;

// Closes each modal dialog that is shown, as by Cancel.
class ModalCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto *d = qobject_cast<QDialog *>(o);
        if (!d || !(d->isModal() || d->windowModality() != Qt::NonModal) ||
            d->property("veskAnswersItself").toBool())
            return false;
        superviseLog(QStringLiteral("[%1] %2: closed without a user")
                         .arg(QString::fromLatin1(d->metaObject()->className()), d->windowTitle()));
        QPointer<QDialog> p(d);
        QTimer::singleShot(0, d, [p] {
            if (p)
                p->reject();
        });
        return false;
    }
};

} // namespace

bool supervisedRun()
{
    return qEnvironmentVariableIsSet("VESK_MSGBOX_LOG");
}

void superviseLog(const QString &text)
{
    if (!supervisedRun())
        return;
    QFile f(qEnvironmentVariable("VESK_MSGBOX_LOG"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(text.toUtf8() + '\n');
}

void installSupervisedRun()
{
    if (!supervisedRun())
        return;
    setMsgBoxResponder([](const MsgBoxRequest &r) {
        superviseLog(r.text);
        return r.defaultButton >= 0 ? msgButtonInfo(TMsgDlgBtn(r.defaultButton)).modalResult : int(mrOk);
    });
    if (qApp)
        qApp->installEventFilter(new ModalCloser(qApp));
}

void endSupervisedRun(int code, const QString &why)
{
    if (!supervisedRun())
        return;
    superviseLog(why);
    // The first failure decides: a later end (an OK of the step that followed) keeps it.
    if (endedWith <= 0)
        endedWith = code;
    superviseLog(QStringLiteral("Run ended, exit code %1").arg(endedWith));
    QCoreApplication::exit(endedWith);
}

bool supervisedRunEnded()
{
    return endedWith >= 0;
}

int supervisedExitCode(int appCode)
{
    return endedWith >= 0 ? endedWith : appCode;
}

} // namespace vesk
