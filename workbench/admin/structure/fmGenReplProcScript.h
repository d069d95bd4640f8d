#pragma once
// The key-replacement script and its column lists: which columns hold a
// table's key (foreign keys to it, and columns of the key's name in a list of
// schemas, of the key's type and length), the ".rpl" file of the columns
// removed and added by hand, and the PL/SQL block that replaces one key value
// by another in each of them. The block is only written, never run.
//
//   auto key = admin::readReplKey(dict, "TLVR", "KA000HED");
//   auto cols = admin::listReplColumns(admin::readReplCandidates(dict, key, owners), key, removed, added);
//   QStringList sql = admin::replaceScriptLines(key.type, key.length, "'A'", "'B'", cols);
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::admin {

class Dictionary;

struct ReplColumn {
    QString owner, table, column;
    bool operator==(const ReplColumn &) const = default;
};

// A column that may hold the key, with its type and its precision (the length
// when it has none) as text.
struct ReplCandidate {
    ReplColumn column;
    QString dataType, length;
};

struct ReplKey {
    QString owner, table;
    QString column = QStringLiteral("*****");      // what a table without primary key shows
    QString constraint = QStringLiteral("******");
    QString type = QStringLiteral("NUMBER");
    QString length = QStringLiteral("6");
};

struct ReplLists {
    std::vector<ReplColumn> removed, added;
};

// owner + "_" + table + ".rpl" / ".sql".
QString rplFileName(const QString &owner, const QString &table);
QString replScriptFileName(const QString &owner, const QString &table);

// "-" lines for the removed columns, then "+" lines for the added ones;
// entries without owner are left out.
QStringList rplFileLines(const ReplLists &lists);
// "-" marks a removed column, any other first character an added one; then
// owner, table and the rest (right-trimmed) as column, of the first 100
// characters after the mark.
ReplLists parseRplLines(const QStringList &lines);

// The schemas searched: the key's owner and each item of the "Owners:" text
// (separated by ","), upper case, each once.
QStringList listedSchemas(const QString &owner, const QString &owners);

// "CHAR,VARCHAR2" for a character key, else the key's type.
QString acceptedTypes(const QString &keyType);

// The type and length tests of a candidate.
bool fitsKey(const ReplCandidate &c, const ReplKey &key);

// The columns listed for a key: candidates in the given order that fit the
// key, are not the key column itself and were not removed by hand, then every
// column added by hand that is not yet listed.
std::vector<ReplColumn> listReplColumns(const std::vector<ReplCandidate> &candidates, const ReplKey &key,
                                        const std::vector<ReplColumn> &removed, const std::vector<ReplColumn> &added);

// Why a value typed for the key cannot stand in the script as written, or
// Fits: never empty, and a plain number for a numeric key type.
enum class ReplValue { Fits, Empty, NotANumber };
ReplValue checkReplValue(const QString &type, const QString &value);

// Why the script for these columns and this key type could not compile, or
// Fits: a block needs at least one update (a column with an owner), and the
// variables are declared as type(length), which needs a type that takes a
// length and a whole positive length.
enum class ReplScript { Fits, NoColumn, NoLength };
ReplScript checkReplScript(const QString &type, const QString &length, const std::vector<ReplColumn> &columns);

// "DECLARE" ... "END;" with one update per column that has an owner. The old
// and new values are written as typed.
QStringList replaceScriptLines(const QString &type, const QString &length, const QString &oldValue,
                               const QString &newValue, const std::vector<ReplColumn> &columns);

// --- dictionary reads ---

// The first primary-key column of owner.table; the preset values when the
// table has no primary key.
ReplKey readReplKey(const Dictionary &dict, const QString &owner, const QString &table);
// Columns of the foreign keys of key.owner referencing key.constraint, and the
// columns named key.column in the listed schemas; by owner, table and column.
std::vector<ReplCandidate> readReplCandidates(const Dictionary &dict, const ReplKey &key, const QStringList &schemas);
// Columns of the listed schemas whose names are LIKE `pattern`.
std::vector<ReplCandidate> readSimilarColumns(const Dictionary &dict, const QStringList &schemas, const QString &pattern);

} // namespace vesk::admin
