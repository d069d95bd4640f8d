// vesk_demo_db: creates the demo database under the local database root.
//   vesk_demo_db            creates <root>/DEMO unless it exists
//   vesk_demo_db --force    replaces it
//   vesk_demo_db <folder>   creates it in that folder (replacing it)
//   vesk_demo_db --help     prints this
#include "db/local/local.h"
#include "db/types.h"
#include "server/local/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: vesk_demo_db [--force] [<folder>]\n"
    "  (no folder)  creates the demo database DEMO under the local database root unless it exists\n"
    "  --force      replaces it\n"
    "  <folder>     creates it in that folder (replacing it)\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool force = args.removeAll(QStringLiteral("--force")) > 0;
    // An option word is never a folder name: "--fast" must not become a database.
    for (const QString &a : args) {
        if (a.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "vesk_demo_db: unknown option %s\n%s", qPrintable(a), kUsage);
            return 2;
        }
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "vesk_demo_db: one folder at most\n%s", kUsage);
        return 2;
    }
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
