// Server files of the local database: directory objects and utl_file_dir
// folders inside the database's folder, and nothing outside them.
#include "db/local/local.h"
#include "db/oracle.h"
#include "local_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;
using localtest::run;

namespace {

// Each test gets its own directory, database and server files, since gtest makes a new fixture
// object per test. The tests build a PL/SQL block with open, run it through errorCode and compare
// the number, where 0 means that the file was opened and closed.
class Files : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    QString folder = dir.path() + QStringLiteral("/F");
    void SetUp() override {
        local::createDatabase(folder, {{QStringLiteral("APP"), QStringLiteral("app"), false},
                                       {QStringLiteral("ADM"), QStringLiteral("adm"), true}});
        // Creates both levels. The inner folder is needed for the path "sub/../../APP.db", which
        // goes down before it climbs out.
        QDir(folder).mkpath(QStringLiteral("files/sub"));
        // The two lines end differently on purpose: get_line has to drop both \r\n and \n and
        // return "one" and "two".
        write(folder + QStringLiteral("/files/in.txt"), "one\r\ntwo\n");
        // Lies one level above the database's folder. It really exists, so a refused open shows
        // the confinement at work and not a missing file; the directory UP and the link below lead
        // to it.
        write(dir.path() + QStringLiteral("/secret.txt"), "secret\n");
        QFile::link(dir.path() + QStringLiteral("/secret.txt"), folder + QStringLiteral("/files/link.txt"));
    }
    static void write(const QString &path, const QByteArray &text) {
        // ASSERT_TRUE leaves just this helper and needs it to return void; the caller goes on with
        // the failure recorded.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The password equals the user's name. The sessions are locals of a test, so they close before
    // the fixture's directory is removed.
    std::unique_ptr<TOracleSession> logon(const char *user) {
        auto s = std::make_unique<TOracleSession>();
        localtest::logOn(*s, folder, QString::fromLatin1(user), QString::fromLatin1(user));
        return s;
    }
    static int errorCode(TOracleSession &s, const QString &sql) {
        try {
            run(s, sql);
        } catch (const EOracleError &e) {
            return e.ErrorCode();
        }
        return 0;
    }
    // Opening and closing are in one block, so a successful check leaves no file handle behind in
    // the session.
    static QString open(const QString &location, const QString &file, const char *mode = "r") {
        return QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen('%1', '%2', '%3'); utl_file.fclose(f); end;")
            .arg(location, file, QLatin1String(mode));
    }
};

} // namespace

TEST_F(Files, DirectoriesAreConfinedToTheDatabaseFolder) {
    auto adm = logon("adm");
    auto app = logon("app");
    EXPECT_EQ(errorCode(*app, QStringLiteral("create directory APP_FILES as 'files'")), 1031);
    run(*adm, QStringLiteral("create directory APP_FILES as 'files'"));
    // Creating TOP, UP and ETC succeeds although they point at or beyond the database's folder.
    // The location is judged when a file is opened, which the table of refusals below relies on.
    run(*adm, QStringLiteral("create directory TOP as '.'"));
    run(*adm, QStringLiteral("create directory UP as '..'"));
    run(*adm, QStringLiteral("create directory ETC as '/etc'"));
    EXPECT_EQ(errorCode(*adm, QStringLiteral("create directory APP_FILES as 'other'")), 955);
    EXPECT_EQ(errorCode(*adm, open(QStringLiteral("APP_FILES"), QStringLiteral("in.txt"))), 0);
    // without a grant the user may not use it; a grant opens it
    EXPECT_EQ(errorCode(*app, open(QStringLiteral("APP_FILES"), QStringLiteral("in.txt"))), 29289);
    run(*adm, QStringLiteral("grant read on directory APP_FILES to app"));
    EXPECT_EQ(errorCode(*app, open(QStringLiteral("APP_FILES"), QStringLiteral("in.txt"))), 0);
    // A read grant does not cover writing: the directory that just opened with mode r is refused
    // with w.
    EXPECT_EQ(errorCode(*app, open(QStringLiteral("APP_FILES"), QStringLiteral("out.txt"), "w")), 29289);
    TOracleQuery q(app.get());
    q.SQL = QStringLiteral("select directory_name, directory_path from all_directories");
    q.Execute();
    // ADM made four directories, but APP sees the one it was granted, with its path as it was
    // written and not made absolute.
    EXPECT_EQ(localtest::joinedRows(q), QStringLiteral("APP_FILES|files"));

    // These run as ADM, who made the directories, so the refusals come from the path and not from
    // a missing grant. "sub/../../APP.db" goes from files into sub, back to files and then up into
    // the database's folder, so a check of the first step alone would not catch it.
    const struct {
        const char *location, *file;
        int code;
    } refused[] = {
        {"APP_FILES", "../catalog.db", 29280},   // out of the directory
        {"APP_FILES", "sub/../../APP.db", 29280},
        {"APP_FILES", "link.txt", 29280},        // a link that leads out
        {"APP_FILES", "", 29288},
        {"TOP", "catalog.db", 29280},            // the database's own folder
        {"UP", "secret.txt", 29280},             // above it
        {"ETC", "passwd", 29280},
        {"app_files", "in.txt", 29280},          // directory names are exact
        {"files", "in.txt", 29280},              // a folder not listed in utl_file_dir
    };
    for (const auto &r : refused)
        EXPECT_EQ(errorCode(*adm, open(QLatin1String(r.location), QLatin1String(r.file))), r.code) << r.location << " " << r.file;
    // The same file opened with mode r above, so the mode alone is the reason for the refusal.
    EXPECT_EQ(errorCode(*adm, open(QStringLiteral("APP_FILES"), QStringLiteral("in.txt"), "x")), 29281);

    // utl_file_dir names folders usable by path
    run(*adm, QStringLiteral("alter system set utl_file_dir = 'files' scope = spfile"));
    // APP has no grant that names this path, and ADM was refused the same location before the
    // parameter was set. The change counts at once, even with scope = spfile.
    EXPECT_EQ(errorCode(*app, open(QStringLiteral("files"), QStringLiteral("in.txt"))), 0);
    // The absolute path with a slash at its end must be recognised as the entry 'files'. Writing
    // works too, unlike through the directory object, where APP holds read alone.
    EXPECT_EQ(errorCode(*app, open(folder + QStringLiteral("/files/"), QStringLiteral("sub2.txt"), "w")), 0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/files/sub2.txt")));
    run(*adm, QStringLiteral("drop directory APP_FILES"));
    EXPECT_EQ(errorCode(*adm, QStringLiteral("drop directory APP_FILES")), 4043);
}

TEST_F(Files, LinesAreReadAndWrittenInTheApplicationsCodePage) {
    auto adm = logon("adm");
    run(*adm, QStringLiteral("create directory D as 'files'"));
    TOracleQuery q(adm.get());
    // One block reads both lines, shows that a closed handle is no longer open, and reuses the
    // variable to write a second file. The variables a, b and open get no value beforehand; the
    // block fills them.
    q.SQL = QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen('D', 'in.txt', 'r'); "
                           "utl_file.get_line(f, :a); utl_file.get_line(f, :b); utl_file.fclose(f); "
                           "if utl_file.is_open(f) then :open := 1; else :open := 0; end if; "
                           "f := utl_file.fopen('D', 'out.txt', 'w'); utl_file.put_line(f, 'šč'); utl_file.fclose(f); end;");
    q.DeclareVariable(QStringLiteral("a"), otString);
    q.DeclareVariable(QStringLiteral("b"), otString);
    q.DeclareVariable(QStringLiteral("open"), otInteger);
    q.Execute();
    EXPECT_EQ(q.GetVariable(QStringLiteral("a")).toString(), QStringLiteral("one"));
    EXPECT_EQ(q.GetVariable(QStringLiteral("b")).toString(), QStringLiteral("two"));
    EXPECT_EQ(q.GetVariable(QStringLiteral("open")).toInt(), 0);
    QFile out(folder + QStringLiteral("/files/out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file is read as raw bytes to see the encoding: š is 9A and č is E8 in Windows-1250, one
    // byte each, where UTF-8 would give four bytes in all. put_line adds a single \n.
    EXPECT_EQ(out.readAll(), QByteArray("\x9a\xe8\n"));
    // a closed or unknown file is no file
    EXPECT_EQ(errorCode(*adm, QStringLiteral("declare v varchar2(10); begin utl_file.get_line(7, v); end;")), 29282);
}
