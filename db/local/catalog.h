#pragma once
// Internal helpers of the local driver around the database folder and catalog.
#include <QDateTime>
#include <QString>
#include <functional>
#include <atomic>
#include <cstdint>
#include <sqlite3.h>

namespace vesk::db::local {

QString schemaFile(const QString &folder, const QString &user);
QString passwordHash(const QString &salt, const QString &password);
sqlite3 *openCatalog(const QString &folder);
// Brings a catalog made by an earlier version up to date (cheap when it is).
void upgradeCatalog(sqlite3 *catalog);

// What `pragma data_version` tells of the catalog (a number that changes when
// another connection, of this process or another, committed to it) without
// the read transaction and its file locks the pragma costs on every call.
// In WAL mode it watches the wal-index header in the shared memory every
// connection maps, whose change counter any commit moves; the commits of the
// watched connection itself are counted by its WAL hook and do not count as
// changes. Without WAL (a catalog copied in from elsewhere) it asks the pragma.
// Lives on the catalog connection from its first read until just before it closes.
class CatalogWatch {
public:
    explicit CatalogWatch(sqlite3 *catalog);
    ~CatalogWatch();
    CatalogWatch(const CatalogWatch &) = delete;
    CatalogWatch &operator=(const CatalogWatch &) = delete;
    // Read before reading the catalog: a state read after it is never older.
    qlonglong version();

private:
    static int walHook(void *self, sqlite3 *db, const char *name, int frames);
    static constexpr int kWords = 12;  // one copy of the wal-index header
    sqlite3 *db_;
    std::uint32_t *header_ = nullptr;  // two copies, as SQLite keeps them
    sqlite3_stmt *dataVersion_ = nullptr;
    std::uint32_t seen_[kWords] = {};
    bool seenValid_ = false;
    std::atomic<std::uint32_t> ownCommits_{0};
    std::uint32_t ownSeen_ = 0;
    qlonglong version_ = 0;
};

// The pipes of a database live as long as its instance: when a session opens
// the database after all of its sessions have ended, the pipes of the last
// run are gone, as after an instance restart. Call inside the transaction
// that lists the new session.
void clearPipesOfEndedInstance(sqlite3 *catalog);

// The catalog's own tables keep times as REAL days: the Julian day number plus
// the fraction of the day. Values of DATE columns are date blobs (values.h).
double toDays(const QDateTime &d);
QDateTime fromDays(double days);

// A schema file written before DATE values were date blobs holds REAL days in
// its DATE columns: they become date blobs, in one transaction, and the file's
// user_version marks it done. `schema` is "main" or an attached name, of the
// user `owner`. Its views, written by those builds with their own date
// arithmetic, are made again from their Oracle text kept in the catalog:
// `rewrite` gives the SQLite query of an Oracle one (a view it cannot rewrite,
// or one without a kept text, stays as it was).
using ViewRewrite = std::function<QString(const QString &oracleQuery)>;
void convertOldDates(sqlite3 *db, const QString &schema, sqlite3 *catalog, const QString &owner,
                     const ViewRewrite &rewrite);

} // namespace vesk::db::local
