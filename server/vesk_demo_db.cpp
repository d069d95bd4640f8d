// vesk_demo_db: creates the demo database under the local database root.
//   vesk_demo_db            creates <root>/DEMO unless it exists
//   vesk_demo_db --force    replaces it
//   vesk_demo_db <folder>   creates it in that folder (replacing it)
#include "db/local/local.h"
#include "db/types.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    bool force = args.removeAll(QStringLiteral("--force")) > 0;
    QString folder = args.isEmpty() ? vesk::db::local::databaseRoot() + QLatin1Char('/') +
                                          QString::fromLatin1(vesk::server::kDemoDatabase)
                                    : args.first();
    if (args.isEmpty() && !force && QFileInfo::exists(folder + QStringLiteral("/catalog.db"))) {
        std::printf("demo database exists: %s\n", qPrintable(QDir::toNativeSeparators(folder)));
        return 0;
    }
    try {
        vesk::server::createDemoDatabase(folder);
    } catch (const vesk::db::EOracleError &e) {
        std::fprintf(stderr, "vesk_demo_db: %s\n", qPrintable(e.Message()));
        return 1;
    }
    std::printf("demo database created: %s (users TLVR, ZENTOR, VESK_UTIL, VESK_AUDIT, SYSTEM)\n",
                qPrintable(QDir::toNativeSeparators(folder)));
    return 0;
}
