/*
 * Gathers facts about the connected database around a login and puts many of them into the shared
 * MainState. Most functions run a query with bound values and turn a database error into a
 * default, so that optional tables, links and packages may be absent. The admin check reports the
 * error to its caller instead, while the rollback segment switch and the session list let it
 * through.
 */
#include "shell/mainDb.h"

#include "db/oracle.h"
#include "shell/queryBind.h"
#include "shell/services.h"

namespace vesk {

using db::EOracleError;
using db::TOracleQuery;
using db::TOracleSession;

namespace {
const QStringList kPrivileged = {"SYS", "SYSTEM", "TLVR", "ZENTOR", "VESK_SERVIS", "VESK_UTIL",
                                 "VESK_AUDIT", "BLOB", "DORLIN"};

// Reads a flag stored either as a number or as text. Null is false, and a text that parses as a
// number is true unless zero. Otherwise the first letter decides: "1", "Yes" and "true" are true;
// "0" and "N" are false.
bool fieldAsBoolean(const TOracleQuery &q, const QString &name)
{
    if (q.FieldIsNull(name))
        return false;
    const QVariant v = q.Field(name);
    bool isNum = false;
    const double d = v.toString().toDouble(&isNum);
    if (isNum)
        return d != 0;
    const QString s = v.toString().trimmed().toUpper();
    return s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'));
}

// Returns the first column of the first row as a number. Callers cannot tell a true zero from a
// failed query, so it suits only questions where both mean the same.
int countOf(TOracleSession &s, const QString &sql, const QVariantMap &binds = {})
{
    try {
        TOracleQuery q(&s);
        q.SQL = sql;
        for (auto it = binds.begin(); it != binds.end(); ++it)
            bindString(q, it.key(), it.value());
        q.Execute();
        return q.Eof() ? 0 : int(q.FieldAsInteger(0));
    } catch (const EOracleError &) {
        // The count is a probe: a table or link that cannot be read counts as none.
        return 0;
    }
}
} // namespace

bool jePrivilegiranUporabnik(const QString &user, const QString &extra)
{
    const QString u = user.trimmed();
    for (const QString &p : kPrivileged)
        if (u.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    // Site names may have spaces around the commas: "ANA, BOR" splits into "ANA" and " BOR", and
    // the trim below lets the second match "bor".
    for (const QString &p : extra.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (u.compare(p.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AdminCheck preveriAdmina(TOracleSession &mainSession, const QString &user)
{
    AdminCheck r;
    try {
        TOracleQuery q(&mainSession);
        q.SQL = QStringLiteral(
            "select ROWID,USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB,USERADMI, "
            "TLVR.PCKVESKLOG.USERISVALID(USERDEF1) as UserIsValid\n"
            "from TLVR.ISEC_USERS\n"
            "where UPPER(USERNAME)=UPPER(:USERNAME)");
        bindString(q, QStringLiteral("USERNAME"), user);
        q.Execute();
        // An unknown user and a user without the flag are both Refused. Eof is tested first
        // because the flag can only be read from a row.
        r.result = (!q.Eof() && fieldAsBoolean(q, QStringLiteral("USERADMI"))) ? AdminCheck::Admin : AdminCheck::Refused;
    } catch (const EOracleError &e) {
        // Kept apart from Refused so that the caller can tell a broken query from a missing right
        // and show the message.
        r.result = AdminCheck::QueryFailed;
        r.error = e.Message();
    }
    return r;
}

// The comparison is exact and Oracle stores unquoted names in upper case, so owner and table must
// be passed in upper case. ALL_TABLES lists only what the session may access, so a table without
// rights counts as absent.
bool obstajaTabela(TOracleSession &s, const QString &owner, const QString &table)
{
    return countOf(s, QStringLiteral("select count(*) stevilo from all_tables\nwhere owner=:lastnik and table_name=:tabela"),
                   {{QStringLiteral("lastnik"), owner}, {QStringLiteral("tabela"), table}}) > 0;
}

// Decides where the audit tables are. More than five on the linked host give "Z"; otherwise the
// local ones decide, with six or more giving "L" and fewer "N". So 6 remote gives "Z", 5 remote
// and 6 local give "L", and 5 of each give "N".
QString najdiAuditHost(TOracleSession &s, MainState &st)
{
    st.p_hostAuditUpor.clear();
    st.p_hostAuditHost.clear();
    // In Oracle even a select over a database link opens a transaction. The state is noted before
    // the probes so that the rollback at the end ends only a transaction they started, never the
    // caller's pending work.
    const bool wasInTransaction = s.InTransaction();
    int count = 0;
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("select username,host from user_db_links where user='TLVR' and db_link='VESKAUDT'");
        q.Execute();
        if (!q.Eof()) {
            st.p_hostAuditUpor = q.FieldAsString(QStringLiteral("USERNAME"));
            st.p_hostAuditHost = q.FieldAsString(QStringLiteral("HOST"));
            // A failure on the remote side is caught inside countOf and arrives here as 0, which
            // leads to the local count as well.
            count = countOf(s, QStringLiteral("select count(*) vseh from all_tables@") + st.p_hostAuditHost
                                   + QStringLiteral(" where owner=:lastnik and  table_name like 'AUD_%'"),
                            {{QStringLiteral("lastnik"), st.p_hostAuditUpor}});
        }
    } catch (const EOracleError &) {
        // The audit host cannot be read: count stays 0, so the local AUD_ tables decide below.
    }
    QString result = QStringLiteral("Z");
    if (count <= 5) {
        count = countOf(s, QStringLiteral("select count(*) vseh from all_tables where owner='TLVR' and  table_name like 'AUD_%'"));
        result = count < 6 ? QStringLiteral("N") : QStringLiteral("L");
    }
    try {
        if (!wasInTransaction && s.InTransaction())
            s.Rollback();
    } catch (const EOracleError &) {
        // Only the probe queries ran; a failed rollback leaves the answer above as it is.
    }
    return result;
}

// An unknown name, an empty value and a failed query all come back as an empty string.
QString GetParam107(TOracleSession &s, const QString &name)
{
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("select val1_107 value from tlvr.pr107par where attr_007=:ime");
        bindString(q, QStringLiteral("ime"), name);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    } catch (const EOracleError &) {
        // A missing parameter table reads as an empty value.
        return {};
    }
}

void BeriParameter(TOracleSession &s, const QString &key, QString &value, QString &description)
{
    // Cleared before anything can return, so the caller never takes an earlier value for the
    // answer. getOracleVersion relies on this when it tests for an empty value.
    value.clear();
    description.clear();
    if (!obstajaTabela(s, QStringLiteral("VESK_UTIL"), QStringLiteral("TALVORESYS")))
        return;
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral(" select sysVred,sysOpis from vesk_util.talvoreSys \n   where sysSprem=:sprem");
        bindString(q, QStringLiteral("sprem"), key);
        q.Execute();
        if (!q.Eof()) {
            value = q.FieldAsString(0);
            description = q.FieldAsString(1);
        }
    } catch (const EOracleError &) {
        // No parameter table: value and description stay empty and the caller falls back.
    }
}

// Tries the sources in turn: the stored parameter, the V$VERSION banner, then the compatible
// parameter. A stored value wins, and no version query runs then. The text "8.xxx" marks that
// nothing better was found.
void getOracleVersion(TOracleSession &mainSession, TOracleSession &s, MainState &st, QString &minor, QString &major)
{
    QString full, description;
    BeriParameter(mainSession, QStringLiteral("OracleVersion"), full, description);
    if (full.isEmpty()) {
        // Stays in place when the view answers without a row, which the test further down treats
        // like a failed query.
        full = QStringLiteral("8.xxx");
        try {
            TOracleQuery q(&s);
            q.SQL = QStringLiteral("select * from V$VERSION where upper(banner) like 'ORACLE%'");
            q.Execute();
            if (!q.Eof())
                full = versionFromBanner(q.FieldAsString(0));
        } catch (const EOracleError &) {
            // V$VERSION needs a dictionary privilege: the compatible parameter is asked next.
            full.clear();
        }
        if (full.isEmpty() || full == QLatin1String("8.xxx")) {
            full = QStringLiteral("8.xxx");
            try {
                TOracleQuery q(&s);
                q.SQL = QStringLiteral("select value from v$parameter where name='compatible'");
                q.Execute();
                // An empty parameter value is passed over so that the "8.xxx" marker survives it.
                if (!q.Eof() && !q.FieldAsString(0).isEmpty())
                    full = q.FieldAsString(0);
            } catch (const EOracleError &) {
                // Neither view is readable: the version stays "8.xxx".
            }
        }
    }
    st.ORACLEVersionAll = full;
    // The marker holds no real minor number, so it is mapped to 8 and 0 by hand instead of being
    // parsed.
    if (full == QLatin1String("8.xxx")) {
        major = QStringLiteral("8");
        minor = QStringLiteral("0");
        return;
    }
    // Major goes first here, whereas this function's own parameters list minor first. All are
    // strings, so a swap would compile unnoticed.
    parseOracleVersion(full, major, minor);
}

// Does nothing without a connection or when CurrentUserIpl is empty, since that value is the
// argument of the package call.
void nastaviLogParam(TOracleSession &s, const MainState &st)
{
    if (!s.Connected() || st.CurrentUserIpl.isEmpty())
        return;
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("select status from ALL_objects where object_name='PCKLOGPARAM'\n       and owner=:lastnik");
        bindString(q, QStringLiteral("lastnik"), st.currMoreInstall ? st.connUser : QStringLiteral("TLVR"));
        q.Execute();
        // ALL_OBJECTS holds a package and its body as separate rows, and one invalid row is enough
        // to skip the call. With no row at all the call is still tried, and its error is swallowed
        // below.
        for (; !q.Eof(); q.Next())
            if (q.FieldAsString(0) != QLatin1String("VALID"))
                return;
        TOracleQuery b(&s);
        // The unqualified name resolves from the connected user's schema, matching the owner
        // checked above; the other branch names tlvr in both places.
        b.SQL = st.currMoreInstall ? QStringLiteral("begin\n  pckLogParam.InitParam(:upor);\nend;")
                                   : QStringLiteral("begin\n  tlvr.pckLogParam.InitParam(:upor);\nend;");
        bindString(b, QStringLiteral("upor"), st.CurrentUserIpl);
        b.Execute();
    } catch (const EOracleError &) {
        // The log parameters only serve the application's own logging; the login stands without them.
    }
}

// Builds two parallel lists: entry i of p_objektiLastnik is an owner and entry i of p_objektiNiz
// that owner's objects, with p_objektiStevec as their common length. All three are reset first, so
// without a connection they end up empty.
void preberiObjekte(TOracleSession &s, MainState &st)
{
    st.p_objektiStevec = 0;
    st.p_objektiLastnik.clear();
    st.p_objektiNiz.clear();
    if (!s.Connected())
        return;
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral(
            "select owner, object_name from ALL_OBJECTS\n"
            "where owner not in ('SYSTEM','SYS')  and\n"
            "length(object_name)>7  and\n"
            "object_type in ('TABLE','PROCEDURE','SEQUENCE','PACKAGE','FUNCTION')\n"
            "order by owner");
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            const QString owner = q.FieldAsString(0);
            // Comparing with the last owner alone is enough because the query sorts by owner;
            // without that order an owner could appear twice. The count is tested first because
            // last() must not be called on an empty list.
            if (st.p_objektiStevec == 0 || st.p_objektiLastnik.last() != owner) {
                // The limit is tested only when a new owner begins, so the 200th owner still gets
                // its full object list.
                if (st.p_objektiStevec >= 200)
                    break;
                st.p_objektiLastnik << owner;
                // The leading separator puts a semicolon on both sides of every name, as in
                // ";ORDERS_A;ORDERS_B;", so a search for ";ORDERS_A;" finds whole names only.
                st.p_objektiNiz << QStringLiteral(";");
                ++st.p_objektiStevec;
            }
            st.p_objektiNiz.last() += q.FieldAsString(1) + QLatin1Char(';');
        }
    } catch (const EOracleError &) {
        // The owner lists are a convenience: they stay as far as they were read.
    }
}

// Applies only when currMoreInstall is set. The user is looked up both as a registered user of an
// installation and as one of its two schema owners; union merges identical rows, and the first row
// fetched is handed to workAs.
void najdiglavnegaUserja(TOracleSession &s, MainState &st)
{
    if (!st.currMoreInstall || !s.Connected())
        return;
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral(
            "select instance,userIndex,user_TLVR,USER_ZENTOR,pass_tlvr,pass_zentor\n"
            "from  VESK_UTIL.VESK_INSTALATIONS\n"
            "where userIndex in\n"
            "(select userindex from VESK_UTIL.VESK_INST_USERS  where username=:upor )\n"
            "union\n"
            "select instance,userIndex,user_TLVR,USER_ZENTOR,pass_tlvr,pass_zentor\n"
            "from  VESK_UTIL.VESK_INSTALATIONS\n"
            "where (user_tlvr=:upor or user_zentor=:upor)");
        // The name occurs three times in the statement but is bound once, by name.
        bindString(q, QStringLiteral("upor"), st.connUser);
        q.Execute();
        if (q.Eof())
            return;
        st.workAs(hostedInstallationRow(q));
    } catch (const EOracleError &) {
        // No register or no row for this user: the plain schema names stay.
    }
}

QString smeLargeRB(TOracleSession &s)
{
    try {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral(" select TLVR.PCKLogParam.CanUseLargeRB largeRB from dual");
        q.Execute();
        // No row gives an empty string, which differs from the "D" of a failed query. Oracle folds
        // the unquoted alias to upper case, hence LARGERB.
        return q.Eof() ? QString() : q.FieldAsString(QStringLiteral("LARGERB"));
    } catch (const EOracleError &) {
        // Asked of an older schema without the function: the segment may be used.
        return QStringLiteral("D");
    }
}

// Nothing is caught here, so a caller cannot mistake a failed switch for a successful one.
void activateLargeRB(TOracleSession &s, const QString &name, const QString &mode)
{
    TOracleQuery q(&s);
    q.SQL = QStringLiteral("begin\nvesk_util.activateLARGERB(:ime,:nacin);\nend;");
    bindString(q, QStringLiteral("ime"), name);
    bindString(q, QStringLiteral("nacin"), mode);
    q.Execute();
}

// The inner query finds holders of the role who were also granted a RESTRICTED privilege directly;
// sessions of other users are listed. Database errors reach the caller.
QString neomejeneSejeText(TOracleSession &s)
{
    TOracleQuery q(&s);
    q.SQL = QStringLiteral(
        "select userName,osUser,terminal,program from v$session\n"
        "where username not in (\n"
        "select grantee from dba_role_privs\n"
        "where granted_role=:grupa and\n"
        "exists (select grantee from dba_sys_privs where grantee=dba_role_privs.grantee and\n"
        "privilege like '%RESTRICTED%')\n"
        ")");
    bindString(q, QStringLiteral("grupa"), QStringLiteral("ZDR"));
    q.Execute();
    QString text;
    // The output order differs from the select: user, program, terminal, then operating system
    // user.
    for (; !q.Eof(); q.Next())
        text += q.FieldAsString(0) + QLatin1Char(' ') + q.FieldAsString(3) + QLatin1Char(' ')
            + q.FieldAsString(2) + QLatin1Char(' ') + q.FieldAsString(1) + QLatin1String("\r\n");
    return text;
}

} // namespace vesk
