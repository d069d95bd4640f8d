#pragma once
// Internal helpers of the local driver around the database folder and catalog.
#include <QDateTime>
#include <QString>
#include <sqlite3.h>

namespace vesk::db::local {

QString schemaFile(const QString &folder, const QString &user);
QString passwordHash(const QString &salt, const QString &password);
sqlite3 *openCatalog(const QString &folder);
// Brings a catalog made by an earlier version up to date (cheap when it is).
void upgradeCatalog(sqlite3 *catalog);

// Dates are stored as REAL days: the Julian day number of the date plus the
// fraction of the day, so that midnight is a whole number, dates compare and
// subtract as Oracle's do and TRUNC of a date is the numeric floor.
double toDays(const QDateTime &d);
QDateTime fromDays(double days);

} // namespace vesk::db::local
