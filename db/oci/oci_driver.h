// Driver over the Oracle client library (OCI), loaded at run time.
#pragma once

#include "db/driver.h"

namespace vesk::db::oci {

// Serves every database name the local driver does not claim. The client
// library is looked for at the first logon; without one that logon fails with
// a message that says how to install it.
class OciDriver : public driver::Driver {
public:
    bool claims(const QString &database) const override;
    std::unique_ptr<driver::Connection> logon(const QString &user, const QString &password,
                                              const QString &database, driver::ConnectMode mode) override;
};

// Makes the Oracle driver the one for non-local names (call once at start-up).
void registerOciDriver();

// "user/password@database" as VESK_TEST_ORACLE gives it; the password may
// hold "/" and "@" (the first "/" and the last "@" split). False when a part is missing.
bool parseLogonString(const QString &text, QString &user, QString &password, QString &database);

// Turns a byte offset into the UTF-8 statement text into a 1-based line and
// a 1-based character position in that line.
void offsetToLinePosition(const QByteArray &utf8, int offset, int &line, int &position);

} // namespace vesk::db::oci
