// libFuzzer target: transfer structure files (".str", ".mst") read as the
// refresh and prepare read them, with their columns checked against a local
// demo database.
#include "db/oracle.h"
#include "general.h"
#include "qmtContext.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

class Silent : public vesk::TransferCallbacks {
public:
    int ask(const QString &, vesk::TMsgDlgType, vesk::TMsgDlgButtons) override { return vesk::mrNo; }
    void inform(const QString &) override {}
};

struct World {
    QTemporaryDir dir;
    vesk::db::TOracleSession session;
    vesk::QmtState st;
    Silent ui;
    vesk::QmtContext c{session, st, ui};
    QString file;
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    world = new World;
    const QString db = world->dir.filePath(QStringLiteral("DEMO"));
    vesk::server::registerLocalServerObjects();
    vesk::server::createDemoDatabase(db);
    world->session.LogonUsername = QStringLiteral("TLVR");
    world->session.LogonPassword = QStringLiteral("TLVR");
    world->session.LogonDatabase = db;
    world->session.LogOn();
    world->st.currUser = QStringLiteral("TLVR");
    world->file = world->dir.filePath(QStringLiteral("fuzz.str"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(world->file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const int n = vesk::preberiStrukturo(world->c, world->file);
    if (n > int(world->st.str.aKolone.size()))
        __builtin_trap();
    return 0;
}
