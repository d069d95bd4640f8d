/*
 * Lets tests make statements fail or wait, counts work done by the local driver and damages schema
 * files on purpose. Tests arm patterns through the testing functions, and applyTestHooks()
 * compares a statement's text with them: counts first, then failures, then blocks. A failure or a
 * block is used up by the statement it stops, while a count goes on until clear(). One mutex
 * guards the armed patterns; the tallies of blocked statements, link rows and scan steps are
 * atomic and are read without it.
 */
#include "db/local/testhooks.h"

#include "db/local/catalog.h"
#include "db/local/hooks.h"
#include "db/local/sqlite.h"
#include "db/types.h"

#include <QFile>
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
// Rises and falls with the waiting statements. clear() leaves it alone because a waiting statement
// takes itself off again.
std::atomic<int> blocked{0};
std::atomic<int> linkRows{0};
std::atomic<int> fullScans{0};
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
// Counting a pattern again starts it from zero.
void countExecutions(const QString &pattern) {
    std::lock_guard l(m);
    counts.insert(pattern, 0);
}
int executions(const QString &pattern) {
    std::lock_guard l(m);
    return counts.value(pattern);
}
int linkRowsRead() { return linkRows.load(); }
int fullScanSteps() { return fullScans.load(); }
void clear() {
    std::lock_guard l(m);
    linkRows = 0;
    fullScans = 0;
    fails.clear();
    blocks.clear();
    counts.clear();
}

void damageTable(const QString &folder, const QString &owner, const QString &table, const QString &index) {
    const QString path = schemaFile(folder, owner);
    qlonglong page = 0, pageSize = 0;
    {
        sqlite3 *db = openFile(path, false);
        DbCloser closer{db};
        // Moves the pages from the write-ahead log into the main file; a later reader could
        // otherwise take the page from the log and miss the damage.
        exec(db, QStringLiteral("pragma wal_checkpoint(truncate)"));
        Stmt size(db, QStringLiteral("pragma page_size"));
        size.step();
        pageSize = size.integer(0);
        Stmt leaves(db, QStringLiteral("select pageno from dbstat where upper(name)=upper(?) and pagetype='leaf' order by path"));
        leaves.bind(1, index.isEmpty() ? table : index);
        std::vector<qlonglong> pages;
        while (leaves.step())
            pages.push_back(leaves.integer(0));
        if (pages.empty())
            throw EOracleError(942, EOracleError::format(942, QStringLiteral("table or view does not exist")));
        page = pages[pages.size() / 2];
    }
    QFile f(path);
    // SQLite numbers pages from 1, so page 3 of 4096 bytes starts at 8192. A b-tree page begins
    // with its type byte, and 1 is no valid type.
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize) || f.write(QByteArray(1, '\x01')) != 1)
        throw EOracleError(1034, EOracleError::format(1034, QStringLiteral("ORACLE not available (%1)").arg(path)));
}
} // namespace testing

void noteLinkRows(int rows) { linkRows += rows; }
void noteFullScanSteps(int rows) { fullScans += rows; }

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
                // A skip of 2 lets two matching statements pass and fails the third. The search
                // goes on, so another entry can still fail this one.
                if (it->skip > 0) {
                    --it->skip;
                    continue;
                }
                // Copied because erase() invalidates the iterator.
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
    // Waits without the mutex, so other threads can run statements and arm hooks meanwhile.
    while (!broken())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --blocked;
    throw EOracleError(1013, EOracleError::format(1013, QStringLiteral("user requested cancel of current operation")));
}

} // namespace vesk::db::local
