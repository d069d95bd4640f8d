#pragma once
// What the log, server-file and pipe windows ask of the database, without
// widgets: the monthly log read piece by piece, the application's server folder,
// a server file read through UTL_FILE, the pipe list's statement and the
// removal of a pipe.
//
//   ServerLogRequest r{"2025", "03", "LONG", "", 0};
//   LogText text;
//   if (readServerLog(session, r, [&](const QString &p) { text.append(p); return true; }) == ReadOutcome::Done) ...
//
// Every call throws EOracleError when the database refuses it.
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::logs {

struct ServerLogRequest {
    QString year, month, kind, filter;
    int duration = 0;
};
enum class ReadOutcome { Done, NotReadable, Stopped };

// Calls TLVR.pckOsnUtil.VESK_showLog until "END" ("NOK": NotReadable). Each
// piece goes to `piece`; once it returns false the remaining pieces are still
// fetched, so the server's reading is complete for the next request, but no
// longer handed over (Stopped).
ReadOutcome readServerLog(db::TOracleSession &s, const ServerLogRequest &r,
                          const std::function<bool(const QString &piece)> &piece);

// The application parameter LogDirPath (empty when there is none).
QString logDirPath(db::TOracleSession &s);
// The server folder of the application's files (TLVR.pckOsnUtil.getPot).
QString serverFolder(db::TOracleSession &s);

// The text of a server file as the file viewer shows it: CR LF and each line;
// "NE MOREM ODPRETI DATOTEKE " when the file cannot be opened (also outside the
// folders the server allows); cut with "PREVELIKA DATOTEKA" before 32000 characters.
QString readServerFile(db::TOracleSession &s, const QString &folder, const QString &file);
inline constexpr const char *kCannotOpen = "NE MOREM ODPRETI DATOTEKE ";
inline constexpr const char *kTooLarge = "PREVELIKA DATOTEKA";

// The pipe list: lines 0 to 9 of its statement.
enum class PipeOrder { User, Pipe, Size };
QStringList pipesSql(PipeOrder order);
struct PipeFilter {
    QString user, pipe;
    bool onlyHanging = false;
};
// The binds :upor, :pipa and :allPipes of the filter.
QStringList pipeBinds(const PipeFilter &f);
// DBMS_PIPE.REMOVE_PIPE of a pipe.
void closePipe(db::TOracleSession &s, const QString &pipe);

} // namespace vesk::logs
