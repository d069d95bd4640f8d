#include "db/local/testhooks.h"

#include "db/local/hooks.h"
#include "db/types.h"

#include <QHash>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::db::local {
namespace {
struct Fail {
    QString pattern;
    int code;
    QString text;
    int skip = 0;
};
std::mutex m;
std::vector<Fail> fails;
std::vector<QString> blocks;
QHash<QString, int> counts;
std::atomic<int> blocked{0};
}

namespace testing {
void failNext(const QString &pattern, int code, const QString &text) {
    std::lock_guard l(m);
    fails.push_back({pattern, code, text, 0});
}
void failAfter(const QString &pattern, int skip, int code, const QString &text) {
    std::lock_guard l(m);
    fails.push_back({pattern, code, text, skip});
}
void blockNext(const QString &pattern) {
    std::lock_guard l(m);
    blocks.push_back(pattern);
}
int blockedNow() { return blocked.load(); }
void countExecutions(const QString &pattern) {
    std::lock_guard l(m);
    counts.insert(pattern, 0);
}
int executions(const QString &pattern) {
    std::lock_guard l(m);
    return counts.value(pattern);
}
void clear() {
    std::lock_guard l(m);
    fails.clear();
    blocks.clear();
    counts.clear();
}
} // namespace testing

void applyTestHooks(const QString &sql, const std::function<bool()> &broken) {
    bool block = false;
    {
        std::lock_guard l(m);
        if (fails.empty() && blocks.empty() && counts.isEmpty())
            return;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (sql.contains(it.key(), Qt::CaseInsensitive))
                ++it.value();
        for (auto it = fails.begin(); it != fails.end(); ++it)
            if (sql.contains(it->pattern, Qt::CaseInsensitive)) {
                if (it->skip > 0) {
                    --it->skip;
                    continue;
                }
                Fail f = *it;
                fails.erase(it);
                throw EOracleError(f.code, EOracleError::format(f.code, f.text));
            }
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            if (sql.contains(*it, Qt::CaseInsensitive)) {
                blocks.erase(it);
                block = true;
                break;
            }
    }
    if (!block)
        return;
    ++blocked;
    while (!broken())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --blocked;
    throw EOracleError(1013, EOracleError::format(1013, QStringLiteral("user requested cancel of current operation")));
}

} // namespace vesk::db::local
