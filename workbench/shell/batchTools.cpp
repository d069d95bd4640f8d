#include "shell/batchTools.h"

#include <QHash>

namespace vesk {

namespace {
QHash<QString, BatchKeywordHandler> &handlers()
{
    static QHash<QString, BatchKeywordHandler> h;
    return h;
}
} // namespace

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
