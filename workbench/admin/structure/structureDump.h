#pragma once
// Structure files (".sfg") and their comparison, the difference file (".dfr").
//
//   auto out = admin::compareStructures(referenceText, currentText, {});
//   for (const auto &d : out.differences) ... d.type, d.name, d.text
//
// A structure file is a row of blocks: a header line "###" + type + "#" +
// name + "#" (the server may add more after it), then the block's body up to
// the next "###"; a line beginning "###END##" ends it. The texts are taken
// with the line end they have (CR LF, CR or LF). Fetching the text from the
// server is dumpStructure; no widgets here.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::db {
class TOracleSession;
}

namespace vesk::admin {

constexpr int kMaxDifferences = 500;

struct StructureDifference {
    QString type, name, text;
};

struct CompareTexts {
    QString notExists = QStringLiteral("DOES NOT EXISTS");
    QString notEqual = QStringLiteral("NOT EQUAL");
};

struct CompareOutcome {
    std::vector<StructureDifference> differences;  // at most kMaxDifferences
    bool tooMany = false;                          // the walk stopped at the 501st
};

// "\r\n" when the text holds CR LF, else "\r" when it holds CR, else "\n".
QString lineEndOf(const QString &text);

// Type and name of a header line: after "###" up to the next "#", and from
// there up to the following "#".
void headerTypeName(const QString &header, QString &type, QString &name);

// Walks the reference text block by block and compares each with the block of
// the same header in the current text. Lines present only in the current text
// are not reported.
CompareOutcome compareStructures(const QString &reference, const QString &current, const CompareTexts &texts = {});

// What the difference grid shows of a difference's text: its first line, with
// " ....." when more lines follow.
QString firstLineOf(const QString &differenceText);

// The lines of a difference file: the header lines as given, then per
// difference type + " " + name + "  " and each line of its text after six blanks.
QStringList differenceFileLines(const QStringList &header, const std::vector<StructureDifference> &differences);

// The lines of a text file as written here: ANSI code page, CR LF after every
// line. Throws std::runtime_error with the file's name when it cannot be written.
void writeTextLines(const QString &path, const QStringList &lines);
// A structure file's text with its own line ends (UTF-8 or the ANSI code page).
// Throws std::runtime_error when it cannot be read.
QString readStructureFile(const QString &path);

// GETALLSTRUCTURE(user, name pattern, type or empty for all) of
// VESK_UTIL.PCKSTRUKTURE, then GETFROMTABLE until "NULL". `preparing` is
// called between the two (the status line). Throws EOracleError.
QStringList dumpStructure(db::TOracleSession &session, const QString &user, const QString &namePattern,
                          const QString &type, const std::function<void()> &preparing = {});

} // namespace vesk::admin
