// Server files: directory objects (CREATE / DROP DIRECTORY) and UTL_FILE.
// A location is a directory object, or a folder listed in the parameter
// utl_file_dir; either must be a folder inside the database's folder (never
// the folder itself, which holds the database files), and a file is opened
// only when its real path, links resolved, lies inside that folder.
#include "db/local/builtins.h"
#include "db/local/catalog.h"
#include "db/local/session.h"
#include "db/local/ddl.h"
#include "db/local/registry.h"
#include "db/local/rights.h"
#include "db/local/sqlite.h"
#include "db/local/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <map>
#include <memory>

namespace vesk::db::local {

namespace {

constexpr int kDefaultLineSize = 1024;
constexpr int kMaxLineSize = 32767;
const char *const kCodec = "windows-1250";  // the text files the application shares with its Windows peers

[[noreturn]] void invalidPath() { Session::raise(29280, QStringLiteral("invalid directory path")); }

QString literal(const Token &t) { return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")); }

// The folder of a path as the database sees it: relative to the database folder.
QString folderOf(const QString &databaseFolder, const QString &path) {
    const QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    return QDir::cleanPath(QDir(databaseFolder).absoluteFilePath(p));
}

bool inside(const QString &path, const QString &folder) {
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// The real path of a directory's folder, refused unless it is a folder inside the database's.
QString confined(const QString &databaseFolder, const QString &folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isDir() || !inside(real, QFileInfo(databaseFolder).canonicalFilePath()))
        invalidPath();
    return real;
}

struct Directory {
    QString folder;   // real path
    QString object;   // name of the directory object, empty for a utl_file_dir folder
};

Directory directory(Session &s, const QString &location, bool write) {
    LocalSession &c = s.connection();
    const QString db = c.folder();
    Stmt q(c.catalog(), QStringLiteral("select path from directories where name=?"));
    q.bind(1, location);
    if (q.step()) {
        const QString path = q.text(0);
        q.reset();
        if (!hasSysPrivilege(c, write ? QStringLiteral("WRITE ANY DIRECTORY") : QStringLiteral("READ ANY DIRECTORY"))) {
            Stmt g(c.catalog(), QStringLiteral("select 1 from tab_privs where owner='SYS' and table_name=? and privilege=? "
                                               "and grantee in (?, 'PUBLIC')"));
            g.bind(1, location).bind(2, write ? QStringLiteral("WRITE") : QStringLiteral("READ")).bind(3, c.user());
            if (!g.step())
                Session::raise(29289, QStringLiteral("directory access denied"));
        }
        return {confined(db, folderOf(db, path)), location};
    }
    q.reset();
    const QString wanted = folderOf(db, location);
    for (const QString &entry : parameter(c.catalog(), db, QStringLiteral("utl_file_dir")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (folderOf(db, entry) == wanted)
            return {confined(db, wanted), QString()};
    invalidPath();
}

// The real path of a file of a directory; a name that leads out of it is refused.
QString filePath(const Directory &dir, const QString &name) {
    const QString n = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (n.isEmpty() || n.endsWith(QLatin1Char('/')))
        Session::raise(29288, QStringLiteral("invalid file name"));
    const QString path = QDir::cleanPath(dir.folder + QLatin1Char('/') + n);
    if (!inside(path, dir.folder))
        invalidPath();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        // a link must lead to a file of the directory too
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || !inside(real, dir.folder))
            invalidPath();
        return real;
    }
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent != dir.folder && !inside(parent, dir.folder))
        invalidPath();
    return parent + QLatin1Char('/') + info.fileName();
}

struct OpenFile {
    std::shared_ptr<QFile> file;  // shared: session state is copyable
    bool read = true;
    int lineSize = kDefaultLineSize;
};

struct Files {
    std::map<int, OpenFile> open;
    int next = 1;
};

Files &files(Session &s) { return s.state<Files>(QStringLiteral("UTL_FILE")); }

OpenFile &handle(Session &s, const QVariant &v) {
    bool ok = false;
    const int id = v.toInt(&ok);
    auto &f = files(s).open;
    auto it = ok ? f.find(id) : f.end();
    if (it == f.end())
        Session::raise(29282, QStringLiteral("invalid file ID"));
    return it->second;
}

void write(Session &s, const QVariant &h, const QString &text) {
    OpenFile &f = handle(s, h);
    if (f.read)
        Session::raise(29283, QStringLiteral("invalid file operation"));
    QStringEncoder enc(kCodec);
    const QByteArray bytes = enc(text);
    if (f.file->write(bytes) != bytes.size())
        Session::raise(29285, QStringLiteral("file write error"));
}

void registerFiles() {
    registerFunction(QStringLiteral("UTL_FILE.FOPEN"), 3, 4, [](Session &s, Args &a) -> QVariant {
        const QString mode = a[2].toString().trimmed().toLower();
        const bool read = mode == QLatin1String("r") || mode == QLatin1String("rb");
        const bool append = mode == QLatin1String("a") || mode == QLatin1String("ab");
        if (!read && !append && mode != QLatin1String("w") && mode != QLatin1String("wb"))
            Session::raise(29281, QStringLiteral("invalid mode"));
        int lineSize = kDefaultLineSize;
        if (a.value(3).isValid() && !a[3].isNull()) {
            lineSize = a[3].toInt();
            if (lineSize < 1 || lineSize > kMaxLineSize)
                Session::raise(29287, QStringLiteral("invalid maximum line size"));
        }
        const Directory dir = directory(s, a[0].toString(), !read);
        auto file = std::make_shared<QFile>(filePath(dir, a[1].toString()));
        const QIODevice::OpenMode how = read ? QIODevice::ReadOnly : append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!file->open(how))
            Session::raise(29283, QStringLiteral("invalid file operation"));
        Files &f = files(s);
        const int id = f.next++;
        f.open[id] = OpenFile{std::move(file), read, lineSize};
        return id;
    }, otInteger);
    registerFunction(QStringLiteral("UTL_FILE.IS_OPEN"), 1, 1, [](Session &s, Args &a) -> QVariant {
        bool ok = false;
        const int id = a[0].toInt(&ok);
        return QVariant(ok && files(s).open.count(id) > 0);  // a BOOLEAN in PL/SQL
    }, otInteger);
    registerProcedure(QStringLiteral("UTL_FILE.GET_LINE"), 2, 3, [](Session &s, Args &a) {
        OpenFile &f = handle(s, a[0]);
        if (!f.read)
            Session::raise(29283, QStringLiteral("invalid file operation"));
        if (f.file->atEnd())
            Session::raise(1403, QStringLiteral("no data found"));
        QByteArray line = f.file->readLine(qint64(f.lineSize) * 4 + 2);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder dec(kCodec);
        QString text = dec(line);
        const int len = a.value(2).isValid() && !a[2].isNull() ? std::min(a[2].toInt(), f.lineSize) : f.lineSize;
        if (text.size() > f.lineSize)
            Session::raise(29284, QStringLiteral("file read error"));
        a[1] = text.left(len);
    }, {QStringLiteral("FILE"), QStringLiteral("BUFFER"), QStringLiteral("LEN")});
    registerProcedure(QStringLiteral("UTL_FILE.PUT_LINE"), 2, 3, [](Session &s, Args &a) {
        write(s, a[0], variantToString(a[1]) + QLatin1Char('\n'));
        if (a.value(2).toBool())
            handle(s, a[0]).file->flush();
    }, {QStringLiteral("FILE"), QStringLiteral("BUFFER"), QStringLiteral("AUTOFLUSH")});
    registerProcedure(QStringLiteral("UTL_FILE.PUT"), 2, 2, [](Session &s, Args &a) { write(s, a[0], variantToString(a[1])); },
                      {QStringLiteral("FILE"), QStringLiteral("BUFFER")});
    registerProcedure(QStringLiteral("UTL_FILE.NEW_LINE"), 1, 2, [](Session &s, Args &a) {
        write(s, a[0], QString(std::max(1, a.value(1).isValid() && !a[1].isNull() ? a[1].toInt() : 1), QLatin1Char('\n')));
    }, {QStringLiteral("FILE"), QStringLiteral("LINES")});
    registerProcedure(QStringLiteral("UTL_FILE.FFLUSH"), 1, 1, [](Session &s, Args &a) { handle(s, a[0]).file->flush(); },
                      {QStringLiteral("FILE")});
    registerProcedure(QStringLiteral("UTL_FILE.FCLOSE"), 1, 1, [](Session &s, Args &a) {
        handle(s, a[0]);
        files(s).open.erase(a[0].toInt());
        a[0] = QVariant();
    }, {QStringLiteral("FILE")});
    registerProcedure(QStringLiteral("UTL_FILE.FCLOSE_ALL"), 0, 0, [](Session &s, Args &) { files(s).open.clear(); });
}

} // namespace

void registerFileBuiltins() { registerFiles(); }

// CREATE [OR REPLACE] DIRECTORY name AS 'path' / DROP DIRECTORY name.
void directoryDdl(LocalSession &c, const std::vector<Token> &sig) {
    const bool create = sig[0].word("CREATE");
    size_t k = 1;
    bool orReplace = false;
    if (create && sig.size() > 2 && sig[1].word("OR") && sig[2].word("REPLACE")) {
        orReplace = true;
        k = 3;
    }
    ++k;  // DIRECTORY
    if (k >= sig.size() || !(sig[k].is(Token::Ident) || sig[k].is(Token::Quoted)))
        c.fail(22929, QStringLiteral("invalid or missing directory name"), k < sig.size() ? sig[k].pos : sig.back().pos);
    const QString name = sig[k].name();
    if (!hasSysPrivilege(c, create ? QStringLiteral("CREATE ANY DIRECTORY") : QStringLiteral("DROP ANY DIRECTORY")))
        c.fail(1031, QStringLiteral("insufficient privileges"), sig[0].pos);
    if (!create) {
        if (k + 1 < sig.size())
            c.fail(933, QStringLiteral("SQL command not properly ended"), sig[k + 1].pos);
        Stmt d(c.catalog(), QStringLiteral("delete from directories where name=?"));
        d.bind(1, name);
        d.run();
        if (sqlite3_changes(c.catalog()) == 0)
            c.fail(4043, QStringLiteral("object %1 does not exist").arg(name), sig[k].pos);
        dropObjectRights(c.catalog(), QStringLiteral("SYS"), name);
        return;
    }
    if (k + 2 >= sig.size() || !sig[k + 1].word("AS") || !sig[k + 2].is(Token::String))
        c.fail(905, QStringLiteral("missing keyword"), k + 1 < sig.size() ? sig[k + 1].pos : sig.back().pos);
    if (k + 3 < sig.size())
        c.fail(933, QStringLiteral("SQL command not properly ended"), sig[k + 3].pos);
    const QString path = literal(sig[k + 2]);
    if (path.trimmed().isEmpty())
        c.fail(22929, QStringLiteral("invalid or missing directory name"), sig[k + 2].pos);
    Stmt i(c.catalog(), QStringLiteral("insert %1 into directories(name, path, created) values(?, ?, ?)")
                            .arg(orReplace ? QStringLiteral("or replace") : QString()));
    i.bind(1, name).bind(2, path).bind(3, toDays(QDateTime::currentDateTime()));
    if (sqlite3_step(i.get()) != SQLITE_DONE)
        c.fail(955, QStringLiteral("name is already used by an existing object"), sig[k].pos);
}

} // namespace vesk::db::local
