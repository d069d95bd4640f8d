/*
 * Builds the two reports as lists of lines and writes them to disk. The section functions each add
 * a heading, their lines and a gap, and hand back what the verdict or a later section needs.
 * Database values come through SysCheckSource, which SessionSource implements with queries, and
 * machine values through PlatformInfo. A found problem is recorded in the report and in its file
 * name, whereas an exception that no section handles ends the report.
 */
#include "admin/health/sysReport.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vesk::health {

namespace {

const QString kTab = QStringLiteral("\t");

// "1,234.50": the C locale with its group separator.
QLocale grouped()
{
    // The C locale leaves group separators out by its own number options; setting the default
    // options brings them back.
    QLocale l = QLocale::c();
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
}

void section(QStringList &lines, const QString &heading)
{
    lines << heading << QString(74, QLatin1Char('_'));
}

void sectionEnd(QStringList &lines)
{
    lines << QString() << QString() << QString();
}

// The Oracle home stands in the registry on Windows; here it is the environment's.
QString oracleHome(const PlatformInfo &p)
{
    return p.environment(QStringLiteral("ORACLE_HOME")).toUpper();
}

QString parameterOrEmpty(SysCheckSource &db, const QString &name)
{
    try {
        return db.parameter(name);
    } catch (const std::exception &) {
        // A parameter the server does not show counts as empty.
        return {};
    }
}

// Writes the general section and returns the drives in use as one text, such as "CD", which
// diskSection searches for its letters. archivingOn is a second result, used for the verdict.
QString oracleSection(QStringList &lines, SysCheckSource &db, const PlatformInfo &p, bool &archivingOn)
{
    const QString home = oracleHome(p);
    const QString archiveStart = parameterOrEmpty(db, QStringLiteral("log_archive_start"));
    const QString standbyDest = parameterOrEmpty(db, QStringLiteral("standby_archive_dest"));
    const QString archivePath = home + standbyDest.mid(13).toUpper();
    // The folder is measured only when archiving is set to TRUE, in any letter case; otherwise the
    // report shows 0 Mb.
    const qint64 archiveSize = archiveStart.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                                   ? p.folderSize(QStringLiteral("c:\\prenos"))
                                   : 0;
    QStringList letters;
    bool outside = false;
    // Each letter is kept once, in the order first met: files on C, D and C again list C and D. A
    // path on no drive only sets the flag.
    const auto addDrive = [&](const QString &path) {
        const QString d = p.driveOf(path);
        outside = outside || d.isEmpty();
        if (!d.isEmpty() && !letters.contains(d))
            letters << d;
    };
    for (const QString &file : db.dataFiles())
        addDrive(file);
    // An unset home must be skipped, because driveOf gives no letter for an empty path and the
    // report would then claim files outside the drives.
    if (!home.isEmpty())
        addDrive(home);
    QString listed;
    for (const QString &l : letters)
        listed += QStringLiteral("  ") + l;
    // A file on no drive has no letter to list; the line says it is there.
    if (outside)
        listed += QStringLiteral("  (DATOTEKE IZVEN DISKOV)");
    section(lines, QStringLiteral("ORACLE - SPLOŠNO   "));
    lines << QStringLiteral("ORACLE UPORABLJA DISKE: ") + listed << QStringLiteral("ARHIVIRANJE : ") + archiveStart
          << QStringLiteral("POT ZA ARHIVIRANJE : ") + archivePath
          << QStringLiteral("ARHIVIRANJE ZASEDE : ") + formatMegabytes(archiveSize) + QStringLiteral(" Mb");
    sectionEnd(lines);
    archivingOn = archiveStart != QLatin1String("FALSE");
    return letters.join(QString());
}

QStringList diskSection(QStringList &lines, const PlatformInfo &p, const QString &oracleDrives)
{
    section(lines, QStringLiteral("ZASEDENOST (DISKI) "));
    QStringList full;
    for (const QChar letter : {QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('E')}) {
        const DiskSpace s = p.diskSpace(letter);
        // Whole megabytes, rounded down: 52,428,799 free bytes count as 49 and fall under the
        // limit, while 52,428,800 count as 50 and do not. A drive with little space matters only
        // if Oracle uses it.
        const qint64 total = s.total / 1048576, free = s.free / 1048576;
        if (free < 50 && oracleDrives.contains(letter))
            full << QString(letter);
        // An absent drive has a total of 0 and gets no line.
        if (total > 0)
            lines << QStringLiteral("DISK ") + letter + QStringLiteral(" :  ") + QStringLiteral("  VELIKOST: ") +
                         QString::number(total) + QStringLiteral(" Mb") + QStringLiteral("    PROSTO: ") +
                         QString::number(free) + QStringLiteral(" Mb");
    }
    sectionEnd(lines);
    return full;
}

void tablespaceSection(QStringList &lines, SysCheckSource &db)
{
    section(lines, QStringLiteral("ZASEDENOST (TABLESPACE) ) "));
    for (const TablespaceSpace &t : db.tablespaces())
        lines << t.name + QStringLiteral("    ") + kTab + formatSpace(t.size) + QStringLiteral(" velikost(M)") + kTab +
                     formatSpace(t.free) + QStringLiteral(" prosto(M)");
    sectionEnd(lines);
}

// True when no foreign key is disabled; the heading is written either way, so an empty section
// shows that the check was made.
bool constraintSection(QStringList &lines, SysCheckSource &db)
{
    section(lines, QStringLiteral("IZKLOPLJENI KOSTRAINTI "));
    const auto keys = db.disabledForeignKeys();
    for (const DisabledKey &k : keys)
        lines << k.table + QStringLiteral("    ") + kTab + k.constraint + QStringLiteral("    ") + kTab + k.referenced;
    sectionEnd(lines);
    return keys.empty();
}

void scriptSection(QStringList &lines, SysCheckSource &db)
{
    section(lines, QStringLiteral("IZVEDENE SKRIPTE "));
    lines << db.scripts();
    sectionEnd(lines);
}

// True when every table could be counted.
bool countSection(QStringList &lines, SysCheckSource &db, SysCheckUi &ui)
{
    struct Counted {
        // shown is what the report prints, the number or the error text, while count serves only
        // for sorting.
        QString table, shown;
        qlonglong count;
    };
    std::vector<Counted> rows;
    bool allCounted = true;
    // All tables are counted before the heading is written, since the order of the lines is known
    // only at the end.
    for (const QString &t : db.tables()) {
        ui.counting(t);
        try {
            const qlonglong n = db.count(t);
            rows.push_back({t, QString::number(n), n});
        } catch (const std::exception &e) {
            // The error stands in place of the count; the other tables are still counted.
            rows.push_back({t, db::errorText(e), -1});
            allCounted = false;
        }
    }
    // Largest first, and equal counts keep the order of db.tables(). The -1 of a failed count puts
    // it below empty tables: 5, error, 0, 5 becomes 5, 5, 0, error.
    std::stable_sort(rows.begin(), rows.end(), [](const Counted &a, const Counted &b) { return a.count > b.count; });
    section(lines, QStringLiteral("ŠTEVILO ZAPISOV V TABELAH"));
    for (const Counted &r : rows)
        lines << r.table + QStringLiteral("     ") + kTab + kTab + kTab + r.shown;
    sectionEnd(lines);
    return allCounted;
}

} // namespace

// --- the database ---

QStringList SessionSource::column(const QString &sql)
{
    db::TOracleQuery q(&session_);
    q.SQL = sql;
    QStringList out;
    // Eof is tested before the first read, so a query without rows gives an empty list.
    for (q.Execute(); !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    return out;
}

// The name is bound as a variable and not built into the statement. No matching row gives an empty
// text, the same as parameterOrEmpty makes of an error.
QString SessionSource::parameter(const QString &name)
{
    db::TOracleQuery q(&session_);
    q.SQL = QStringLiteral("select value from v$parameter where name=:ime");
    q.DeclareVariable(QStringLiteral("ime"), db::otString);
    q.SetVariable(QStringLiteral("ime"), name);
    q.Execute();
    return q.Eof() ? QString() : q.FieldAsString(0);
}

QStringList SessionSource::dataFiles()
{
    return column(QStringLiteral("select file_name from dba_data_files order by file_name"));
}

std::vector<TablespaceSpace> SessionSource::tablespaces()
{
    db::TOracleQuery q(&session_);
    // Files and free space are summed separately before the join, so neither sum is multiplied by
    // the rows of the other. A full tablespace may have no row in dba_free_space: the outer join
    // keeps it, and nvl makes its free space 0. The least free space comes first.
    q.SQL = QStringLiteral(
        "select a.tablespace_name, a.velikost, nvl(b.prosto, 0) prosto\n"
        "from (select tablespace_name, sum(bytes)/1048576 velikost from dba_data_files group by tablespace_name) a,\n"
        "     (select tablespace_name, sum(bytes)/1048576 prosto from dba_free_space group by tablespace_name) b\n"
        "where a.tablespace_name = b.tablespace_name(+) and a.tablespace_name like 'TLVR%'\n"
        "order by 3, 1");
    std::vector<TablespaceSpace> out;
    for (q.Execute(); !q.Eof(); q.Next())
        out.push_back({q.FieldAsString(0), q.FieldAsFloat(1), q.FieldAsFloat(2)});
    return out;
}

std::vector<DisabledKey> SessionSource::disabledForeignKeys()
{
    db::TOracleQuery q(&session_);
    // Constraint type R is a foreign key. The third column names the constraint it refers to, not
    // the table.
    q.SQL = QStringLiteral("select table_name,constraint_name,r_constraint_name from dba_constraints "
                           "where owner in ('TLVR','ZENTOR') and status='DISABLED' and  constraint_type='R' "
                           "order by table_name");
    std::vector<DisabledKey> out;
    for (q.Execute(); !q.Eof(); q.Next())
        out.push_back({q.FieldAsString(0), q.FieldAsString(1), q.FieldAsString(2)});
    return out;
}

QStringList SessionSource::scripts()
{
    return column(QStringLiteral("select distinct script_name from vesk_util.vesk_exs order by script_name desc"));
}

QStringList SessionSource::tables()
{
    // The owner is part of each name, because count puts the text into its statement as it stands
    // and the session may belong to another user.
    return column(QStringLiteral("select owner||'.'||table_name from dba_tables where owner in ('TLVR','ZENTOR') "
                                 "order by table_name, owner"));
}

qlonglong SessionSource::count(const QString &table)
{
    db::TOracleQuery q(&session_);
    // A table name cannot be a bind variable, so it is joined to the text. Names passed here
    // should come from tables().
    q.SQL = QStringLiteral("select count(*) stevec from ") + table;
    q.Execute();
    return q.FieldAsInteger(0);
}

// --- the reports ---

ReportFile backupReport(const QString &shName, const QStringList &header, const PlatformInfo &platform,
                        SysCheckUi &ui)
{
    // Copies the newest backup history found on C or D into the report, below the header lines. If
    // that file cannot be read, the exception goes to the caller and no verdict is shown.
    ui.started(Check::Backup);
    ReportFile r;
    const auto found = platform.findFiles(QStringLiteral("SHRANI.HST"), QStringLiteral("CD"));
    const FoundFile *newest = nullptr;
    for (const FoundFile &f : found)
        if (!newest || f.modified > newest->modified)
            newest = &f;
    r.lines = header;
    QString verdict;
    if (newest) {
        const QString text = decodeTextFile(platform.readFile(newest->nativePath));
        // Works on a copy, as replace changes the text in place and the search below needs it
        // whole. A final line end leaves an empty last part: "a\r\nb\r\n" splits into a, b and an
        // empty text, which is dropped.
        QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        r.lines << lines;
        verdict = newest->path;
        // The whole history is searched, so one failed backup anywhere in it marks the report,
        // even if later ones succeeded.
        if (text.contains(QStringLiteral("NEUSPEŠNO"))) {
            verdict += QStringLiteral("  NAPAKE pri shranjevanjih !");
            r.problem = true;
        }
    } else {
        r.lines << QStringLiteral("SHRANI.HST datoteke ni na C in D disku!");
        verdict = QStringLiteral("NI NASEL");
        r.problem = true;
    }
    // The mark shows the result in the file name itself: c:\prenos\shrani becomes
    // C:\PRENOS\SHRANI!.txt after a problem and C:\PRENOS\SHRANI.txt otherwise.
    r.name = shName.toUpper() + (r.problem ? QStringLiteral("!") : QString()) + QStringLiteral(".txt");
    ui.finished(Check::Backup, verdict, !r.problem);
    return r;
}

ReportFile systemReport(const QString &name, const QStringList &header, SysCheckSource &db,
                        const PlatformInfo &platform, SysCheckUi &ui)
{
    // Runs the four checks in the order of the report, each between started and finished. If the
    // source throws in between, finished is not called for that check and the caller gets the
    // exception.
    ReportFile r;
    r.lines = header;

    ui.started(Check::Oracle);
    bool archivingOn = true;
    // Has to run before the disk check, which needs the drives it returns.
    const QString oracleDrives = oracleSection(r.lines, db, platform, archivingOn);
    ui.finished(Check::Oracle,
                archivingOn ? QStringLiteral("VKLOPLJENO") : QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"), archivingOn);

    ui.started(Check::Disks);
    const QStringList full = diskSection(r.lines, platform, oracleDrives);
    tablespaceSection(r.lines, db);
    ui.finished(Check::Disks, full.isEmpty() ? QStringLiteral("OK") : QStringLiteral("ZASEDENI DISKI ") + full.join(QLatin1Char(' ')),
                full.isEmpty());

    ui.started(Check::Constraints);
    const bool keysOn = constraintSection(r.lines, db);
    ui.finished(Check::Constraints, keysOn ? QStringLiteral("OK") : QStringLiteral("NOK"), keysOn);

    // Stands between two checks without a verdict of its own, as the list of scripts is only
    // information.
    scriptSection(r.lines, db);

    ui.started(Check::Counts);
    const bool counted = countSection(r.lines, db, ui);
    ui.finished(Check::Counts, counted ? QStringLiteral("OK") : QStringLiteral("NOK"), counted);

    // Archiving that is off shows in its verdict but does not mark the report; full disks,
    // disabled keys and failed counts do.
    r.problem = !full.isEmpty() || !keysOn || !counted;
    r.name = name + (r.problem ? QStringLiteral("!") : QString()) + QStringLiteral(".txt");
    return r;
}

// Replaces an existing file of the same name. The last line gets a line end too, and a report
// without lines gives an empty file.
void saveReport(const ReportFile &report)
{
    const QString path = resolvePath(report.name);
    QFile f(path);
    QString text = report.lines.join(QStringLiteral("\r\n"));
    if (!report.lines.isEmpty())
        text += QStringLiteral("\r\n");
    const QByteArray bytes = toAnsi(text);
    // Writes are buffered, so a full disk may show only at the flush; without testing it a cut-off
    // report would pass as saved.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error((report.name + QStringLiteral(": ") + f.errorString()).toStdString());
}

// Gives a text 11 characters wide, so the columns line up: 1234.5 becomes "1,234.50" with three
// blanks in front.
QString formatSpace(double megabytes)
{
    // Rounded before the size test, so that 999999.996 counts as 1,000,000.00 and shows as eleven
    // # signs instead of growing past the width.
    const double rounded = std::round(std::fabs(megabytes) * 100.0) / 100.0;
    if (rounded >= 1000000.0)
        return QString(11, QLatin1Char('#'));
    QString digits = grouped().toString(rounded, 'f', 2);
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);   // Oracle writes ".50" for a mask without a leading 0
    // The sign is added after the leading zero is gone, so -0.5 gives "-.50". A value that rounds
    // to zero, such as -0.001, gets no sign.
    if (megabytes < 0 && rounded > 0)
        digits.prepend(QLatin1Char('-'));
    return digits.rightJustified(11, QLatin1Char(' '));
}

// Rounds to the nearest megabyte, halves upwards for sizes: 1,610,612,736 bytes give "1,536" and
// 524,288 bytes give "1".
QString formatMegabytes(qint64 bytes)
{
    return grouped().toString(qint64(std::llround(double(bytes) / 1048576.0)));
}

} // namespace vesk::health
