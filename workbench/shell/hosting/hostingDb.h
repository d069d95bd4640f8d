#pragma once
// The work of the hosting window on the database, without widgets: the main
// session (the register, users, grants) and the installation session
// `osOracleTMP` logged on as an installation's schema user for one operation.
// Messages, questions and progress go through `HostingUi`, so tests and
// unattended runs drive it as the window does.
#include "db/oracle.h"
#include "shell/hosting/hostingRules.h"
#include "shell/mainState.h"

#include <functional>
#include <optional>

namespace vesk::hosting {

// A register row from the current row of a query or dataset over VESK_INSTALATIONS.
template <class Q>
Instalacija vrsticaInstalacije(const Q &q)
{
    Instalacija r{hostedInstallationRow(q)};
    r.userName = q.FieldAsString(QStringLiteral("USERNAME"));
    r.fullName = q.FieldAsString(QStringLiteral("FULLNAME"));
    return r;
}

struct HostingUi {
    std::function<void(const QString &)> inform;   // a message box
    std::function<bool(const QString &)> askYes;   // a warning with Yes and No
    std::function<void()> progress;                // pending messages processed
};

class THosting {
public:
    THosting(db::TOracleSession &main, MainState &state, HostingUi ui);
    ~THosting();

    db::TOracleSession &osOracle;
    db::TOracleSession osOracleTMP;
    MainState &st;

    // The register ordered by index; `like` filters USERNAME.
    QVector<Instalacija> instalacije(const QString &like = QStringLiteral("%"));
    // Installations whose USERNAME owns invalid code or views.
    QVector<Instalacija> instalacijeZInvalidnimi();
    std::optional<Instalacija> instalacija(int userIndex);
    // Highest index (0 when empty) and highest instance of the register.
    std::pair<int, QString> zadnjiIndeks();

    // `izberiLastnika`: the installation becomes the main window's current one;
    // returns the owner shown (TLVR or ZENTOR user).
    QString izberiLastnika(const Instalacija &inst, bool tlvr);
    // Logs `osOracleTMP` on as the current TLVR ("TLVR") or ZENTOR user.
    bool prijavaInstalacije(const Instalacija &inst, const QString &kind);
    // Runs a statement on the main session; false after a reported error.
    bool izvediUkaz(const QString &sql, bool report);

    // Empty when the row's users and passwords may go into user statements.
    QString preveriVrstico(const Instalacija &row) const;
    // Stores a register row (insert or update) and commits; refused, with nothing
    // stored, when a user name or password is no plain identifier.
    bool shraniVrstico(const Instalacija &row, bool insert);
    // A new register row: its schema users, then the rights of that row.
    void novaInstalacijaPost(const Instalacija &row);
    // An edited row: ALTER USER for each changed password.
    void spremeniGesla(const Instalacija &row, const QString &staroTlvr, const QString &staroZentor);
    // `nastaviPravice`: "GRUPE" (role and object grants) or "USERJI" (application users).
    void nastaviPravice(const Instalacija &inst, const QString &kind);

    // Users of an installation in VESK_INST_USERS.
    QStringList uporabniki(int userIndex);
    // A new application user of `inst`: refused when no identifier or when any
    // installation already lists it; the Oracle user made when missing.
    bool dodajUporabnika(const Instalacija &inst, const QString &name);
    // After the warning: "drop user" then the row, and a message; a failed drop keeps the row.
    bool brisiUporabnika(const QString &name);
    // Copies the installation's ISEC_USERS as application users; returns how many.
    int prepisiIzIsecUsers(const Instalacija &inst);
    // Removes the installation after the warning; its schema users stay.
    bool brisiInstalacijo(const Instalacija &inst);

    // Script deletion (every owner).
    QStringList skripteZaBrisanje(const PogojBrisanja &p);
    bool brisiSkripte(const PogojBrisanja &p);

    // Invalid code and views of `owner` in the order they are re-created.
    QVector<ObjektSheme> invalidniObjekti(db::TOracleSession &session, const QString &owner);
    // The text that re-creates an object of `owner`.
    QString sestaviDDL(db::TOracleSession &session, const ObjektSheme &o, const QString &owner);
    // `prevediObjekt` for each of the owner's invalid objects (errors ignored).
    void prevediInvalide(const QString &owner);
    // Re-creates the shown owner's invalid objects as that user; false when the
    // logon failed or the database rejected a text (its message in `napaka`).
    bool prevediKotUporabnik(const Instalacija &inst, bool zentor, QString *napaka = nullptr);
    // Re-creates the triggers that failed in the import; returns the "NOK:" lines.
    QStringList popraviIzLoga(const Instalacija &inst, const QString &dir);
    // The audit blocks of `folder`; returns the count of failed files, -1 when the logon failed.
    int prevediSpecialneBloke(const Instalacija &inst, const QString &folder);
    // Moves the installation's own VESK_EXS into VESK_UTIL.VESK_EXS once.
    bool prepisiVeskExs(const Instalacija &inst);

private:
    void inform(const QString &text) const;
    // A failed change of the register: rolled back and shown; always false.
    bool rolledBack(const db::EOracleError &e);
    void progress() const;
    void runPlan(const QList<QStringList> &plan);
    bool obstajaUporabnik(const QString &name);

    HostingUi ui;
};

// Logon failure text of the installation session.
QString neuspesnaPrijava(const QString &instance, const QString &user);

} // namespace vesk::hosting
