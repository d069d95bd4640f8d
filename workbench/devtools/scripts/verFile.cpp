#include "devtools/scripts/verFile.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::devtools {

namespace {

VerEntry *findEntry(QVector<VerEntry> &entries, const QString &type, const QString &name)
{
    for (VerEntry &e : entries)
        if (e.type == type && e.name == name)
            return &e;
    return nullptr;
}

// Runs a dictionary query on the objects of :upor.
void executeForOwner(db::TOracleQuery &q, const QString &sql, const QString &owner)
{
    q.SQL = sql;
    bindString(q, QStringLiteral("upor"), owner);
    q.Execute();
}

} // namespace

bool typeListed(const QString &type, const QString &list)
{
    return (list + QLatin1Char(',')).contains(type + QLatin1Char(','));
}

QStringList splitVersionLine(const QString &line)
{
    QStringList fields;
    QString rest = line;
    for (int i = 0; i < 4; ++i) {
        const qsizetype h = rest.indexOf(QLatin1Char('#'));
        if (h < 0) {
            fields << rest;
            rest.clear();
        } else {
            fields << rest.left(h);
            rest = rest.mid(h + 1, 100);
        }
    }
    return fields;
}

QString versionOnLine(const QString &text)
{
    const qsizetype v = text.indexOf(QLatin1String("'V"));
    QString s = v < 0 ? text.left(6) : text.mid(v + 1, 6);
    return s.leftJustified(6, QLatin1Char(' '), true);
}

QVector<VerEntry> preberiVerzije(db::TOracleSession &session, const QString &owner, const QString &typeList)
{
    QVector<VerEntry> entries;

    db::TOracleQuery quObjekti(&session);
    executeForOwner(quObjekti, QStringLiteral(
        "select object_type,object_name,timestamp from all_objects where owner = :upor and object_type in "
        "('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY') order by object_type,object_name"), owner);
    for (; !quObjekti.Eof(); quObjekti.Next()) {
        VerEntry e;
        e.type = quObjekti.FieldAsString(0);
        e.name = quObjekti.FieldAsString(1);
        e.timestamp = quObjekti.FieldAsString(2);
        if (!typeListed(e.type, typeList))
            continue;
        if (entries.size() >= kMaxVerObjects)
            throw db::EOracleError(20000, QStringLiteral("ORA-20000: more than %1 objects of the listed types in %2")
                                              .arg(kMaxVerObjects).arg(owner));
        entries << e;
    }

    db::TOracleQuery quVerObjekti(&session);
    executeForOwner(quVerObjekti, QStringLiteral(
        "select name,type,text from all_source where owner = :upor and text like '%VESK_VERSION%' "
        "order by type,name,line"), owner);
    for (; !quVerObjekti.Eof(); quVerObjekti.Next()) {
        const QString text = quVerObjekti.FieldAsString(2);
        if (!text.contains(QLatin1String("VESK_VERSION")))
            continue;   // the filter above ignores case on some databases
        if (VerEntry *e = findEntry(entries, quVerObjekti.FieldAsString(1), quVerObjekti.FieldAsString(0)))
            e->version = versionOnLine(text);
    }

    db::TOracleQuery quVerTrigger(&session);
    executeForOwner(quVerTrigger,
                    QStringLiteral("select trigger_name,trigger_body from all_triggers where owner = :upor order by trigger_name"),
                    owner);
    for (; !quVerTrigger.Eof(); quVerTrigger.Next()) {
        const QString body = quVerTrigger.FieldAsString(1);
        const qsizetype at = body.indexOf(QLatin1String("VESK_VERSION"));
        if (at < 0)
            continue;
        if (VerEntry *e = findEntry(entries, QStringLiteral("TRIGGER"), quVerTrigger.FieldAsString(0)))
            e->version = versionOnLine(body.mid(at, 50));
    }
    return entries;
}

QVector<VerRow> compareVersions(const QStringList &fileLines, QVector<VerEntry> &entries,
                                const QString &typeList, bool compareTimestamp, const QString &notExist)
{
    QVector<VerRow> rows;
    const QString blank = QString::fromLatin1(kNoVersion);
    for (const QString &line : fileLines) {
        const QStringList f = splitVersionLine(line);
        const QString &type = f[0], &name = f[1], &version = f[2], &timestamp = f[3];
        if (!typeListed(type, typeList))
            continue;
        if (VerEntry *e = findEntry(entries, type, name)) {
            if (e->version != blank) {
                if (e->version != version)
                    rows << VerRow{type, name, version, e->version};
                else if (compareTimestamp && e->timestamp < timestamp)
                    rows << VerRow{type, name, timestamp, e->timestamp};
            }
            e->flag = QLatin1Char('B');
        } else if (version != blank && version != QLatin1String("V00.00")) {
            rows << VerRow{type, name, version, QStringLiteral("not EXIST")};
        }
    }
    for (const VerEntry &e : entries)
        if (e.flag == QLatin1Char('O') && typeListed(e.type, typeList) && e.version != blank)
            rows << VerRow{e.type, e.name, notExist, e.version};
    return rows;
}

QStringList versionFileLines(const QVector<VerEntry> &entries)
{
    QStringList lines;
    for (const VerEntry &e : entries) {
        const QString v = e.version.isEmpty() ? QString::fromLatin1(kNoVersion) : e.version;
        lines << e.type + QLatin1Char('#') + e.name + QLatin1Char('#') + v + QLatin1Char('#') + e.timestamp +
                     QLatin1Char('#');
    }
    return lines;
}

QVector<VerRow> versionListRows(const QVector<VerEntry> &entries, const QString &typeList)
{
    QVector<VerRow> rows;
    QString lastType;
    bool first = true;
    for (const VerEntry &e : entries) {
        if (!typeListed(e.type, typeList))
            continue;
        rows << VerRow{first || e.type != lastType ? e.type : QString(), e.name, QString(), e.version};
        lastType = e.type;
        first = false;
    }
    return rows;
}

} // namespace vesk::devtools
