#include "db/oci/logon_names.h"

#include "db/local/local.h"
#include "db/oci/tnsnames.h"

#include <QDir>
#include <QFileInfo>

namespace vesk::db {

QStringList logonDatabaseNames()
{
    std::vector<std::string> names = netServiceNames();
    const QDir root(local::databaseRoot());
    for (const QString &d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(root.filePath(d + QStringLiteral("/catalog.db"))))
            names.push_back(d.toStdString());
    QStringList out;
    for (const std::string &n : sortedUniqueNames(std::move(names)))
        out << QString::fromStdString(n);
    return out;
}

} // namespace vesk::db
