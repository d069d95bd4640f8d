#pragma once
// What the worksheet reads of its session besides the statement itself: the
// session's own SID, its I/O statistics and the plan of a statement. Plain
// calls on a session; the window keeps the labels, the pages and the messages.
//
//   const int sid = currentSid(session);              // once, after logon
//   const SessionIo before = readSessionIo(session, sid);
//
// The text side (plan layout, explain statement) is in worksheetText.h.
#include <QStringList>
#include <optional>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

// The session's SID: the active session of the logon user that is running this
// very call; -1 when no such row. Throws EOracleError without the right to gv$session.
int currentSid(db::TOracleSession &s);

struct SessionIo {
    int blockGets = 0, consistentGets = 0, physicalReads = 0, blockChanges = 0, consistentChanges = 0;
};
// v$sess_io of one session; zeros when the session has no row.
// Throws EOracleError without SELECT ANY DICTIONARY.
SessionIo readSessionIo(db::TOracleSession &s, int sid);

// Explains the statement of the editor into VESK_UTIL.VESK_PLAN_TABLE and reads
// the plan back, then commits. On failure `failedSql` names the statement that
// failed and `error` says why; `plan` is set whenever the plan was read.
struct ExplainResult {
    std::optional<QStringList> plan;
    QString failedSql, error;
    bool ok() const { return failedSql.isEmpty(); }
};
ExplainResult explainPlan(db::TOracleSession &s, const QStringList &editorLines);

} // namespace vesk::devtools
