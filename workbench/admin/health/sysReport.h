#pragma once
// The system check report without widgets: the backup history report (the
// newest "SHRANI.HST" of drives C and D) and the health report of the database
// (files and archiving, disk and tablespace space, disabled foreign keys,
// executed scripts, row counts). The database is read through SysCheckSource,
// the machine through PlatformInfo, and the window follows through SysCheckUi.
//
//   health::SessionSource db(session);
//   health::ReportFile r = health::systemReport(name, header, db, platform, ui);
//   health::saveReport(r);
//
// The texts of the report are Slovene, whatever the window's language.
#include "admin/health/platformInfo.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::health {

struct TablespaceSpace {
    QString name;
    double size = 0, free = 0;   // megabytes
};

struct DisabledKey {
    QString table, constraint, referenced;
};

// What the report reads of the database. Each call throws on failure.
class SysCheckSource {
public:
    virtual ~SysCheckSource() = default;
    virtual QString parameter(const QString &name) = 0;
    virtual QStringList dataFiles() = 0;                    // by file name
    virtual std::vector<TablespaceSpace> tablespaces() = 0;  // the application's, by free space
    virtual std::vector<DisabledKey> disabledForeignKeys() = 0;
    virtual QStringList scripts() = 0;                      // distinct, descending
    virtual QStringList tables() = 0;                       // owner.table, by table name
    virtual qlonglong count(const QString &table) = 0;
};

class SessionSource : public SysCheckSource {
public:
    explicit SessionSource(db::TOracleSession &session) : session_(session) {}
    QString parameter(const QString &name) override;
    QStringList dataFiles() override;
    std::vector<TablespaceSpace> tablespaces() override;
    std::vector<DisabledKey> disabledForeignKeys() override;
    QStringList scripts() override;
    QStringList tables() override;
    qlonglong count(const QString &table) override;

private:
    QStringList column(const QString &sql);
    db::TOracleSession &session_;
};

// The checks that have a label in the window.
enum class Check { Backup, Oracle, Disks, Constraints, Counts };

// How the window follows the run; the base does nothing.
class SysCheckUi {
public:
    virtual ~SysCheckUi() = default;
    virtual void started(Check) {}
    virtual void finished(Check, const QString & /*verdict*/, bool /*ok*/) {}
    virtual void counting(const QString & /*table*/) {}
};

struct ReportFile {
    QString name;          // the file to write, a Windows path with "!" and ".txt"
    QStringList lines;
    bool problem = false;
};

// The backup history report named `shName` (upper-cased).
ReportFile backupReport(const QString &shName, const QStringList &header, const PlatformInfo &platform,
                        SysCheckUi &ui);
// The health report named `name`; a failing row count stands in place of its
// count and marks a problem. Other failures of the database throw.
ReportFile systemReport(const QString &name, const QStringList &header, SysCheckSource &db,
                        const PlatformInfo &platform, SysCheckUi &ui);
// Writes the lines in the ANSI code page with CR LF; throws std::runtime_error.
void saveReport(const ReportFile &report);

// Oracle's to_char(x, '999,999.99').
QString formatSpace(double megabytes);
// Whole megabytes with thousands separated ("1,234").
QString formatMegabytes(qint64 bytes);

} // namespace vesk::health
