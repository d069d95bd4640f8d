#pragma once
// Hosted installations: several copies of the schemas "TLVR" and "ZENTOR" in one
// database, listed in the register VESK_UTIL.VESK_INSTALATIONS. A program that
// works as one of them puts its users in place of "TLVR" and "ZENTOR".
#include <QString>

namespace vesk {

// One register row.
struct HostedInstallation {
    QString userTlvr, passTlvr;
    QString userZentor, passZentor;
    QString instance;
    int userIndex = 0;
    QString scriptStatus;  // LastScriptStatus, read where the whole row is selected
};

// The register row at the current row of a query or dataset over VESK_INSTALATIONS
// (without scriptStatus).
template <class Q>
HostedInstallation hostedInstallationRow(const Q &q)
{
    HostedInstallation r;
    r.userIndex = int(q.FieldAsInteger(QStringLiteral("USERINDEX")));
    r.instance = q.FieldAsString(QStringLiteral("INSTANCE"));
    r.userTlvr = q.FieldAsString(QStringLiteral("USER_TLVR"));
    r.passTlvr = q.FieldAsString(QStringLiteral("PASS_TLVR"));
    r.userZentor = q.FieldAsString(QStringLiteral("USER_ZENTOR"));
    r.passZentor = q.FieldAsString(QStringLiteral("PASS_ZENTOR"));
    return r;
}

// The installation a program works as; both programs' state holds one.
struct HostedSubstitutes {
    int currUserIndex = -1;
    QString currInstanceAs;
    QString currUserAsTlvr, currPassAsTlvr;
    QString currUserAsZentor, currPassAsZentor;

    void workAs(const HostedInstallation &inst)
    {
        currUserIndex = inst.userIndex;
        currInstanceAs = inst.instance;
        currUserAsTlvr = inst.userTlvr;
        currPassAsTlvr = inst.passTlvr;
        currUserAsZentor = inst.userZentor;
        currPassAsZentor = inst.passZentor;
    }
};

} // namespace vesk
