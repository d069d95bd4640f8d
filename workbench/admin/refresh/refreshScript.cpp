/*
 * Parses the two text formats of the refresh: script files into blocks of settings, and pipe
 * messages into counters and row errors. Both parsers are lenient: unknown keys and item letters
 * are skipped without an error. The script parser keeps one open block that a "#" line closes, and
 * holds update and commit outside it so that they pass on to later blocks.
 */
#include "admin/refresh/refreshScript.h"

namespace vesk::admin {

std::vector<QmtBlock> parseQmtScript(const QStringList &lines)
{
    std::vector<QmtBlock> blocks;
    QmtBlock b;
    bool open = false;  // a line other than "#" came since the last "#" line
    std::optional<bool> update, commit;
    for (int i = 0; i < lines.size(); ++i) {
        // The whole line is put in upper case, values included, so "update=True" is read as TRUE
        // and table names come out in capitals.
        const QString line = lines[i].toUpper();
        if (line.startsWith(QLatin1Char('#'))) {
            // With no block open the "#" line is a comment. A blank line is enough to open one, so
            // a "#" after it yields a block with empty names.
            if (open) {
                b.endLine = i + 1;
                b.update = update;
                b.commit = commit;
                blocks.push_back(b);
            }
            open = false;
            continue;
        }
        if (!open) {
            // DELETE and SEQUENCE do not carry over: a block sets them itself or goes without.
            b = QmtBlock();
            open = true;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1, 200);
        // Compared without trimming: "TRUE" followed by a blank counts as false.
        const bool isTrue = value == QLatin1String("TRUE");
        if (key == QLatin1String("OWNERS"))
            b.ownerWritten = value;
        else if (key == QLatin1String("TABLES"))
            b.tableWritten = value;
        else if (key == QLatin1String("DBLD"))
            b.link = value;
        else if (key == QLatin1String("OWNERD"))
            b.ownerRead = value;
        else if (key == QLatin1String("TABLED"))
            b.tableRead = value;
        else if (key == QLatin1String("FIELDS"))
            b.fields = b.fields.value_or(QStringList()) + value.split(QLatin1Char(','));
        else if (key == QLatin1String("UPDATE"))
            update = isTrue;
        else if (key == QLatin1String("DELETE"))
            b.deleteRows = isTrue;
        else if (key == QLatin1String("UNIQUE"))
            b.unique = value.split(QLatin1Char(','));
        else if (key == QLatin1String("COMMIT"))
            commit = isTrue;
        else if (key == QLatin1String("SEQUENCE")) {
            // Without a comma the line is ignored and the block goes without a sequence.
            // "SEQUENCE=ID , SEQ_KT" gives the field ID and the name SEQ_KT.
            const int comma = value.indexOf(QLatin1Char(','));
            if (comma < 0)
                continue;
            QString field = value.left(comma);
            while (field.endsWith(QLatin1Char(' ')))
                field.chop(1);
            QString name = value.mid(comma + 1, 50);
            while (name.startsWith(QLatin1Char(' ')))
                name.remove(0, 1);
            b.sequence = true;
            b.seqField = field;
            b.seqName = name;
        }
    }
    return blocks;
}

// Cuts the text at each "?" and takes an item's first character as its kind: "S120?U3?" sets read
// to 120 and updated to 3. Counters that do not occur stay unset, so the caller can tell them from
// zero.
PipeReport parsePipeMessage(const QString &text)
{
    PipeReport r;
    QString rest = text;
    // Text behind the last "?" is dropped, so an item counts only when its closing mark arrived.
    for (int q = rest.indexOf(QLatin1Char('?')); q >= 0; q = rest.indexOf(QLatin1Char('?'))) {
        const QString item = rest.left(q);
        rest.remove(0, q + 1);
        // Two marks in a row leave an empty item, which has no first character to look at.
        if (item.isEmpty())
            continue;
        const QString value = item.mid(1);
        switch (item.at(0).unicode()) {
        case 'S': r.read = value; break;
        case 'U': r.updated = value; break;
        case 'I': r.inserted = value; break;
        case 'D': r.deleted = value; break;
        case '-': r.errors << QStringLiteral("ERROR ON DELETING:   ") + value; break;
        case '+': r.errors << QStringLiteral("ERROR ON INSERTING:   ") + value; break;
        default: break;
        }
    }
    return r;
}

QString qmtHelpText()
{
    return QStringLiteral("STRUCTURE OF QMT SCRIPT FILE:\n"
                          "#comment\n"
                          "OWNERS=        Source Owner Name\n"
                          "TABLES=        Source Table Name\n"
                          "DBLD=          Destination Database Link\n"
                          "OWNERD=        Destination Owner Name\n"
                          "TABLED=        Destination Table Name\n"
                          "FIELDS=NAZIV,OPIS,CENA    Fields Checked for Update\n"
                          "UPDATE=        True,False (default False)\n"
                          "DELETE=        True,False (default False)\n"
                          "UNIQUE=ID NUMBER    unique key structure\n"
                          "SEQUENCE=      field_name,sequence_name\n"
                          "COMMIT=        True,False  - Commit After Successful\n"
                          "               Execution\n"
                          "#next table\n"
                          ".\n"
                          ".\n"
                          ".\n"
                          "#              Obligatory at the End of File");
}

} // namespace vesk::admin
