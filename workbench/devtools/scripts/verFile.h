#pragma once
// Version files: one line per PL/SQL object, "TYPE#NAME#VERSION#TIMESTAMP#",
// and their comparison with the objects installed in a schema. Each object
// carries its version as a literal 'Vnn.nn' on a source line holding
// "VESK_VERSION".
#include <QString>
#include <QStringList>
#include <QVector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::devtools {

inline constexpr const char *kDefaultVerTypes = "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER";
inline constexpr const char *kNoVersion = "      ";   // 6 blanks
// The object table holds at most this many objects.
constexpr int kMaxVerObjects = 1000;

struct VerEntry {
    QString type, name;
    QString version = QString::fromLatin1(kNoVersion);
    QChar flag = QLatin1Char('O');   // 'O' only in the database, 'B' also in the file
    QString timestamp;
};

struct VerRow {
    QString type, name, expected, found;
    bool operator==(const VerRow &o) const
    {
        return type == o.type && name == o.name && expected == o.expected && found == o.found;
    }
};

// A type is listed when type + "," occurs in list + ",".
bool typeListed(const QString &type, const QString &list);

// The fields of one file line: each runs to the next "#"; after each field at
// most 100 further characters are kept.
QStringList splitVersionLine(const QString &line);

// The version on a source line: the 6 characters from the "V" of the first
// "'V"; without "'V" the first 6 characters; padded with blanks.
QString versionOnLine(const QString &text);

// Reads the installed objects of `owner` (types in `typeList`) with their
// versions. Throws db::EOracleError; a schema with more than kMaxVerObjects
// objects is refused with an error.
QVector<VerEntry> preberiVerzije(db::TOracleSession &session, const QString &owner, const QString &typeList);

// Compares file lines with the entries (flags are set on `entries`);
// `notExist` is the text of the expected column for versioned objects missing from
// the file; objects of the file that are not installed are "not EXIST" in any language.
QVector<VerRow> compareVersions(const QStringList &fileLines, QVector<VerEntry> &entries,
                                const QString &typeList, bool compareTimestamp, const QString &notExist);

// Lines of a new version file.
QStringList versionFileLines(const QVector<VerEntry> &entries);

// Rows of the version list: the type only on the first row of each type.
QVector<VerRow> versionListRows(const QVector<VerEntry> &entries, const QString &typeList);

} // namespace vesk::devtools
