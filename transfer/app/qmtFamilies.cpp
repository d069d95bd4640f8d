/*
 * Keeps two process-wide registries, both built on first use: families by exact name, and page
 * installers that run in the order of registration.
 */
#include "qmtFamilies.h"

#include <map>
#include <vector>

namespace vesk {
namespace {
std::map<QString, QmtFamily> &families()
{
    static std::map<QString, QmtFamily> f;
    return f;
}
std::vector<QmtPageInstaller> &installers()
{
    static std::vector<QmtPageInstaller> i;
    return i;
}
} // namespace

void registerQmtFamily(const QmtFamily &family)
{
    families()[family.name] = family;
}

const QmtFamily *findQmtFamily(const QString &name)
{
    auto it = families().find(name);
    // The pointer stays valid until clearQmtFamilies; registering the name again changes the
    // family behind it in place.
    return it == families().end() ? nullptr : &it->second;
}

void clearQmtFamilies()
{
    families().clear();
}

void registerQmtPageInstaller(const QmtPageInstaller &installer)
{
    installers().push_back(installer);
}

void installQmtPages(TfmQMT &window)
{
    for (const auto &i : installers())
        i(window);
}

} // namespace vesk
