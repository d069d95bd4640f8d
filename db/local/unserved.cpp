#include "db/local/unserved.h"

#include <QHash>
#include <cstring>

namespace vesk::db::local {

const std::vector<Unserved> &unservedList() {
    using U = Unserved;
    static const std::vector<Unserved> list{
        // statements
        {U::Statement, "CALL", "CALL"},
        {U::Statement, "EXPLAIN", "EXPLAIN"},
        {U::Statement, "FLASHBACK", "FLASHBACK"},
        {U::Statement, "PURGE", "PURGE"},
        {U::Statement, "AUDIT", "AUDIT"},
        {U::Statement, "NOAUDIT", "NOAUDIT"},
        // clauses
        {U::Clause, "CONNECT BY", "a hierarchical query (CONNECT BY)"},
        {U::Clause, "PIVOT", "PIVOT"},
        {U::Clause, "UNPIVOT", "UNPIVOT"},
        {U::Clause, "INTERVAL", "an INTERVAL literal"},
        {U::Clause, "ROW LIMIT", "a row limit (OFFSET / FETCH FIRST)"},
        {U::Clause, "WITHIN GROUP", "an ordered aggregate (WITHIN GROUP, KEEP)"},
        {U::Clause, "ROLLUP", "ROLLUP, CUBE and GROUPING SETS"},
        {U::Clause, "APPLY", "APPLY"},
        {U::Clause, "MULTITABLE INSERT", "a multitable INSERT"},
        {U::Clause, "DEFAULT", "DEFAULT as a value"},
        {U::Clause, "ANY", "a comparison with ANY, SOME or ALL of this form"},
        {U::Clause, "VIEW DML", "INSERT, UPDATE or DELETE through a view"},
        // calls over a database link
        {U::Call, "REMOTE CALL", "a function or procedure called over a database link"},
        // functions
        {U::Function, "ORA_HASH", "ORA_HASH"},
        {U::Function, "DUMP", "DUMP"},
        {U::Function, "STANDARD_HASH", "STANDARD_HASH"},
        {U::Function, "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {U::Function, "LOCALTIMESTAMP", "LOCALTIMESTAMP"},
        {U::Function, "SESSIONTIMEZONE", "SESSIONTIMEZONE"},
        {U::Function, "DBTIMEZONE", "DBTIMEZONE"},
        {U::Function, "FROM_TZ", "FROM_TZ"},
        {U::Function, "TZ_OFFSET", "TZ_OFFSET"},
        {U::Function, "SYS_EXTRACT_UTC", "SYS_EXTRACT_UTC"},
        {U::Function, "NUMTODSINTERVAL", "NUMTODSINTERVAL"},
        {U::Function, "NUMTOYMINTERVAL", "NUMTOYMINTERVAL"},
        {U::Function, "TO_DSINTERVAL", "TO_DSINTERVAL"},
        {U::Function, "TO_YMINTERVAL", "TO_YMINTERVAL"},
        {U::Function, "SCN_TO_TIMESTAMP", "SCN_TO_TIMESTAMP"},
        {U::Function, "TIMESTAMP_TO_SCN", "TIMESTAMP_TO_SCN"},
        {U::Function, "CONVERT", "CONVERT"},
        {U::Function, "UNISTR", "UNISTR"},
        {U::Function, "ASCIISTR", "ASCIISTR"},
        {U::Function, "COMPOSE", "COMPOSE"},
        {U::Function, "DECOMPOSE", "DECOMPOSE"},
        {U::Function, "NLSSORT", "NLSSORT"},
        {U::Function, "NLS_INITCAP", "NLS_INITCAP"},
        {U::Function, "NLS_CHARSET_NAME", "NLS_CHARSET_NAME"},
        {U::Function, "NLS_CHARSET_ID", "NLS_CHARSET_ID"},
        {U::Function, "TO_MULTI_BYTE", "TO_MULTI_BYTE"},
        {U::Function, "TO_SINGLE_BYTE", "TO_SINGLE_BYTE"},
        {U::Function, "TO_BINARY_DOUBLE", "TO_BINARY_DOUBLE"},
        {U::Function, "TO_BINARY_FLOAT", "TO_BINARY_FLOAT"},
        {U::Function, "TO_LOB", "TO_LOB"},
        {U::Function, "TO_NCLOB", "TO_NCLOB"},
        {U::Function, "RAWTONHEX", "RAWTONHEX"},
        {U::Function, "CHARTOROWID", "CHARTOROWID"},
        {U::Function, "ROWIDTOCHAR", "ROWIDTOCHAR"},
        {U::Function, "BFILENAME", "BFILENAME"},
        {U::Function, "NANVL", "NANVL"},
        {U::Function, "WIDTH_BUCKET", "WIDTH_BUCKET"},
        {U::Function, "SYS_CONNECT_BY_PATH", "SYS_CONNECT_BY_PATH"},
        {U::Function, "LISTAGG", "LISTAGG"},
        {U::Function, "PERCENTILE_CONT", "PERCENTILE_CONT"},
        {U::Function, "PERCENTILE_DISC", "PERCENTILE_DISC"},
        {U::Function, "GROUPING", "GROUPING"},
        {U::Function, "GROUPING_ID", "GROUPING_ID"},
        {U::Function, "GROUP_ID", "GROUP_ID"},
        {U::Function, "APPROX_COUNT_DISTINCT", "APPROX_COUNT_DISTINCT"},
        {U::Function, "COLLECT", "COLLECT"},
        {U::Function, "CARDINALITY", "CARDINALITY"},
        {U::Function, "REGR_SLOPE", "REGR_SLOPE"},
        {U::Function, "REGR_INTERCEPT", "REGR_INTERCEPT"},
        {U::Function, "REGR_COUNT", "REGR_COUNT"},
        {U::Function, "REGR_R2", "REGR_R2"},
        {U::Function, "REGR_AVGX", "REGR_AVGX"},
        {U::Function, "REGR_AVGY", "REGR_AVGY"},
        {U::Function, "REGR_SXX", "REGR_SXX"},
        {U::Function, "REGR_SYY", "REGR_SYY"},
        {U::Function, "REGR_SXY", "REGR_SXY"},
        {U::Function, "CORR_S", "CORR_S"},
        {U::Function, "CORR_K", "CORR_K"},
        {U::Function, "STATS_MODE", "STATS_MODE"},
        {U::Function, "XMLAGG", "XMLAGG"},
        {U::Function, "XMLELEMENT", "XMLELEMENT"},
        {U::Function, "XMLFOREST", "XMLFOREST"},
        {U::Function, "XMLTYPE", "XMLTYPE"},
        {U::Function, "EXTRACTVALUE", "EXTRACTVALUE"},
        {U::Function, "JSON_OBJECT", "JSON_OBJECT"},
        {U::Function, "JSON_ARRAY", "JSON_ARRAY"},
        {U::Function, "JSON_VALUE", "JSON_VALUE"},
        {U::Function, "JSON_QUERY", "JSON_QUERY"},
        {U::Function, "JSON_TABLE", "JSON_TABLE"},
        {U::Function, "JSON_EXISTS", "JSON_EXISTS"},
        {U::Function, "JSON_ARRAYAGG", "JSON_ARRAYAGG"},
        {U::Function, "JSON_OBJECTAGG", "JSON_OBJECTAGG"},
        {U::Function, "TREAT", "TREAT"},
        {U::Function, "DEREF", "DEREF"},
        {U::Function, "MAKE_REF", "MAKE_REF"},
        {U::Function, "SYS_TYPEID", "SYS_TYPEID"},
        {U::Function, "DBMS_PIPE.NEXT_ITEM_TYPE", "DBMS_PIPE.NEXT_ITEM_TYPE"},
    };
    return list;
}

namespace {
const QHash<QString, const Unserved *> &byKey() {
    static const QHash<QString, const Unserved *> index = [] {
        QHash<QString, const Unserved *> m;
        for (const Unserved &u : unservedList())
            m.insert(QString::number(int(u.kind)) + QLatin1Char(':') + QLatin1String(u.key), &u);
        return m;
    }();
    return index;
}
const Unserved *find(Unserved::Kind kind, const QString &key) {
    return byKey().value(QString::number(int(kind)) + QLatin1Char(':') + key);
}
}

const Unserved *unservedFunction(const QString &name) { return find(Unserved::Function, name); }

const Unserved *unservedStatement(const QString &word) { return find(Unserved::Statement, word); }

QString unservedWhat(const char *key) {
    for (const Unserved &u : unservedList())
        if ((u.kind == Unserved::Clause || u.kind == Unserved::Call) && std::strcmp(u.key, key) == 0)
            return QLatin1String(u.what);
    Q_ASSERT_X(false, "unservedWhat", key);
    return QLatin1String(key);
}

QString unservedMessage(const QString &what) {
    return QStringLiteral("unimplemented feature: %1 is not supported by the local database").arg(what);
}

} // namespace vesk::db::local
