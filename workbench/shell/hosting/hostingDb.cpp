/*
 * Keeps the registry of hosted installations in vesk_util and manages the database users, rights,
 * scripts and invalid objects that belong to them. The main session osOracle serves the registry
 * and much of the DDL, while osOracleTMP is logged on as an installation's own user for work that
 * must run under that name. Credentials travel through the shared MainState: they are put there
 * first, and the logon then reads them. Statement texts and plans come from helper functions; the
 * methods here run them and report through the optional ui callbacks. Plain registry reads let
 * EOracleError pass to the caller.
 */
#include "shell/hosting/hostingDb.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "shell/queryBind.h"
#include "shell/services.h"

#include <QFile>

namespace vesk::hosting {

using db::EOracleError;
using db::TOracleQuery;
using db::TOracleSession;

namespace {

// Shared by the search for installations with invalid objects and by the list of those objects, so
// both agree on which object types count. It is joined into the SQL as text because an IN list
// cannot be a single bind.
const QString kInvalidTypes =
    QStringLiteral("('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')");

// The caller sets the SQL and the binds first. No rows gives an empty vector, and a database error
// passes through to the caller.
QVector<Instalacija> vrstice(TOracleQuery &q)
{
    QVector<Instalacija> out;
    q.Execute();
    for (; !q.Eof(); q.Next())
        out << vrsticaInstalacije(q);
    return out;
}

// For statements without binds: names and values must already stand in the text. It throws
// EOracleError, and each caller decides whether a failure stops its work.
void exec(TOracleSession &s, const QString &sql)
{
    TOracleQuery q(&s);
    q.SQL = sql;
    q.Execute();
}

// Reads the first column of all rows into memory before returning, so a caller can change the same
// tables while it walks the list.
QStringList column(TOracleQuery &q)
{
    QStringList out;
    q.Execute();
    for (; !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    return out;
}

// False leaves `text` as it was and means the file could not be opened; an empty file is a success
// with empty text. The two callers differ: popraviIzLoga skips the pass, prevediSpecialneBloke
// counts a failure.
bool readText(const QString &path, QString &text)
{
    QFile f(resolvePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = fromAnsi(f.readAll());
    return true;
}

} // namespace

QString neuspesnaPrijava(const QString &instance, const QString &user)
{
    return QStringLiteral("Neuspešna prijava na instanco:") + instance + QStringLiteral("  uporabnik:") + user;
}

THosting::THosting(TOracleSession &main, MainState &state, HostingUi u) : osOracle(main), st(state), ui(std::move(u))
{
    osOracleTMP.ThreadSafe = true;
}

// Only the working session is closed here. The main session was handed in by the caller and stays
// logged on.
THosting::~THosting()
{
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
}

void THosting::inform(const QString &text) const
{
    if (ui.inform)
        ui.inform(text);
}

// Returns false in every case so that a catch block can end with `return rolledBack(e)`. The
// rollback comes before the message, so no row locks are held while the user reads it. It covers
// osOracle only; work on osOracleTMP needs its own rollback.
bool THosting::rolledBack(const EOracleError &e)
{
    osOracle.Rollback();
    inform(e.Message());
    return false;
}

void THosting::progress() const
{
    if (ui.progress)
        ui.progress();
}

QVector<Instalacija> THosting::instalacije(const QString &like)
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select * from vesk_util.vesk_instalations where userName like :inst  order by userIndex");
    // Oracle treats an empty string as NULL, and LIKE NULL matches no row. An empty filter
    // therefore becomes "%", which lists the installations instead of none.
    bindString(q, QStringLiteral("inst"), like.isEmpty() ? QStringLiteral("%") : like);
    return vrstice(q);
}

// An installation is found when its userName is the owner of at least one invalid object of the
// types above. The grouping reduces an owner with many invalid objects to one entry.
QVector<Instalacija> THosting::instalacijeZInvalidnimi()
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select * from vesk_util.vesk_instalations where userName in \n"
                           "   ( select owner userName from all_objects \n"
                           "     where  status='INVALID'   and\n"
                           "            object_type in ") +
            kInvalidTypes + QStringLiteral("\n     group by owner  )\norder by userIndex");
    return vrstice(q);
}

std::optional<Instalacija> THosting::instalacija(int userIndex)
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select * from vesk_util.vesk_instalations where userIndex = :userIndex");
    q.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
    q.SetVariable(QStringLiteral("userIndex"), userIndex);
    const QVector<Instalacija> r = vrstice(q);
    // An unknown index is a normal outcome, told apart from a database error, which is thrown.
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

std::pair<int, QString> THosting::zadnjiIndeks()
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select nvl(max(userIndex),0) zadnji, max(instance) instanca from vesk_util.vesk_instalations");
    // An aggregate without GROUP BY returns exactly one row, so no Eof check is needed. On an
    // empty table nvl turns the missing maximum into 0.
    q.Execute();
    return {q.FieldAsString(0).toInt(), q.FieldAsString(1)};
}

// Puts both pairs of credentials into the shared state whatever `tlvr` says; the flag only picks
// which user name is returned. Call it before prijavaInstalacije, which takes the credentials from
// there.
QString THosting::izberiLastnika(const Instalacija &inst, bool tlvr)
{
    st.currUserAsTlvr = inst.userTlvr;
    st.currPassAsTlvr = inst.passTlvr;
    st.currUserAsZentor = inst.userZentor;
    st.currPassAsZentor = inst.passZentor;
    return tlvr ? inst.userTlvr : inst.userZentor;
}

// Only the instance and the texts of the messages come from `inst`; user and password are read
// from the shared state, so the caller must have filled it for the same installation. A kind other
// than "TLVR" means the ZENTOR user. After true the working session is connected and the caller
// has to log it off; after false the user has already been told why.
bool THosting::prijavaInstalacije(const Instalacija &inst, const QString &kind)
{
    const bool tlvr = kind == QLatin1String("TLVR");
    // One working session serves all installations, so a logon left from earlier work is closed
    // before the new credentials are set.
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    osOracleTMP.LogonDatabase = inst.instance;
    osOracleTMP.LogonUsername = tlvr ? st.currUserAsTlvr : st.currUserAsZentor;
    osOracleTMP.LogonPassword = tlvr ? st.currPassAsTlvr : st.currPassAsZentor;
    // The message says whose logon failed and why.
    const QString napaka = neuspesnaPrijava(inst.instance, osOracleTMP.LogonUsername) + QStringLiteral("\r\n");
    // Stops before the database is asked, so the message can name the registry column that has to
    // be filled in instead of showing a general logon error.
    if (osOracleTMP.LogonPassword.isEmpty()) {
        inform(napaka + QStringLiteral("Geslo (") + (tlvr ? QStringLiteral("PASS_TLVR") : QStringLiteral("PASS_ZENTOR")) +
               QStringLiteral(") v registru instalacij ni vpisano."));
        return false;
    }
    try {
        osOracleTMP.LogOn();
    } catch (const EOracleError &e) {
        inform(napaka + e.Message());
        return false;
    }
    if (tlvr) {
        // inicializirajLog: the installation's own log parameters; they may be missing.
        try {
            TOracleQuery q(&osOracleTMP);
            q.SQL = QStringLiteral("begin\n  pckLogParam.InitParam(:ipl);\nend;");
            bindString(q, QStringLiteral("ipl"), st.CurrentUserIpl);
            q.Execute();
        } catch (const EOracleError &) {
            // Logging is optional for an installation; the logon stands.
        }
    }
    return true;
}

// With `report` false a failed statement also returns true, so the result says something only when
// `report` is true. Callers that pass false and need to know the outcome must look in the
// database, as dodajUporabnika does.
bool THosting::izvediUkaz(const QString &sql, bool report)
{
    try {
        exec(osOracle, sql);
        return true;
    } catch (const EOracleError &) {
        if (!report)
            return true;
        inform(QStringLiteral("NAPAKA: ") + sql);
        return false;
    }
}

// Returns the message for the first bad value, or an empty string when the row is fine. Empty
// values pass, since an installation may be registered without passwords or without a ZENTOR user.
// Passwords must be identifiers too, because users and passwords later go into DDL text, where
// binds are not possible.
QString THosting::preveriVrstico(const Instalacija &row) const
{
    const std::pair<const char *, QString> checks[] = {{"Uporabnik TLVR", row.userTlvr},
                                                       {"Geslo TLVR", row.passTlvr},
                                                       {"Uporabnik ZENTOR", row.userZentor},
                                                       {"Geslo ZENTOR", row.passZentor}};
    for (const auto &[what, value] : checks)
        if (!value.isEmpty() && !jeIdentifikator(value))
            return napakaIdentifikatorja(QString::fromUtf8(what), value);
    return {};
}

bool THosting::shraniVrstico(const Instalacija &row, bool insert)
{
    if (const QString e = preveriVrstico(row); !e.isEmpty()) {
        inform(e);
        return false;
    }
    try {
        TOracleQuery q(&osOracle);
        // Both statements use the same bind names, so one list of binds serves them. In the update
        // userIndex is the key that finds the row, so an index cannot be changed this way.
        q.SQL = insert ? QStringLiteral("insert into vesk_util.vesk_instalations\n"
                                        "  (userIndex, userName, fullName, instance, user_tlvr, pass_tlvr, user_zentor, pass_zentor)\n"
                                        "values (:userIndex, :userName, :fullName, :instance, :userTlvr, :passTlvr, :userZentor, :passZentor)")
                       : QStringLiteral("update vesk_util.vesk_instalations set userName = :userName, fullName = :fullName,\n"
                                        "  instance = :instance, user_tlvr = :userTlvr, pass_tlvr = :passTlvr,\n"
                                        "  user_zentor = :userZentor, pass_zentor = :passZentor\n"
                                        "where userIndex = :userIndex");
        q.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
        q.SetVariable(QStringLiteral("userIndex"), row.userIndex);
        const std::pair<const char *, QString> binds[] = {
            {"userName", row.userName}, {"fullName", row.fullName}, {"instance", row.instance},
            {"userTlvr", row.userTlvr}, {"passTlvr", row.passTlvr}, {"userZentor", row.userZentor},
            {"passZentor", row.passZentor}};
        for (const auto &[name, value] : binds)
            bindString(q, QLatin1String(name), value);
        q.Execute();
        osOracle.Commit();
        return true;
    } catch (const EOracleError &e) {
        return rolledBack(e);
    }
}

// Works on a row that is already stored: creates its schema users, then sets their rights. With
// TLVR complete and ZENTOR left empty, the loop creates one user, the password test below lets the
// row through, and nastaviPravice handles TLVR alone. With passTlvr empty, the method ends with
// the message and sets no rights.
void THosting::novaInstalacijaPost(const Instalacija &row)
{
    if (const QString e = preveriVrstico(row); !e.isEmpty()) {
        inform(e);
        return;
    }
    const std::pair<QString, QString> users[] = {{row.userTlvr, row.passTlvr}, {row.userZentor, row.passZentor}};
    for (const auto &[user, pass] : users) {
        if (user.isEmpty() || pass.isEmpty())
            continue;
        for (const QString &s : stavkiShemskegaUporabnika(user, pass)) {
            // A failed statement is shown to the user and the next one still runs, so a user that
            // already exists does not keep the other from being created.
            izvediUkaz(s, true);
            progress();
        }
    }
    // The rights need a logon as the installation's user: without its password
    // there is none (and no user was created). Say so once instead of failing logons.
    if (row.passTlvr.isEmpty() || (!row.userZentor.isEmpty() && row.passZentor.isEmpty())) {
        inform(QStringLiteral("Instalacija ") + row.userName +
               QStringLiteral(" je shranjena brez gesel: uporabnika brez gesla nista ustvarjena, pravice niso nastavljene.\r\n"
                              "Vpišite gesli (PASS_TLVR, PASS_ZENTOR), shranite in nastavite pravice."));
        return;
    }
    // The rights of the row just posted, not of whatever the installation list shows.
    nastaviPravice(row, QStringLiteral("GRUPE"));
}

// The row carries the new passwords and the two extra arguments the old ones. The statements run
// on the main session, and an error in one is reported without stopping the others.
void THosting::spremeniGesla(const Instalacija &row, const QString &staroTlvr, const QString &staroZentor)
{
    if (const QString e = preveriVrstico(row); !e.isEmpty()) {
        inform(e);
        return;
    }
    for (const QString &s : stavkiSpremembeGesel(row, staroTlvr, staroZentor))
        izvediUkaz(s, true);
}

// Needs osOracleTMP logged on as the user who gives the rights. For the plan {A, B}, {C} with A
// failing, B is skipped and C still runs. Failed statements are not reported, and progress
// advances once for each group, not for each statement.
void THosting::runPlan(const QList<QStringList> &plan)
{
    for (const QStringList &group : plan) {
        for (const QString &s : group) {
            try {
                exec(osOracleTMP, s);
            } catch (const EOracleError &) {
                // The rest of a group depends on its failed statement; the next group still runs.
                break;
            }
        }
        progress();
    }
}

// "GRUPE" sets rights on the objects of both schema users, each under its own logon. Any other
// kind handles the application users registered for the installation, under the TLVR logon alone.
// The working session is logged off again at the end.
void THosting::nastaviPravice(const Instalacija &inst, const QString &kind)
{
    // Both names are checked before anything is logged on or changed, because the plan puts them
    // into statement text. An empty name is allowed here; the ZENTOR part below is skipped for it.
    for (const QString &u : {inst.userTlvr, inst.userZentor})
        if (!u.isEmpty() && !jeIdentifikator(u)) {
            inform(napakaIdentifikatorja(QStringLiteral("Uporabnik"), u));
            return;
        }
    const bool grupe = kind == QLatin1String("GRUPE");
    st.currUserAsTlvr = inst.userTlvr;
    st.currPassAsTlvr = inst.passTlvr;
    // The other kind never logs on as ZENTOR, so the ZENTOR credentials in the shared state are
    // left alone there.
    if (grupe) {
        st.currUserAsZentor = inst.userZentor;
        st.currPassAsZentor = inst.passZentor;
    }
    // Reads through the working session, so it may only be called after a successful logon. The
    // list is complete before runPlan starts, and no query stays open on it while the rights
    // change.
    const auto objekti = [this](const QString &owner) {
        QVector<ObjektSheme> out;
        TOracleQuery q(&osOracleTMP);
        q.SQL = QStringLiteral("select object_name, object_type from all_objects where owner = :vUporabnik\n"
                               "and object_type in ('TABLE','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','VIEW')\n"
                               "order by object_type, object_name");
        bindString(q, QStringLiteral("vUporabnik"), owner);
        q.Execute();
        for (; !q.Eof(); q.Next())
            out.append({q.FieldAsString(0), q.FieldAsString(1)});
        return out;
    };
    if (grupe) {
        if (prijavaInstalacije(inst, QStringLiteral("TLVR"))) {
            try {
                runPlan(planPravic(inst.userTlvr, QStringLiteral("GX"), objekti(inst.userTlvr), {}));
            } catch (const EOracleError &e) {
                inform(e.Message());
            }
        }
        // Reached even when the TLVR part failed, since each part catches its own errors.
        // prijavaInstalacije closes the TLVR session before it logs on here.
        if (!inst.userZentor.isEmpty() && prijavaInstalacije(inst, QStringLiteral("ZENTOR"))) {
            try {
                runPlan(planPravic(inst.userZentor, QStringLiteral("X"), objekti(inst.userZentor), {}));
            } catch (const EOracleError &e) {
                inform(e.Message());
            }
        }
    } else if (prijavaInstalacije(inst, QStringLiteral("TLVR"))) {
        try {
            TOracleQuery q(&osOracleTMP);
            q.SQL = QStringLiteral("select u.userName from vesk_util.vesk_inst_users u, vesk_util.vesk_instalations i\n"
                                   "where u.userIndex = i.userIndex and i.userName = :vUporabnik order by u.userName");
            bindString(q, QStringLiteral("vUporabnik"), inst.userTlvr);
            runPlan(planPravic(inst.userTlvr, QStringLiteral("U"), {}, column(q)));
        } catch (const EOracleError &e) {
            inform(e.Message());
        }
    }
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
}

QStringList THosting::uporabniki(int userIndex)
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select userName from vesk_util.vesk_inst_users where userIndex = :userIndex order by userName");
    q.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
    q.SetVariable(QStringLiteral("userIndex"), userIndex);
    return column(q);
}

// The comparison is exact and Oracle keeps unquoted names in capitals, so `name` must already be
// in upper case.
bool THosting::obstajaUporabnik(const QString &name)
{
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral("select username from all_users where username = :upor");
    bindString(q, QStringLiteral("upor"), name);
    q.Execute();
    return !q.Eof();
}

bool THosting::dodajUporabnika(const Instalacija &inst, const QString &typed)
{
    // Typed " ana1 " becomes "ANA1", the form in which Oracle stores an unquoted name. Without
    // this the two lookups below would miss an existing user.
    const QString name = typed.trimmed().toUpper();
    if (const QString e = napakaIdentifikatorja(QStringLiteral("Uporabnik"), name); !e.isEmpty()) {
        inform(e);
        return false;
    }
    try {
        TOracleQuery check(&osOracle);
        // The search has no userIndex condition, so a user name can be registered for one
        // installation only.
        check.SQL = QStringLiteral("select userIndex from vesk_util.vesk_inst_users where userName = :upor");
        bindString(check, QStringLiteral("upor"), name);
        check.Execute();
        if (!check.Eof()) {
            inform(QStringLiteral("Izbrani uporabnik že obstaja ! Index: ") + QString::number(inst.userIndex) +
                   QStringLiteral("  ") + name);
            return false;
        }
        // A user already in the database is only registered, and its account stays untouched. For
        // a new one izvediUkaz runs without a report and returns true even on failure, so the
        // second obstajaUporabnik decides whether the follow-up statement makes sense.
        if (!obstajaUporabnik(name)) {
            const QStringList s = stavkiAplikacijskegaUporabnika(name);
            if (izvediUkaz(s[0], false) && obstajaUporabnik(name))
                izvediUkaz(s[1], false);
        }
        TOracleQuery ins(&osOracle);
        ins.SQL = QStringLiteral("insert into vesk_util.vesk_inst_users (userIndex, userName) values (:userIndex, :upor)");
        ins.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
        ins.SetVariable(QStringLiteral("userIndex"), inst.userIndex);
        bindString(ins, QStringLiteral("upor"), name);
        ins.Execute();
        osOracle.Commit();
        return true;
    } catch (const EOracleError &e) {
        return rolledBack(e);
    }
}

bool THosting::brisiUporabnika(const QString &name)
{
    if (ui.askYes && !ui.askYes(QStringLiteral("ALI ZARES HOČETE BRISATI UPORABNIKA ") + name +
                                         QStringLiteral(" IZ BAZE?  PAZLJIVO !!!")))
        return false;
    try {
        // DROP USER takes no bind, so the name goes into the text and has to be a plain
        // identifier. Throwing here sends a bad name down the same path as a database error,
        // before any statement has run.
        if (!jeIdentifikator(name))
            throw EOracleError(1935, EOracleError::format(1935, QStringLiteral("missing user or role name")));
        // Dropped before the registry row is deleted: there is no CASCADE, so Oracle refuses a
        // user who still owns objects, and the exception then leaves the registration in place.
        exec(osOracle, QStringLiteral("drop user ") + name);
        TOracleQuery q(&osOracle);
        q.SQL = QStringLiteral("delete vesk_util.vesk_inst_users where userName = :upor");
        bindString(q, QStringLiteral("upor"), name);
        q.Execute();
        osOracle.Commit();
    } catch (const EOracleError &e) {
        inform(e.Message());
        return false;
    }
    inform(QStringLiteral("Uporabnik ") + name + QStringLiteral(" je brisan"));
    return true;
}

// Returns the number of users processed, 0 also when the logon fails. The users come from the
// installation's own isec_users table, so the reading and renaming run on the working session.
int THosting::prepisiIzIsecUsers(const Instalacija &inst)
{
    izberiLastnika(inst, true);
    if (!prijavaInstalacije(inst, QStringLiteral("TLVR")))
        return 0;
    int copied = 0;
    try {
        TOracleQuery q(&osOracleTMP);
        // MINUS leaves out names already registered for the installation, so a repeated run takes
        // up only what is new.
        q.SQL = QStringLiteral("select upper(userName) userName from isec_users where upper(userName) <> 'TLVR'\n"
                               "minus\n"
                               "select u.userName from vesk_util.vesk_inst_users u, vesk_util.vesk_instalations i\n"
                               "where u.userIndex = i.userIndex and i.userName = :upor");
        bindString(q, QStringLiteral("upor"), inst.userName);
        for (const QString &u : column(q)) {
            progress();
            const QString n = kopiranUporabnik(inst.userIndex, u);
            // A name that cannot be used is reported and skipped before anything is written for
            // it; the remaining users go on.
            if (!jeIdentifikator(n)) {
                inform(napakaIdentifikatorja(QStringLiteral("Uporabnik"), n));
                continue;
            }
            TOracleQuery ins(&osOracleTMP);
            ins.SQL = QStringLiteral("insert into vesk_util.vesk_inst_users (userIndex, userName) values (:userIndex, :upor)");
            ins.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
            ins.SetVariable(QStringLiteral("userIndex"), inst.userIndex);
            bindString(ins, QStringLiteral("upor"), n);
            ins.Execute();
            TOracleQuery ren(&osOracleTMP);
            // The row in isec_users takes the same name as the registration, which is also what
            // lets the MINUS above recognise the user next time.
            ren.SQL = QStringLiteral("update isec_users set userName = :novo where upper(userName) = :staro");
            bindString(ren, QStringLiteral("novo"), n);
            bindString(ren, QStringLiteral("staro"), u);
            ren.Execute();
            const QStringList s = stavkiAplikacijskegaUporabnika(n);
            if (izvediUkaz(s[0], true) && izvediUkaz(s[1], true))
                osOracle.Commit();
            else
                osOracle.Rollback();
            ++copied;
        }
        osOracleTMP.Commit();
    } catch (const EOracleError &e) {
        // Commits in the error path as well, so users handled before the error keep their
        // registration and new name.
        osOracleTMP.Commit();
        inform(e.Message());
    }
    osOracleTMP.LogOff();
    return copied;
}

bool THosting::brisiInstalacijo(const Instalacija &inst)
{
    if (ui.askYes && !ui.askYes(QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!")))
        return false;
    // The registered users must be read now: the plan needs their names, and their rows are
    // deleted further down.
    const BrisanjeInstalacije plan = planBrisanja(inst, uporabniki(inst.userIndex));
    // Names that are not valid identifiers are only reported; no DROP is run for them.
    for (const QString &name : plan.zavrnjeni)
        inform(napakaIdentifikatorja(QStringLiteral("Uporabnik"), name));
    // Oracle commits each DROP USER by itself, so these cannot be taken back. A failed one is
    // reported and the rest continue; only the registry deletes that follow form a transaction
    // that rolledBack can undo.
    for (const QString &s : plan.dropUser) {
        izvediUkaz(s, true);
        progress();
    }
    try {
        TOracleQuery exs(&osOracle);
        exs.SQL = QStringLiteral("delete vesk_util.vesk_exs where script_owner=:upor");
        bindString(exs, QStringLiteral("upor"), plan.lastnikSkript);
        exs.Execute();
        // Table names cannot be bound, so they come from this fixed list. The users' rows go
        // before the installation's own row, and a single commit covers these deletes and the one
        // of the scripts.
        for (const char *table : {"vesk_util.vesk_inst_users", "vesk_util.vesk_instalations"}) {
            TOracleQuery q(&osOracle);
            q.SQL = QStringLiteral("delete ") + QLatin1String(table) + QStringLiteral(" where userIndex= :userIndex");
            q.DeclareVariable(QStringLiteral("userIndex"), db::otInteger);
            q.SetVariable(QStringLiteral("userIndex"), plan.userIndex);
            q.Execute();
        }
        osOracle.Commit();
        return true;
    } catch (const EOracleError &e) {
        return rolledBack(e);
    }
}

namespace {
// The names in `binds` have to match the placeholders in the condition's `where`. The listing and
// the delete both bind through here, so they select by the same values.
template <class Q>
void bindPogoj(Q &q, const PogojBrisanja &p)
{
    for (const auto &[name, value] : p.binds)
        bindString(q, name, value);
}
} // namespace

// A condition with an error gives an empty list without a message; brisiSkripte is the one that
// shows the error.
QStringList THosting::skripteZaBrisanje(const PogojBrisanja &p)
{
    if (!p.napaka.isEmpty())
        return {};
    TOracleQuery q(&osOracle);
    q.SQL = QStringLiteral(" select script_name from vesk_util.vesk_exs ") + p.where +
            QStringLiteral(" group by script_name order by script_name");
    bindPogoj(q, p);
    return column(q);
}

bool THosting::brisiSkripte(const PogojBrisanja &p)
{
    if (!p.napaka.isEmpty()) {
        inform(p.napaka);
        return false;
    }
    // With an empty condition the delete would cover the whole script table, so it is refused.
    if (p.where.isEmpty())
        return false;
    // The question names what goes: the user sees the count, and the names when they are few.
    const QStringList names = skripteZaBrisanje(p);
    if (names.isEmpty()) {
        inform(QStringLiteral("Ni skript za brisanje."));
        return false;
    }
    if (ui.askYes && !ui.askYes(QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!") +
                                QStringLiteral("\n\n") + skripteVVprasanju(names)))
        return false;
    try {
        TOracleQuery q(&osOracle);
        // Built from the same condition and binds as the list of names, so the delete covers what
        // the question described.
        q.SQL = QStringLiteral(" delete vesk_util.vesk_exs ") + p.where;
        bindPogoj(q, p);
        q.Execute();
        osOracle.Commit();
    } catch (const EOracleError &e) {
        return rolledBack(e);
    }
    inform(QStringLiteral("Skripte so brisane"));
    return true;
}

// The poz column sets the order: '@' for GETSEQUENCE, 'A' for packages, 'B' for package bodies and
// 'C' for the rest. A package specification thus comes before its body, which cannot compile
// without it. The list is read to the end before returning, so a caller can compile objects while
// walking it.
QVector<ObjektSheme> THosting::invalidniObjekti(TOracleSession &session, const QString &owner)
{
    QVector<ObjektSheme> out;
    TOracleQuery q(&session);
    q.SQL = QStringLiteral("select object_name, object_type,\n"
                           "  decode(object_name,'GETSEQUENCE','@',decode(object_type,'PACKAGE','A','PACKAGE BODY','B','C')) poz\n"
                           "from all_objects where owner = :lastnik and status = 'INVALID'\n"
                           "and object_type in ") +
            kInvalidTypes + QStringLiteral("\norder by poz, object_type, object_name");
    bindString(q, QStringLiteral("lastnik"), owner);
    q.Execute();
    for (; !q.Eof(); q.Next())
        out.append({q.FieldAsString(0), q.FieldAsString(1)});
    return out;
}

// Rebuilds the source of one object from the dictionary view that holds its kind: triggers, views,
// or stored source for the rest. A trigger or view that is not found gives an empty string, which
// prevediKotUporabnik skips.
QString THosting::sestaviDDL(TOracleSession &session, const ObjektSheme &o, const QString &owner)
{
    TOracleQuery q(&session);
    bindString(q, QStringLiteral("lastnik"), owner);
    bindString(q, QStringLiteral("ime"), o.name);
    if (o.type == QLatin1String("TRIGGER")) {
        q.SQL = QStringLiteral("select description, trigger_body from all_triggers\n"
                               "where table_owner = :lastnik and trigger_name = :ime");
        q.Execute();
        return q.Eof() ? QString() : ddlProzilca(q.FieldAsString(0), q.FieldAsString(1));
    }
    if (o.type == QLatin1String("VIEW")) {
        q.SQL = QStringLiteral("select view_name, text from all_views where owner = :lastnik and view_name = :ime");
        q.Execute();
        return q.Eof() ? QString() : ddlPogleda(q.FieldAsString(0), q.FieldAsString(1));
    }
    // Stored source has one row per line of text, so the order by line is what puts the text
    // together correctly. Only this query has :tip, which is why it is bound here and not with the
    // other two.
    q.SQL = QStringLiteral("select text from all_source where owner = :lastnik and name = :ime and type = :tip\n"
                           "order by line");
    bindString(q, QStringLiteral("tip"), o.type);
    return ddlIzVira(column(q));
}

// Recompiles from the main session, without logging on as the owner. The list is read once at the
// start, and errors are ignored without a message, so one object that will not compile does not
// hold up the others.
void THosting::prevediInvalide(const QString &owner)
{
    for (const ObjektSheme &o : invalidniObjekti(osOracle, owner)) {
        progress();
        izvediUkaz(prevediStavek(o.type, owner, o.name), false);
    }
}

// Runs the full source of each invalid object again under its owner's logon, where prevediInvalide
// only asks for a recompile. The credentials must already be in the shared state; `inst` supplies
// just the instance. `napaka` may be null, and an error is shown to the user either way.
bool THosting::prevediKotUporabnik(const Instalacija &inst, bool zentor, QString *napaka)
{
    const QString user = zentor ? st.currUserAsZentor : st.currUserAsTlvr;
    const QString pass = zentor ? st.currPassAsZentor : st.currPassAsTlvr;
    const QString keptTlvr = st.currUserAsTlvr, keptZentor = st.currUserAsZentor;
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    osOracleTMP.LogonDatabase = inst.instance;
    osOracleTMP.LogonUsername = user;
    osOracleTMP.LogonPassword = pass;
    try {
        osOracleTMP.LogOn();
    } catch (const EOracleError &) {
        const QString m = neuspesnaPrijava(inst.instance, user);
        if (napaka)
            *napaka = m;
        inform(m);
        return false;
    }
    for (const ObjektSheme &o : invalidniObjekti(osOracleTMP, user)) {
        const QString text = sestaviDDL(osOracleTMP, o, user);
        if (text.isEmpty())
            continue;
        const QString sql = zamenjave(st, text, QStringLiteral("SKRIPTA"));
        progress();
        try {
            exec(osOracleTMP, sql);
        } catch (const EOracleError &e) {
            // Stops at the first text the database rejects; the session stays connected.
            if (napaka)
                *napaka = e.Message();
            inform(e.Message());
            return false;
        }
    }
    osOracleTMP.LogOff();
    st.currUserAsTlvr = keptTlvr;
    st.currUserAsZentor = keptZentor;
    return true;
}

// Pass 1 belongs to the TLVR user and pass 2 to ZENTOR. Returns one "NOK:" line with the header of
// each statement that failed; an empty list can also mean that there was no log to read.
QStringList THosting::popraviIzLoga(const Instalacija &inst, const QString &dir)
{
    QStringList nok;
    for (int pass = 1; pass <= 2; ++pass) {
        QString text;
        if (!readText(imeLogDatoteke(dir, st.currUserAsTlvr, pass), text))
            continue;
        // The logon only tests that the installation's user can be reached; the session is closed
        // at once and the statements run on the main session. If it fails, this pass is skipped.
        if (!prijavaInstalacije(inst, pass == 1 ? QStringLiteral("TLVR") : QStringLiteral("ZENTOR")))
            continue;
        osOracleTMP.LogOff();
        // Splitting at "\n" alone would leave a carriage return at the end of every line of a
        // Windows log.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const ProzilecIzLoga &t : prozilciIzLoga(text.split(QLatin1Char('\n')))) {
            progress();
            try {
                exec(osOracle, zamenjave(st, t.text, QStringLiteral("SKRIPTA")));
            } catch (const EOracleError &) {
                nok << QStringLiteral("NOK:  ") + t.header;
            }
        }
    }
    inform(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"));
    return nok;
}

// Returns -1 when the logon fails, otherwise the number of files that could not be read or run, so
// 0 means that all went through. `folder` is joined directly to the file name and must end with
// its own separator.
int THosting::prevediSpecialneBloke(const Instalacija &inst, const QString &folder)
{
    const QString user = st.currUserAsTlvr;
    if (osOracleTMP.Connected())
        osOracleTMP.LogOff();
    osOracleTMP.LogonDatabase = inst.instance;
    osOracleTMP.LogonUsername = user;
    osOracleTMP.LogonPassword = st.currPassAsTlvr;
    try {
        osOracleTMP.LogOn();
    } catch (const EOracleError &) {
        inform(neuspesnaPrijava(inst.instance, user));
        return -1;
    }
    int failed = 0;
    for (const QString &file : datotekeAudit()) {
        // The old object is dropped first through the main session, and an error is ignored since
        // the object may not exist yet. The owner's name goes into the text, so with a name that
        // is no identifier the drop is left out and the file still runs.
        if (jeIdentifikator(user)) {
            if (file == QLatin1String("bt107par.sql"))
                izvediUkaz(QStringLiteral("DROP TRIGGER ") + user + QStringLiteral(".BTPR107PAR"), false);
            else if (file == QLatin1String("PckaudclMU.sql"))
                izvediUkaz(QStringLiteral("drop package ") + user + QStringLiteral(".PCKAUDITSERVER"), false);
        }
        progress();
        QString text;
        try {
            // A missing file is turned into the same exception as a rejected statement, so both
            // add to the count and the loop goes on.
            if (!readText(folder + file, text))
                throw EOracleError(0, QStringLiteral("ni datoteke ") + file);
            exec(osOracleTMP, zamenjave(st, text, QStringLiteral("SKRIPTA")));
        } catch (const EOracleError &) {
            ++failed;
        }
    }
    osOracleTMP.LogOff();
    inform(QStringLiteral("Prevedene procedure in triggerji za Audit  ") +
           (failed ? QStringLiteral(" z ") + QString::number(failed) + QStringLiteral(" napak") : QString()));
    return failed;
}

bool THosting::prepisiVeskExs(const Instalacija &inst)
{
    if (!prijavaInstalacije(inst, QStringLiteral("TLVR")))
        return false;
    try {
        TOracleQuery q(&osOracle);
        // Rows already stored for this owner stop the copy, so a second run cannot duplicate them.
        q.SQL = QStringLiteral("select count(*) from vesk_util.vesk_exs where script_owner = :upor");
        bindString(q, QStringLiteral("upor"), inst.userName);
        q.Execute();
        if (q.FieldAsString(0).toInt() > 0) {
            osOracleTMP.LogOff();
            inform(QStringLiteral("Podatki že obstajajo v VESK_UTIL.VESK_EXS !!!"));
            return false;
        }
        // Runs as the installation's user because the unqualified vesk_exs in the SELECT is that
        // user's own table. The copied rows get the installation's name as owner and the time of
        // the copy as date.
        TOracleQuery copy(&osOracleTMP);
        copy.SQL = QStringLiteral(
            "insert into vesk_util.vesk_exs\n"
            "  (script_name, script_counter, script_stat, script_cont, script_err, script_owner, script_date)\n"
            "select script_name, script_counter, script_stat, script_cont, script_err, :upor, sysdate from vesk_exs");
        bindString(copy, QStringLiteral("upor"), inst.userName);
        copy.Execute();
        // The copy is committed before its source table is dropped. If the insert fails, the
        // exception skips the drop and the old table keeps its data.
        osOracleTMP.Commit();
        exec(osOracleTMP, QStringLiteral("drop table vesk_exs"));
        osOracleTMP.Commit();
    } catch (const EOracleError &e) {
        osOracleTMP.Rollback();
        osOracleTMP.LogOff();
        inform(e.Message());
        return false;
    }
    osOracleTMP.LogOff();
    inform(QStringLiteral("Tabela VESK_EXS prepisana"));
    return true;
}

} // namespace vesk::hosting
