#pragma once
// Rules of the hosted installations that need neither widgets nor a database:
// names of a new installation, user and rights statements, the removal plan,
// the script delete condition, object texts and the import-log extractor.
#include "common/hostedInstallation.h"

#include <QList>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace vesk::hosting {

// One row of VESK_UTIL.VESK_INSTALATIONS with its owner's names.
struct Instalacija : HostedInstallation {
    QString userName, fullName;
};

// A plain (unquoted) Oracle identifier: a letter, then letters, digits, "_", "$"
// or "#", at most 30 characters. User names and passwords go into CREATE, ALTER
// and DROP USER, which cannot be bound: nothing else may reach them.
bool jeIdentifikator(const QString &text);
// Empty when `text` may be used as a user name or password, else the message.
QString napakaIdentifikatorja(const QString &what, const QString &text);

// The values of a new register row: index highest + 1, the highest instance,
// "ZOZU" + n for the installation and its TLVR user, "DEZA" + n for ZENTOR.
// `highestIndex` is 0 for an empty register.
Instalacija novaInstalacija(int highestIndex, const QString &highestInstance);

// "G" + the TLVR user without its first character (ZOZU7 -> GOZU7).
QString vlogaInstalacije(const QString &userTlvr);
// An application user copied from the installation's ISEC_USERS: "I" + n + name.
QString kopiranUporabnik(int userIndex, const QString &isecUser);

// CREATE USER and the grants of one schema user of a new installation.
QStringList stavkiShemskegaUporabnika(const QString &user, const QString &password);
// "create user" and "grant connect" of an application user (password = name).
QStringList stavkiAplikacijskegaUporabnika(const QString &user);
// ALTER USER for each filled user whose password differs from the remembered one.
QStringList stavkiSpremembeGesel(const Instalacija &row, const QString &staroGesloTlvr,
                                 const QString &staroGesloZentor);

// An object of the schema user whose rights are set.
struct ObjektSheme {
    QString name, type;
};

// The rights block for one schema user: groups of statements; a failing
// statement skips the rest of its group. Letters: G the role and its users,
// X grants on the objects, U the application users in `uporabniki`.
QList<QStringList> planPravic(const QString &vUporabnik, const QString &narediGrupe,
                              const QVector<ObjektSheme> &objekti, const QStringList &uporabniki);

// What removing an installation does: the application users dropped, the
// statements of its USERNAME and its rows deleted. The schema users stay.
struct BrisanjeInstalacije {
    QStringList dropUser;        // "DROP USER name"
    QStringList zavrnjeni;       // stored names that are no plain identifier
    QString lastnikSkript;       // SCRIPT_OWNER of its statements
    int userIndex = 0;
};
BrisanjeInstalacije planBrisanja(const Instalacija &inst, const QStringList &uporabniki);

// The delete condition of the script page with its binds: fields that are
// neither "%" nor empty; " where " in front, empty when none is set. The date
// "Izvedeno OD:" (DD.MM.YYYY) takes the statements run on that day or before;
// a text that is no such date gives `napaka` and no condition may be used.
struct PogojBrisanja {
    QString where;
    QList<std::pair<QString, QVariant>> binds;
    QString napaka;
};
PogojBrisanja pogojBrisanja(const QString &manjse, const QString &enaka, const QString &od);
// The scripts a deletion takes, for its question: their number, and their names up to ten.
QString skripteVVprasanju(const QStringList &names);
// A date typed as DD.MM.YYYY (one or two digits for day and month, as the
// database reads it); invalid when the text is no such date.
QDate datumIzBesedila(const QString &text);
// "Skripta enaka:" after leaving "Skripte manjše od:": its first character + "%".
QString enakaIzManjse(const QString &manjse);

// "ALTER type owner.name COMPILE suffix" (a package body compiles as PACKAGE ... BODY).
QString prevediStavek(const QString &type, const QString &owner, const QString &name);

// Object texts as re-created by the installation user.
QString ddlIzVira(const QStringList &sourceLines);
QString ddlProzilca(const QString &description, const QString &body);
QString ddlPogleda(const QString &viewName, const QString &text);

// Import-log line operations.
QString brezNarekovajev(const QString &line);
QString brezVodilnihPresledkov(const QString &text);

// A trigger statement found in an import log.
struct ProzilecIzLoga {
    QString header;   // its first line
    QString text;     // the whole statement (before the schema names are rewritten)
};
QVector<ProzilecIzLoga> prozilciIzLoga(const QStringList &lines);

// Log file of a pass: 1 the TLVR user's, 2 "f" + the TLVR user without its first character.
QString imeLogDatoteke(const QString &dir, const QString &userTlvr, int pass);

// The audit files of "MU_proc", in the order they run.
QStringList datotekeAudit();

// Script overview: order column of `cbZap`, status letters of the three boxes.
QString stolpecZaporedja(const QString &zap);
QString statusiSkript(bool izvedeno, bool napake, bool neizvedeno);

} // namespace vesk::hosting
