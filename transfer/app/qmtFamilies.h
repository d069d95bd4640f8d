#pragma once
// How a fixed transfer family (common code lists, forms, parameters, groups,
// groups 023, pallets, analyses) plugs into vesk_qmt.
//
// 1. Script commands. "REFRESH" and "PREPARE" look each item of their list up
//    here by its exact name ("SKS", "OBR", "GRUPE", "GRUPE023", "PALETE",
//    "ANALIZEHC", "PARAM"); a name nobody registered is taken as a structure
//    file (the general tables). Register once at start-up, before any window:
//
//        registerQmtFamily({"SKS",
//            [](QmtContext &c, const QmtFamilyRun &r) { refreshSKS(c, ...); },
//            [](QmtContext &c, const QmtFamilyRun &r) { prepareSKS(c, ...); }});
//
//    A run from a script has its check-only box unticked (r.fromScript) and
//    may name the folder of the DBF set (r.path, the "Pot:" field; empty means
//    the save folder). Counters reach the page through c.ui.progress() under
//    the names of the page's fields.
//
// 2. Pages. A page installer runs in every TfmQMT's constructor; it adds the
//    family's pages with TfmQMT::addPage and connects the menu items that the
//    window already holds (TfmQMT::menuItem("mmOsveziSKS"), ...):
//
//        registerQmtPageInstaller([](TfmQMT &w) { new SksPages(w); });
//
// The composition root (transfer/app/main.cpp) registers the families before
// it creates the main window; tests register what they need.
#include <QString>
#include <functional>

namespace vesk {

class QmtContext;
class TfmQMT;

struct QmtFamilyRun {
    QString path;            // folder of the DBF set from a tagged script line; empty: the save folder
    bool fromScript = false;
};

using QmtFamilyFn = std::function<void(QmtContext &, const QmtFamilyRun &)>;

struct QmtFamily {
    QString name;
    QmtFamilyFn refresh;  // empty when the family has no refresh
    QmtFamilyFn prepare;  // empty when the family has no prepare
};

// A later registration of the same name replaces the earlier one.
void registerQmtFamily(const QmtFamily &family);
// nullptr when no family has that exact name.
const QmtFamily *findQmtFamily(const QString &name);
void clearQmtFamilies();

using QmtPageInstaller = std::function<void(TfmQMT &)>;
void registerQmtPageInstaller(const QmtPageInstaller &installer);
void installQmtPages(TfmQMT &window);

} // namespace vesk
