#pragma once
// The application-user check that guards saving of server parameters: the
// session must be known to the application (its log parameters set, or a
// user of TLVR.ISEC_USERS, whose parameters are then set).
#include <QObject>

namespace vesk::db {
class TOracleSession;
}

namespace vesk {

class TdmUsers : public QObject {
    Q_OBJECT
public:
    explicit TdmUsers(db::TOracleSession *session, QObject *owner = nullptr);
    // Database errors pass to the caller.
    bool CanSaveParam();

private:
    db::TOracleSession *m_session;
};

} // namespace vesk
