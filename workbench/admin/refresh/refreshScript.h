#pragma once
// Refresh script files (".QMT") and the messages of the pipe "REFRESH".
//
// A script is a list of blocks, each ended by a "#" line; a "#" line with no
// other line since the previous one is a comment:
//
//   #refresh the code list
//   OWNERS=TLVR            written table's owner (lower row of the window)
//   TABLES=KT              written table
//   DBLD=DORLIN            link through which the read table is reached
//   OWNERD=TLVR            read table's owner (upper row)
//   TABLED=KT              read table
//   FIELDS=NAZIV,OPIS      columns compared and set by the update
//   UNIQUE=ID NUMBER       key items, replacing the primary key
//   UPDATE=TRUE  DELETE=TRUE  COMMIT=TRUE  SEQUENCE=field,sequence
//   #
//
//   for (const admin::QmtBlock &b : admin::parseQmtScript(lines)) apply(b);
//
// No database and no widgets here: the window applies each block to its
// controls, loads the columns and runs it.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesk::admin {

struct QmtBlock {
    int endLine = 0;  // 1-based line of the "#" that runs the block
    // The five boxes: emptied at the block's first line, then as the keys set them.
    QString ownerWritten, tableWritten, link, ownerRead, tableRead;
    // Column names to mark (every FIELDS line of the block); none: no line.
    std::optional<QStringList> fields;
    // Key items ("name type") replacing the key list; none: the table's primary key.
    std::optional<QStringList> unique;
    // Carried over from earlier blocks; none: the window keeps what it has.
    std::optional<bool> update, commit;
    // Start unset in every block.
    bool deleteRows = false;
    bool sequence = false;
    QString seqField, seqName;
};

// Lines as read from the file (any case). Lines after the last "#" line make
// no block.
std::vector<QmtBlock> parseQmtScript(const QStringList &lines);

// What one pipe message carries. `text` is the message from its third
// character (at most 100 characters), as the poll hands it over.
struct PipeReport {
    std::optional<QString> read, updated, inserted, deleted;
    QStringList errors;  // "ERROR ON INSERTING:   ..." / "ERROR ON DELETING:   ..."
};
PipeReport parsePipeMessage(const QString &text);

// The "QMT structure" help page.
QString qmtHelpText();

} // namespace vesk::admin
