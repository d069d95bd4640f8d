/*
 * Follows foreign keys from one table in both directions as trees, and turns the keys that point
 * at it into a pair of scripts. The references walk asks a callback for one table's keys at a time
 * and needs no session itself; dictionaryLevel supplies the callback that reads the dictionary.
 * primaryKeyReferences selects the keys, switchScripts words them, and the save and run functions
 * take its lines. In drop mode the `on` lines must be saved before `off` runs, because the
 * dictionary no longer describes a dropped key.
 */
#include "admin/structure/refTree.h"

#include "admin/structure/tabStru.h"
#include "common/paths.h"
#include "common/qtext.h"
#include "db/ident.h"
#include "db/oracle.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace vesk::admin {

namespace {

QString key(const QString &owner, const QString &table) { return owner + QLatin1Char('.') + table; }

// `visited` is shared by the whole tree, not kept per path, so a table is expanded at most once.
// If A and B are siblings and A also points to B, the B below A gets the star and the sibling B
// carries the children.
void addLevel(std::vector<TreeNode> &into, const QString &owner, const QString &table, const ReferenceLevel &level,
              QSet<QString> &visited)
{
    // The whole level is marked before any table of it is expanded.
    const std::vector<ReferenceLink> links = level(owner, table);
    // Remembers which links were new when the level was marked, as `visited` holds all of them by
    // the second loop. Two keys to the same new table give {true, false}: the first is expanded,
    // the second starred.
    std::vector<bool> fresh;
    for (const ReferenceLink &l : links) {
        const QString k = key(l.owner, l.table);
        fresh.push_back(!visited.contains(k));
        visited.insert(k);
    }
    for (size_t i = 0; i < links.size(); ++i) {
        into.push_back({referenceNodeText(links[i], !fresh[i]), {}});
        if (fresh[i])
            addLevel(into.back().children, links[i].owner, links[i].table, level, visited);
    }
}

// The result points into the caller's vector, which must outlive it; null when the table has no
// primary key.
const ConstraintInfo *primaryKey(const std::vector<ConstraintInfo> &constraints)
{
    for (const ConstraintInfo &c : constraints)
        if (c.type == QLatin1String("P"))
            return &c;
    return nullptr;
}

QString quotedList(const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << db::quoteIdentifier(n);
    return q.join(QLatin1Char(','));
}

} // namespace

// A repeated link to key PK_A on X.A over ID and NO reads "* PK_A   A (X)  ID,NO". The blank in
// place of the star keeps both kinds aligned.
QString referenceNodeText(const ReferenceLink &link, bool repeated)
{
    return (repeated ? QStringLiteral("*") : QStringLiteral(" ")) + QLatin1Char(' ') + link.rConstraint +
           QStringLiteral("   ") + link.table + QStringLiteral(" (") + link.owner + QStringLiteral(")  ") +
           link.columns.join(QLatin1Char(','));
}

// The roots are the tables that the start table points to; it gets no node of its own. It counts
// as visited from the outset, so a key to itself shows as one starred node.
std::vector<TreeNode> referencesTree(const QString &owner, const QString &table, const ReferenceLevel &level)
{
    std::vector<TreeNode> roots;
    QSet<QString> visited{key(owner, table)};
    addLevel(roots, owner, table, level, visited);
    return roots;
}

// The callback holds `dict` by reference, so the Dictionary must live as long as the callback is
// used.
ReferenceLevel dictionaryLevel(const Dictionary &dict)
{
    return [&dict](const QString &owner, const QString &table) {
        std::vector<ReferenceLink> out;
        for (const ConstraintInfo &fk : dict.constraints(owner, table)) {
            if (fk.type != QLatin1String("R"))
                continue;
            // Filled from the foreign key first: if the referenced constraint cannot be found, the
            // node still shows its name and owner, with table and columns empty.
            ReferenceLink l{fk.rOwner, fk.rConstraint, {}, {}, {}};
            const auto target = dict.constraintNamed(fk.rOwner, fk.rConstraint);
            if (!target.empty()) {
                l.owner = target.front().owner;
                l.table = target.front().table;
                l.columns = target.front().columns;
            }
            out.push_back(std::move(l));
        }
        return out;
    };
}

// Children are added per key, so a table with two keys to the same primary key appears twice. Keys
// that reference another constraint, such as a unique one, match no root and are left out.
std::vector<TreeNode> dependenciesTree(const std::vector<ConstraintInfo> &tableConstraints,
                                       const std::vector<ConstraintInfo> &referencing)
{
    std::vector<TreeNode> roots;
    for (const ConstraintInfo &pk : tableConstraints) {
        if (pk.type != QLatin1String("P"))
            continue;
        TreeNode n{pk.name + QStringLiteral(" (") + pk.owner + QStringLiteral(")   ") + pk.columns.join(QLatin1Char(',')),
                   {}};
        for (const ConstraintInfo &fk : referencing)
            if (fk.rOwner == pk.owner && fk.rConstraint == pk.name)
                n.children.push_back({fk.table, {}});
        roots.push_back(std::move(n));
    }
    return roots;
}

std::vector<TreeNode> dependenciesTree(const Dictionary &dict, const QString &owner, const QString &table)
{
    const auto own = dict.constraints(owner, table);
    if (!primaryKey(own))
        return {};
    return dependenciesTree(own, dict.referencingKeys(owner, table));
}

// Both owner and name must match, as constraint names are unique only within an owner. `pk` points
// into `own`, so `own` has to stay alive through the loop.
std::vector<ConstraintInfo> primaryKeyReferences(const Dictionary &dict, const QString &owner, const QString &table)
{
    const auto own = dict.constraints(owner, table);
    const ConstraintInfo *pk = primaryKey(own);
    std::vector<ConstraintInfo> out;
    if (!pk)
        return out;
    for (ConstraintInfo &fk : dict.referencingKeys(owner, table))
        if (fk.rOwner == pk->owner && fk.rConstraint == pk->name)
            out.push_back(std::move(fk));
    return out;
}

// Both lists follow the order of `keys`, two lines per key: three keys give six lines in `off` and
// six in `on`.
SwitchScripts switchScripts(const QString &owner, const QString &table, const std::vector<ConstraintInfo> &keys,
                            bool drop)
{
    SwitchScripts s;
    const QString slash = QStringLiteral("/");
    for (const ConstraintInfo &k : keys) {
        const QString alter = QStringLiteral("alter table ") + qualifiedName(k.owner, k.table);
        const QString q = db::quoteIdentifier(k.name);
        if (!drop) {
            s.off << alter + QStringLiteral(" disable constraint ") + q << slash;
            s.on << alter + QStringLiteral(" enable constraint ") + q << slash;
            continue;
        }
        // The references clause names no columns, which in Oracle means the primary key of the
        // table. The keys passed in must therefore reference that primary key, as those from
        // primaryKeyReferences do.
        QString add = alter + QStringLiteral(" add constraint ") + q + QStringLiteral(" foreign key(") +
                      quotedList(k.columns) + QStringLiteral(") references ") + qualifiedName(owner, table);
        // The re-created key must behave as the dropped one did.
        if (k.deleteRule == QLatin1String("CASCADE"))
            add += QStringLiteral(" on delete cascade");
        else if (k.deleteRule == QLatin1String("SET NULL"))
            add += QStringLiteral(" on delete set null");
        // Without this a key that was off would come back enabled, and Oracle would check the
        // existing rows against it.
        if (k.status == QLatin1String("DISABLED"))
            add += QStringLiteral(" disable");
        s.off << alter + QStringLiteral(" drop constraint ") + q << slash;
        s.on << add << slash;
    }
    return s;
}

QString restoreScriptName(const QString &folder, const QString &owner, const QString &table)
{
    const QString dir = folder.trimmed().isEmpty() ? appDir() : resolvePath(folder.trimmed());
    return QDir(dir).filePath(owner + QLatin1Char('.') + table + QStringLiteral(".SQL"));
}

// QSaveFile replaces the target only on commit, so a failed write leaves the previous script
// intact. A folder that cannot be created shows up as a failed open.
bool saveScript(const QString &fileName, const QStringList &lines, QString *error)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile f(fileName);
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    if (f.open(QIODevice::WriteOnly) && f.write(toAnsi(text)) >= 0 && f.commit())
        return true;
    if (error)
        *error = fileName + QStringLiteral(": ") + f.errorString();
    return false;
}

// Each line kept is run as one whole statement, so a statement must not be spread over several
// lines.
QStringList scriptStatements(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('/')))
            out << line;
    return out;
}

bool saveRestoreScript(const QString &fileName, const QStringList &lines, QString *error, bool *kept)
{
    if (kept)
        *kept = false;
    // An empty script is what a second preparation yields once the keys are dropped, as the
    // dictionary then lists none. On this refusal `error` is left untouched, so the caller tells
    // it from a failed write by `kept`.
    if (scriptStatements(lines).isEmpty()) {
        QFile old(fileName);
        if (old.open(QIODevice::ReadOnly) &&
            !scriptStatements(fromAnsi(old.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))).isEmpty()) {
            if (kept)
                *kept = true;
            return false;
        }
    }
    return saveScript(fileName, lines, error);
}

// If the first of two statements fails and the second succeeds, the result is statements 2, lastOk
// true and one entry in `errors`; full success needs `errors` to be empty as well.
ScriptRun runScript(db::TOracleSession &session, const QStringList &lines)
{
    ScriptRun run;
    for (const QString &line : scriptStatements(lines)) {
        ++run.statements;
        try {
            db::TOracleQuery q(&session);
            q.SQL = line;
            q.Execute();
            run.lastOk = true;
        } catch (const std::exception &e) {
            run.lastOk = false;
            run.errors << line + QStringLiteral("\r\n") + db::errorText(e);
        }
    }
    return run;
}

} // namespace vesk::admin
