#include "shell/batchTools.h"

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vesk {

namespace {
QHash<QString, BatchKeywordHandler> &handlers()
{
    static QHash<QString, BatchKeywordHandler> h;
    return h;
}
} // namespace

void runToolModal(QWidget *window)
{
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (guard)
        loop.exec();
}

void registerBatchKeyword(const QString &keyword, BatchKeywordHandler handler)
{
    handlers().insert(keyword.trimmed().toUpper(), std::move(handler));
}

const BatchKeywordHandler *findBatchKeyword(const QString &keyword)
{
    auto it = handlers().constFind(keyword.trimmed().toUpper());
    return it == handlers().constEnd() ? nullptr : &it.value();
}

} // namespace vesk
