/*
 * Decides whether the session may save server parameters, and sets its log parameters where they
 * are still unset. CanSaveParam accepts a user already held by tlvr.pckLogParam; otherwise it
 * looks for the ISEC_USERS table, then for the logon name in it, and passes that row's USERDEF1 to
 * initParam. A missing table or user gives false.
 */
#include "admin/jobs/dmUser.h"

#include "db/oracle.h"

namespace vesk {

TdmUsers::TdmUsers(db::TOracleSession *session, QObject *owner) : QObject(owner), m_session(session) {}

bool TdmUsers::CanSaveParam()
{
    db::TOracleQuery quUser(m_session);
    quUser.SQL = QStringLiteral("select tlvr.pckLogParam.getUser from dual");
    quUser.Execute();
    if (!quUser.Eof() && !quUser.FieldIsNull(0))
        return true;
    // ALL_TABLES lists only tables this session can access. With no row the check ends here,
    // because selecting from a table it cannot see would raise an error.
    db::TOracleQuery quExistsISEC_USERS(m_session);
    quExistsISEC_USERS.SQL = QStringLiteral("SELECT * FROM all_tables where table_name = 'ISEC_USERS'");
    quExistsISEC_USERS.Execute();
    if (quExistsISEC_USERS.Eof())
        return false;
    db::TOracleQuery quExistUserInISEC_USERS(m_session);
    quExistUserInISEC_USERS.SQL =
        QStringLiteral("select USER__ID, USERNAME, USERDEF1 from TLVR.ISEC_USERS where UPPER(USERNAME)=UPPER(:USERNAME)");
    quExistUserInISEC_USERS.DeclareVariable(QStringLiteral("USERNAME"), db::otString);
    quExistUserInISEC_USERS.SetVariable(QStringLiteral("USERNAME"), m_session->LogonUsername);
    quExistUserInISEC_USERS.Execute();
    if (quExistUserInISEC_USERS.Eof() || quExistUserInISEC_USERS.FieldIsNull(QStringLiteral("USER__ID")))
        return false;
    db::TOracleQuery quUserLogin(m_session);
    quUserLogin.SQL = QStringLiteral("BEGIN tlvr.pckLogParam.initParam(:USERDEF1); END;");
    quUserLogin.DeclareVariable(QStringLiteral("USERDEF1"), db::otString);
    quUserLogin.SetVariable(QStringLiteral("USERDEF1"), quExistUserInISEC_USERS.Field(QStringLiteral("USERDEF1")));
    quUserLogin.Execute();
    return true;
}

} // namespace vesk
