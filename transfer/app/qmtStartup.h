#pragma once
// Start-up rules of vesk_qmt without widgets: section "QMT" of "ZOVAROD.INI",
// the command line, passwords of "CONNECT" lines, the logon, hosted
// installations and the folder check.
#include "qmtState.h"

#include <QStringList>

namespace vesk {
class ProfileFile;
class QmtContext;

// Reads section "QMT" (and "CURR_LARGERB", "CURR_SHRANI") into the state; with
// replication on, the replication folders take over.
void preberiNastavitev(QmtState &st, const ProfileFile &ini);
// Writes section "QMT"; false when the file cannot be written.
bool ShraniNastavitev(const QmtState &st, ProfileFile &ini);
// Keeps the (up to six) command-line parameters; 5 and 6 override the folders.
void preberiParametre(QmtState &st, const QStringList &args);

// Password of a "CONNECT" line: a password of 2+ characters, else the stored
// one, else the fixed password of a code "1" to "4"; sets pautoG.
void connectGeslo(QmtState &st, const QString &instanca, const QString &upor, const QString &sGeslo,
                  QString &geslo);

// The file "vecInstalacij" in `folder` (default: the current folder) marks the
// instance: the first line starting with instance + "=" decides ("TRUE" in it).
bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca, const QString &folder = QString());

// Logs the session on with the given values (the login dialog's Connect).
// On success the state takes them, and p_qmtShrani tells whether the
// bookkeeping table can be read. False with the database's message otherwise.
bool prijava(QmtContext &c, const QString &user, const QString &password, const QString &database,
             QString *error = nullptr);

// The logged-on user's hosted installation (defaults without hosting).
void NapolniMUuser(QmtContext &c);
// Loads the hosted installations (at most 200; the rest is reported and logged).
void naloziInstalacije(QmtContext &c);

// Makes sure the folder exists, offering to create it; false when it is
// still missing.
bool preveriDirektorij(QmtContext &c, const QString &folder);

} // namespace vesk
