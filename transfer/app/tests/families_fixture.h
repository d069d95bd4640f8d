#pragma once
// Two demo databases (a source and a target), a save folder shared by both,
// and callbacks that record what a transfer shows.
#include "helpers.h"

#include "server/local/demo.h"
#include "transfer/app/druzine.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <functional>
#include <memory>

namespace famtest {

using namespace vesk;

// What a transfer asked, said and counted.
class Zapisnik : public TransferCallbacks {
public:
    QStringList vprasanja, sporocila, rezultati;
    QMap<QString, QString> polja;
    int odgovor = mrYes;
    // Called whenever a box would wait for a user.
    std::function<void()> obOknu;
    // Called whenever a question would wait for a user, with its text.
    std::function<void(const QString &)> obVprasanju;
    int ask(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        if (obOknu)
            obOknu();
        if (obVprasanju)
            obVprasanju(text);
        vprasanja << text;
        return odgovor;
    }
    void inform(const QString &text) override
    {
        if (obOknu)
            obOknu();
        sporocila << text;
    }
    void progress(const QString &field, const QString &value) override { polja[field] = value; }
    void processEvents() override {}
    void showResultFile(const QString &fileName) override { rezultati << fileName; }
};

class DemoPair : public ::testing::Test {
protected:
    static QTemporaryDir *templ;
    static QString templFolder() { return templ->path() + QStringLiteral("/DEMO"); }
    static void SetUpTestSuite()
    {
        qmttest::app();
        if (!templ) {
            templ = new QTemporaryDir;
            server::createDemoDatabase(templFolder());
        }
    }

    static void copyFolder(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files))
            QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
    }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        db::local::testing::clear();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        copyFolder(templFolder(), tmp.path() + QStringLiteral("/SRC"));
        copyFolder(templFolder(), tmp.path() + QStringLiteral("/DST"));
        qmttest::logOn(src, QStringLiteral("TLVR"), QStringLiteral("TLVR"), tmp.path() + QStringLiteral("/SRC"));
        qmttest::logOn(dst, QStringLiteral("TLVR"), QStringLiteral("TLVR"), tmp.path() + QStringLiteral("/DST"));
        st.currUser = QStringLiteral("TLVR");
        st.currSaveDir = tmp.path() + QStringLiteral("/save/");
        st.currDirLog = tmp.path() + QStringLiteral("/log/");
        st.p_qmtShrani = true;
        QDir().mkpath(st.currSaveDir);
        QDir().mkpath(st.currDirLog);
    }
    void TearDown() override
    {
        db::local::testing::clear();
        QDir::setCurrent(oldCwd);
    }

    // Runs a statement on a session and commits.
    static void sql(db::TOracleSession &s, const QString &text)
    {
        qmttest::exec(s, text);
        s.Commit();
    }
    // First column of the first row as text ("" when no row), read through a
    // second session of the same user: what `s` committed, not what it holds.
    static QString val(db::TOracleSession &s, const QString &text)
    {
        db::TOracleSession other;
        qmttest::logOn(other, s.LogonUsername, s.LogonPassword, s.LogonDatabase);
        db::TOracleQuery q(&other);
        q.SQL = text;
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    }
    QString saveFile(const QString &name) const { return st.currSaveDir + name; }
    static QStringList lines(const QString &path)
    {
        QStringList l;
        loadTextLines(path, l);
        return l;
    }
    QStringList rezultat(const QString &name) const { return lines(st.currSaveDir + QStringLiteral("rezultati/") + name); }
    QStringList log() const { return lines(st.currDirLog + QStringLiteral("VESK_SYS.LOG")); }
    QStringList bookkeeping(db::TOracleSession &s)
    {
        db::TOracleQuery q(&s);
        q.SQL = QStringLiteral("select vrstaqmt||':'||napakeqmt||':'||user_qmt from vesk_util.vesk_qmt where datumqmt > sysdate - 1 order by datumqmt");
        q.Execute();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.FieldAsString(0);
        return r;
    }

    // From now on every box of a transfer records the listed triggers of the
    // target that are not enabled while it waits (read by a second session).
    void watchTriggersAtBoxes(const QStringList &triggers)
    {
        qmttest::logOn(watcher, QStringLiteral("TLVR"), QStringLiteral("TLVR"), tmp.path() + QStringLiteral("/DST"));
        ui.obOknu = [this, triggers] {
            for (const QString &t : triggers)
                if (val(watcher, QStringLiteral("select status from user_triggers where trigger_name='%1'").arg(t)) !=
                    QLatin1String("ENABLED"))
                    offAtBoxes << t;
        };
    }
    QStringList offAtBoxes;
    db::TOracleSession watcher;

    QTemporaryDir tmp;
    QString oldCwd;
    db::TOracleSession src, dst;
    QmtState st;
    Zapisnik ui;
    QmtContext cSrc{src, st, ui};
    QmtContext cDst{dst, st, ui};
};

inline QTemporaryDir *DemoPair::templ = nullptr;

} // namespace famtest
