// Utilities of the application schema: the server log files (pckOsnUtil), the
// search in view texts (pckVeskMemo) and the owners' grant procedure.
#include "server/local/objects.h"

#include "db/local/catalog.h"
#include "db/local/connection.h"
#include "db/local/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

namespace vesk::server {

using db::local::Args;
using db::local::Session;
using db::local::Stmt;
using db::local::LocalConnection;
using db::local::schemaFile;
using db::local::openFile;

// The default place of the logs; the demo writes there, and logFolder falls back to it.
QString serverFileFolder(const QString &databaseFolder) {
    return QDir(databaseFolder).absoluteFilePath(QStringLiteral("vesklog"));
}

// For example " long", 2025 and 3 give "LONG_202503.LOG". The zero padding keeps the year at four
// digits and the month at two.
QString serverLogName(const QString &kind, int year, int month) {
    return QStringLiteral("%1_%2%3.LOG").arg(kind.trimmed().toUpper()).arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

namespace {

// A log file is read in pieces, as the server's package does: the file stays
// open between the calls, each call returns the next lines, then "END".
struct ShowLog {
    // The five arguments of the call that opened the file; a call with others starts a new
    // reading.
    QString key;
    // Replacing the state with a fresh ShowLog drops this reference and so closes the file.
    std::shared_ptr<QFile> file;
    bool keep = false;   // the current entry passes the filter
    // Set along with the last piece, so that the following call answers "END" without reading.
    bool atEnd = false;
};
// Counted in characters and tested before each line, so a piece can exceed it by the last line
// added. Lines are not split.
constexpr int kPieceSize = 28000;

QString logFolder(Session &s) {
    try {
        // Just an active parameter row with a non-blank value counts; otherwise the default folder
        // is used.
        auto rows = s.query(QStringLiteral("select val1_107 from tlvr.pr107par where attr_007 = 'LogDirPath' and stat_107 = '1'"));
        if (!rows.empty() && !rows[0].value(0).toString().trimmed().isEmpty())
            return rows[0].value(0).toString().trimmed();
    } catch (const db::EOracleError &) {
        // No parameter table: the database's own log folder.
    }
    return serverFileFolder(s.databaseFolder());
}

// Entry lines "* DD HH:MI:SS/user/action/seconds", each followed by its
// description lines "##...". The filter keeps entries whose line holds it; the
// duration entries of at least that many seconds.
bool keepEntry(const QString &line, const QString &filter, int duration) {
    // Both conditions must hold, and an empty filter or a duration of 0 switches its own off. In
    // "* 10 08:15:40/USER/PRINT/75" field 3 is 75, so a duration of 60 keeps the entry and 80
    // drops it. A missing or non-numeric field counts as 0.
    return (filter.isEmpty() || line.contains(filter, Qt::CaseInsensitive)) &&
           (duration <= 0 || line.section(QLatin1Char('/'), 3, 3).trimmed().toInt() >= duration);
}

// Stops at the size limit or at the end of the file, so an empty result means that nothing more
// passes the filter.
QString nextPiece(ShowLog &st, const QString &filter, int duration) {
    QString piece;
    QStringDecoder dec("windows-1250");
    while (piece.size() <= kPieceSize) {
        if (st.file->atEnd()) {
            st.atEnd = true;
            break;
        }
        QByteArray raw = st.file->readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = dec(raw);
        if (line.trimmed().isEmpty())
            continue;
        // A description line inherits the decision made for its entry. That decision is kept in
        // the state, because a piece may end between an entry and its descriptions.
        if (!line.startsWith(QLatin1String("##")))
            st.keep = keepEntry(line, filter, duration);
        if (st.keep)
            piece += line + QStringLiteral("\r\n");
    }
    return piece;
}

} // namespace

void registerOsnObjects() {

    // The arguments are year, month, kind of log, filter text and least duration. The caller
    // repeats the call with the same arguments until it gets "END"; "NOK" means the file could not
    // be opened.
    func(QStringLiteral("pckOsnUtil.VESK_showLog"), 5, 5, [](Session &s, Args &a) -> QVariant {
        auto &st = s.state<ShowLog>(QStringLiteral("PCKOSNUTIL"));
        const QString key = QStringList{a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(),
                                        a[4].toString()}.join(QLatin1Char('|'));
        if (st.key != key || !st.file) {
            // The old state is cleared before the open, so after a failure the next call tries the
            // file again.
            st = ShowLog{};
            auto f = std::make_shared<QFile>(QDir(logFolder(s)).absoluteFilePath(serverLogName(a[2].toString(), a[0].toInt(), a[1].toInt())));
            if (!f->open(QIODevice::ReadOnly))
                return QStringLiteral("NOK");
            st.file = f;
            st.key = key;
        }
        const QString piece = st.atEnd ? QString() : nextPiece(st, a[3].toString().trimmed(), a[4].toInt());
        if (piece.isEmpty()) {
            // Clears the state, so the same arguments read the file from its start next time.
            st = ShowLog{};
            return QStringLiteral("END");
        }
        return piece;
    });
    func(QStringLiteral("pckOsnUtil.getPot"), 0, 0, [](Session &s, Args &) -> QVariant {
        // Gives the database's own folder without looking at the LogDirPath parameter.
        return QDir::toNativeSeparators(serverFileFolder(s.databaseFolder()));
    });

    // Position of the search text in the text of a view (0 when absent).
    func(QStringLiteral("pckVeskMemo.instrAllViews"), 3, 3, [](Session &s, Args &a) -> QVariant {
        const QString pattern = a[0].toString().toUpper(), view = a[1].toString().toUpper(), search = a[2].toString();
        // An empty text would be found at index 0 and reported as position 1.
        if (search.isEmpty())
            return 0;
        QRegularExpression like(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(pattern).replace(QStringLiteral("%"), QStringLiteral(".*")).replace(QStringLiteral("_"), QStringLiteral("."))));
        sqlite3 *cat = s.connection().catalog();
        Stmt users(cat, QStringLiteral("select username from users"));
        while (users.step()) {
            const QString owner = users.text(0);
            if (!like.match(owner).hasMatch())
                continue;
            QString text;
            // The source is stored in rows by line number, so the order is needed to rebuild the
            // text and get the position right.
            Stmt src(cat, QStringLiteral("select text from source where owner = ? and name = ? and type = 'VIEW' order by line"));
            src.bind(1, owner).bind(2, view);
            while (src.step())
                text += src.text(0);
            // A view without stored source is looked up in the owner's schema file, where SQLite
            // keeps the whole CREATE VIEW statement; the position then counts from the start of
            // that statement.
            if (text.isEmpty()) {
                QString file = schemaFile(s.databaseFolder(), owner);
                if (!QFileInfo::exists(file))
                    continue;
                sqlite3 *db = openFile(file, false);
                // Closes the file on each way out of the block, exceptions included. The statement
                // declared after it is destroyed first.
                struct Closer {
                    sqlite3 *d;
                    ~Closer() { sqlite3_close_v2(d); }
                } closer{db};
                Stmt v(db, QStringLiteral("select sql from sqlite_master where type = 'view' and upper(name) = ?"));
                v.bind(1, view);
                if (v.step())
                    text = v.text(0);
            }
            // Converts to a position counted from 1: "from" in "select 1 from t" is at index 9 and
            // gives 10. The first owner with a hit ends the search.
            int at = int(text.indexOf(search, 0, Qt::CaseInsensitive));
            if (at >= 0)
                return at + 1;
        }
        return 0;
    }, db::otInteger);

    // DODELIPRAVICE(statement) of an owner: runs a grant or revoke as that
    // owner. Only owners that have the procedure have it.
    proc(QStringLiteral("DODELIPRAVICE"), 1, 1, [](Session &s, Args &a) {
        // A schema named in the call takes precedence over the logged-on user.
        const QString owner = (s.schema().isEmpty() ? s.user() : s.schema()).toUpper();
        Stmt has(s.connection().catalog(), QStringLiteral("select 1 from objects where owner = ? and object_name = 'DODELIPRAVICE' "
                                                          "and object_type = 'PROCEDURE'"));
        has.bind(1, owner);
        // Answers as for an undeclared procedure, since the built-in is registered once for all
        // schemas.
        if (!has.step())
            Session::raise(6550, QStringLiteral("PLS-00201: identifier '%1.DODELIPRAVICE' must be declared").arg(owner));
        const QString statement = a[0].toString().trimmed();
        // The word must be followed by white space, so "granted" does not pass.
        static const QRegularExpression grant(QStringLiteral("^(grant|revoke)\\s"), QRegularExpression::CaseInsensitiveOption);
        if (!grant.match(statement).hasMatch())
            Session::raise(20001, QStringLiteral("DODELIPRAVICE: only GRANT and REVOKE are allowed"));
        // A connection of its own gives the statement the owner's rights, not the caller's, and
        // lets it commit apart from the caller's transaction.
        auto conn = LocalConnection::internal(s.databaseFolder(), owner);
        std::vector<db::driver::Bind> none;
        int rows = 0;
        conn->execute(statement, none, rows);
        conn->commit();
    }, {QStringLiteral("UKAZ")});
}

} // namespace vesk::server
