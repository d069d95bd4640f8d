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

namespace vesk::server {

using db::local::Args;
using db::local::Session;
using db::local::Stmt;
using db::local::LocalConnection;
using db::local::schemaFile;
using db::local::openFile;

QString serverFileFolder(const QString &databaseFolder) {
    return QDir(databaseFolder).absoluteFilePath(QStringLiteral("vesklog"));
}

QString serverLogName(const QString &kind, int year, int month) {
    return QStringLiteral("%1_%2%3.LOG").arg(kind.trimmed().toUpper()).arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

namespace {

// A log file is read in pieces: the first call reads and filters the file, the
// following calls return the rest, then "END".
struct ShowLog {
    QString key;
    QStringList pieces;
    int next = 0;
};
constexpr int kPieceSize = 4000;

QString logFolder(Session &s) {
    try {
        auto rows = s.query(QStringLiteral("select val1_107 from tlvr.pr107par where attr_007 = 'LogDirPath' and stat_107 = '1'"));
        if (!rows.empty() && !rows[0].value(0).toString().trimmed().isEmpty())
            return rows[0].value(0).toString().trimmed();
    } catch (const db::EOracleError &) {
    }
    return serverFileFolder(s.databaseFolder());
}

// Entries of a log text: an entry line ("* DD HH:MI:SS/user/action/seconds")
// with the description lines ("##...") after it. The filter keeps entries whose
// text holds it; the duration keeps entries of at least that many seconds.
QString filtered(const QString &text, const QString &filter, int duration) {
    QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    QString out;
    QStringList entry;
    auto flush = [&] {
        if (entry.isEmpty())
            return;
        const QString joined = entry.join(QLatin1Char('\n'));
        bool keep = filter.isEmpty() || joined.contains(filter, Qt::CaseInsensitive);
        if (keep && duration > 0)
            keep = entry.first().section(QLatin1Char('/'), 3, 3).trimmed().toInt() >= duration;
        if (keep)
            out += joined + QStringLiteral("\r\n");
        entry.clear();
    };
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (!line.startsWith(QLatin1String("##")))
            flush();
        if (!line.startsWith(QLatin1String("##")) || !entry.isEmpty())
            entry << line;
    }
    flush();
    return out;
}

} // namespace

void registerOsnObjects() {

    func(QStringLiteral("pckOsnUtil.VESK_showLog"), 5, 5, [](Session &s, Args &a) -> QVariant {
        auto &st = s.state<ShowLog>(QStringLiteral("PCKOSNUTIL"));
        const QString key = QStringList{a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(),
                                        a[4].toString()}.join(QLatin1Char('|'));
        if (st.key != key || st.next == 0) {
            st = ShowLog{};
            QFile f(QDir(logFolder(s)).absoluteFilePath(serverLogName(a[2].toString(), a[0].toInt(), a[1].toInt())));
            if (!f.open(QIODevice::ReadOnly))
                return QStringLiteral("NOK");
            QStringDecoder dec("windows-1250");
            QString text = filtered(dec(f.readAll()), a[3].toString().trimmed(), a[4].toInt());
            while (!text.isEmpty()) {
                int cut = text.size() <= kPieceSize ? int(text.size()) : int(text.lastIndexOf(QLatin1Char('\n'), kPieceSize - 1)) + 1;
                if (cut <= 0)
                    cut = kPieceSize;
                st.pieces << text.left(cut);
                text.remove(0, cut);
            }
            st.key = key;
        }
        if (st.next >= st.pieces.size()) {
            st = ShowLog{};
            return QStringLiteral("END");
        }
        return st.pieces[st.next++];
    });
    func(QStringLiteral("pckOsnUtil.getPot"), 0, 0, [](Session &s, Args &) -> QVariant {
        return QDir::toNativeSeparators(serverFileFolder(s.databaseFolder()));
    });

    // Position of the search text in the text of a view (0 when absent).
    func(QStringLiteral("pckVeskMemo.instrAllViews"), 3, 3, [](Session &s, Args &a) -> QVariant {
        const QString pattern = a[0].toString().toUpper(), view = a[1].toString().toUpper(), search = a[2].toString();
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
            Stmt src(cat, QStringLiteral("select text from source where owner = ? and name = ? and type = 'VIEW' order by line"));
            src.bind(1, owner).bind(2, view);
            while (src.step())
                text += src.text(0);
            if (text.isEmpty()) {
                QString file = schemaFile(s.databaseFolder(), owner);
                if (!QFileInfo::exists(file))
                    continue;
                sqlite3 *db = openFile(file, false);
                struct Closer {
                    sqlite3 *d;
                    ~Closer() { sqlite3_close_v2(d); }
                } closer{db};
                Stmt v(db, QStringLiteral("select sql from sqlite_master where type = 'view' and upper(name) = ?"));
                v.bind(1, view);
                if (v.step())
                    text = v.text(0);
            }
            int at = int(text.indexOf(search, 0, Qt::CaseInsensitive));
            if (at >= 0)
                return at + 1;
        }
        return 0;
    }, db::otInteger);

    // DODELIPRAVICE(statement) of an owner: runs a grant or revoke as that
    // owner. Only owners that have the procedure have it.
    proc(QStringLiteral("DODELIPRAVICE"), 1, 1, [](Session &s, Args &a) {
        const QString owner = (s.schema().isEmpty() ? s.user() : s.schema()).toUpper();
        Stmt has(s.connection().catalog(), QStringLiteral("select 1 from objects where owner = ? and object_name = 'DODELIPRAVICE' "
                                                          "and object_type = 'PROCEDURE'"));
        has.bind(1, owner);
        if (!has.step())
            Session::raise(6550, QStringLiteral("PLS-00201: identifier '%1.DODELIPRAVICE' must be declared").arg(owner));
        const QString statement = a[0].toString().trimmed();
        static const QRegularExpression grant(QStringLiteral("^(grant|revoke)\\s"), QRegularExpression::CaseInsensitiveOption);
        if (!grant.match(statement).hasMatch())
            Session::raise(20001, QStringLiteral("DODELIPRAVICE: only GRANT and REVOKE are allowed"));
        auto conn = LocalConnection::internal(s.databaseFolder(), owner);
        std::vector<db::driver::Bind> none;
        int rows = 0;
        conn->execute(statement, none, rows);
        conn->commit();
    }, {QStringLiteral("UKAZ")});
}

} // namespace vesk::server
