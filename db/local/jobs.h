#pragma once
// The job queue of a local database: DBMS_JOB and DBMS_SCHEDULER jobs that are
// due run in the background of a process that has the database open, each run
// on a session of the job's owner and a thread of its own. A job is claimed by
// one UPDATE of the catalog, so two processes never run the same job.
#include <QString>
#include <sqlite3.h>

namespace vesk::db::local {

// A session of the database opened / closed in this process (the sessions of
// jobs do not count). The queue runs while the database has sessions here and
// ends with the last one: its running jobs are stopped and their threads joined.
void jobQueueOpened(const QString &folder, sqlite3 *catalog);
void jobQueueClosed(const QString &folder);

} // namespace vesk::db::local
