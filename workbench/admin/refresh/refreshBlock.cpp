/*
 * Turns refresh settings into PL/SQL text in two steps. prepareRefreshLists works out the
 * fragments that depend on the key and the columns, and buildRefreshBlock sets them between fixed
 * lines, chosen by the pipe, sequence, update and delete settings. The generated block locks D,
 * copies S into it row by row, on request makes a second pass over D for deletions, and closes
 * with the totals. updateCondition carries a decision between the steps: "#" switches updates off,
 * an empty text updates each matched row, other text is the IF guarding the update. The text holds
 * no COMMIT, so ending the transaction is left to the caller.
 */
#include "admin/refresh/refreshBlock.h"

namespace vesk::admin {

namespace {

// Columns the application stamps on insert: copied, never compared or updated.
bool insertOnly(const RefreshSettings &s, const QString &column)
{
    if (column.compare(QLatin1String("DATUMIPL"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("USER_IPL"), Qt::CaseInsensitive) == 0)
        return true;
    // Only the insert branch draws the next value; an update would set it from an unset iSeq.
    return s.sequence && column.compare(s.seqField, Qt::CaseInsensitive) == 0;
}

// The insert takes iSeq for this column in place of the value from rS. insertOnly makes the same
// test to keep the column out of the update, so the two must agree.
bool isSequenceField(const RefreshSettings &s, const QString &column)
{
    return s.sequence && column.compare(s.seqField, Qt::CaseInsensitive) == 0;
}

// A key column as text in an error message.
QString keyPart(const QString &row, const RefreshKeyItem &k)
{
    // Trimmed because parseKeyItem splits at the first blank: an item with two blanks leaves one
    // in front of the type.
    const QString type = k.type.trimmed().toUpper();
    const QString value = row + QLatin1Char('.') + k.name;
    if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR") || type == QLatin1String("VARCHAR2"))
        return value;
    return QStringLiteral("to_char(") + value + QLatin1Char(')');
}

const QString kBreak = QStringLiteral(",\n       ");

} // namespace

// "ID NUMBER" gives ID and NUMBER; an item without a blank is all name and has an empty type.
RefreshKeyItem parseKeyItem(const QString &item)
{
    const int blank = item.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {item, {}};
    return {item.left(blank), item.mid(blank + 1, 30)};
}

// The order of s.key ties the key fragments together: sUnique1 is declared, compared and filled
// from the same item. The key needs at least one item, or the where clause has no condition.
RefreshLists prepareRefreshLists(const RefreshSettings &s)
{
    RefreshLists l;
    for (int i = 0; i < s.key.size(); ++i) {
        const RefreshKeyItem &k = s.key[i];
        const QString param = QStringLiteral("sUnique%1").arg(i + 1);
        const bool first = i == 0;
        // The type goes in as it stands and must be bare, VARCHAR2 without a length for example,
        // as PL/SQL allows no length on a cursor parameter.
        l.parameters += (first ? QString() : QStringLiteral(",")) + param + QLatin1Char(' ') + k.type;
        // The closing blank separates the last item from the "for update;" appended by
        // buildRefreshBlock. A null equals nothing in SQL, so a row with a null in its key finds
        // no partner.
        l.condition += (first ? QString() : QStringLiteral("and ")) + k.name + QLatin1Char('=') + param + QLatin1Char(' ');
        l.sourceArgs += (first ? QString() : QStringLiteral(",")) + QStringLiteral("rS.") + k.name;
        l.destArgs += (first ? QString() : QStringLiteral(",")) + QStringLiteral("rD.") + k.name;
        const QString join = first ? QString() : QStringLiteral("||'  '||");
        l.sourceKeyText += join + keyPart(QStringLiteral("rS"), k);
        l.destKeyText += join + keyPart(QStringLiteral("rD"), k);
    }

    // One mark is enough to limit both the comparison and the set list to marked columns. With no
    // mark, the update sets all columns that are not insert-only, without a condition.
    bool anyMarked = false;
    for (const RefreshColumn &c : s.columns)
        anyMarked = anyMarked || c.marked;

    QString columns, values;
    int setItems = 0;
    for (int i = 0; i < s.columns.size(); ++i) {
        const QString &n = s.columns[i].name;
        const bool marked = s.columns[i].marked;
        // Breaks the line before the 7th, 14th and so on column: six names on the first line,
        // seven on later ones.
        const QString sep = i == 0 ? QString() : (i + 1) % 7 == 0 ? kBreak : QStringLiteral(",");
        columns += sep + n;
        values += sep + (isSequenceField(s, n) ? QStringLiteral("iSeq") : QStringLiteral("rS.") + n);
        // The insert lists already have the column here; only the comparison and the set list go
        // without it.
        if (insertOnly(s, n))
            continue;
        // With a null on one side <> yields null, not true, so the second half catches the case of
        // exactly one null: 5 against null updates, null against null does not.
        if (marked && anyMarked) {
            l.updateCondition += (l.updateCondition.isEmpty() ? QStringLiteral("IF ") : QStringLiteral(" or "))
                + QStringLiteral("((rS.%1<> rD.%1) or ( ( rS.%1 is null or rD.%1 is null) and not (rS.%1 is null "
                                 "and rD.%1 is null)) )")
                      .arg(n)
                + QStringLiteral("\n     ");
        }
        if (marked || !anyMarked) {
            // Counts the columns really set, as i also counts skipped ones. The line breaks before
            // the 4th, 7th and so on item.
            ++setItems;
            l.updateSet += (setItems == 1 ? QString() : (setItems - 1) % 3 == 0 ? kBreak : QStringLiteral(","))
                + n + QLatin1Char('=') + (isSequenceField(s, n) ? QStringLiteral("iSeq") : QStringLiteral("rS.") + n);
        }
    }
    l.insertText = QStringLiteral("     (") + columns + QStringLiteral(")\n    values \n     (") + values
        + QStringLiteral(");");
    if (!l.updateCondition.isEmpty())
        l.updateCondition += QStringLiteral("        THEN");
    // Has to come after the THEN is added, so that "#" stands alone and replaces a condition built
    // from the marks.
    if (!s.updates)
        l.updateCondition = QStringLiteral("#");
    return l;
}

QStringList buildRefreshBlock(const RefreshSettings &s, const RefreshLists &l)
{
    const QString &S = s.source;
    const QString &D = s.dest;
    const bool updatesOn = l.updateCondition != QLatin1String("#");
    QStringList b;
    // Every 100 rows: a progress message with the pipe.
    const auto every100 = [&b, &s](const QString &message) {
        // The counter goes back to 1 because the row that sends the message is the first of the
        // next hundred. The copy pass starts from 0 and reports at rows 101, 201 and so on; the
        // delete pass starts from 1 and reports at its rows 100, 200.
        b << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
        if (s.pipe)
            b << QStringLiteral("       sendtoPipe('REFRESH',") + message + QStringLiteral(");");
        b << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ");
    };

    if (!s.procedure.isEmpty())
        b << QStringLiteral("CREATE OR REPLACE PROCEDURE ") + s.procedure + QStringLiteral(" IS");
    else
        b << QStringLiteral("DECLARE");
    // cOrig is opened for update because "where current of" works only on such a cursor.
    b << QStringLiteral("  CURSOR cPrava is select * from ") + S + QLatin1Char(';')
      << QStringLiteral("  rS ") + S + QStringLiteral("%ROWTYPE;")
      << QStringLiteral(" CURSOR cOrig(") + l.parameters + QStringLiteral(") is select * from ") + D
      << QStringLiteral("    where ") + l.condition + QStringLiteral("for update;")
      << QStringLiteral("  rD ") + D + QStringLiteral("%ROWTYPE;");
    if (s.deletes)
        b << QStringLiteral(" CURSOR cOrigDelete is select * from ") + D + QStringLiteral(" for update;")
          << QStringLiteral(" CURSOR cPravaDelete(") + l.parameters + QStringLiteral(") is select * from ") + S
          << QStringLiteral("    where ") + l.condition + QStringLiteral("for update;");
    b << QStringLiteral("  popr INTEGER:=0;") << QStringLiteral("  ni INTEGER:=0;") << QStringLiteral("  st INTEGER:=0;")
      << QStringLiteral("  pipe INTEGER;") << QStringLiteral("  stDel INTEGER:=0;") << QStringLiteral("  stDelNe INTEGER:=0;")
      << QStringLiteral("  intSt INTEGER:=0;") << QStringLiteral("  rt INTEGER;") << QStringLiteral("  iError INTEGER:=0;");
    if (!updatesOn)
        b << QStringLiteral("  dovoliUpdate BOOLEAN:=false;");
    // Subprogram bodies have to follow the variables and cursors in a PL/SQL declaration part, so
    // f_getSequence and f_error come last, and iSeq goes in front of the function.
    if (s.sequence)
        b << QStringLiteral("  iSeq INTEGER;") << QStringLiteral("  FUNCTION f_getSequence RETURN INTEGER IS")
          << QStringLiteral("    cursor cSeq is select ") + s.seqName + QStringLiteral(".nextval from dual;")
          << QStringLiteral("    seq INTEGER;") << QStringLiteral("  BEGIN") << QStringLiteral("    OPEN cSeq;")
          << QStringLiteral("    FETCH cSeq INTO seq;") << QStringLiteral("    CLOSE cSeq;")
          << QStringLiteral("    RETURN seq;") << QStringLiteral("  END;") << QString();
    // f_error is declared in the block itself, while sendtoPipe is only called and must exist in
    // the database.
    if (!s.pipe)
        b << QString() << QStringLiteral("  PROCEDURE f_error(type CHAR,cont CHAR) IS") << QStringLiteral("  BEGIN")
          << (s.saveErrors
                  ? QStringLiteral("    insert into vesk_util.vesk_err (error_type,error_cont) values (type,cont);")
                  : QStringLiteral("    dbms_output.put_line(type||'  '||cont);"))
          << QStringLiteral("  END;") << QString();

    b << QStringLiteral("BEGIN");
    // The purge drops messages left by an earlier run; an old final message would otherwise end
    // the poll too soon.
    if (s.pipe)
        b << QStringLiteral("  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);")
          << QStringLiteral("  dbms_pipe.purge('REFRESH');") << QStringLiteral("  dbms_pipe.reset_buffer;")
          << QStringLiteral("  rt:=dbms_pipe.send_message('REFRESH');");
    // NOWAIT makes the block fail at once, before a row is copied, when another session holds a
    // conflicting lock on D.
    b << QStringLiteral("  LOCK TABLE ") + D + QStringLiteral(" IN EXCLUSIVE MODE NOWAIT;");

    // Copy pass.
    b << QStringLiteral("  open cPrava;") << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cPrava into rS;")
      << QStringLiteral("    EXIT when cPrava%NOTFOUND;") << QStringLiteral("    st:=st+1;")
      << QStringLiteral("    open cOrig(") + l.sourceArgs + QStringLiteral(");")
      << QStringLiteral("    FETCH cOrig INTO rD;") << QStringLiteral("    IF cOrig%FOUND THEN");
    if (updatesOn) {
        if (!l.updateCondition.isEmpty())
            b << QStringLiteral("      ") + l.updateCondition;
        b << QStringLiteral("         popr:=popr+1;") << QStringLiteral("         update ") + D + QStringLiteral(" set ")
          << QStringLiteral("         ") + l.updateSet << QStringLiteral("         where current of cOrig;");
        if (!l.updateCondition.isEmpty())
            b << QStringLiteral("      END if;  ");
    } else {
        // A PL/SQL branch needs at least one statement, so matched rows get a null when updates
        // are off.
        b << QStringLiteral("      null;");
    }
    // The inner BEGIN confines a failure to its row: a failed insert or sequence draw adds to
    // iError and the loop goes on. The update stands outside it, so a failing update ends the
    // whole block.
    b << QStringLiteral("    ELSE ") << QStringLiteral("      BEGIN");
    if (s.sequence)
        b << QStringLiteral("       iSeq:=f_getSequence;");
    b << QStringLiteral("       INSERT INTO ") + D << QStringLiteral("         ") + l.insertText
      << QStringLiteral("        ni:=ni+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
      << QStringLiteral("            iError:=iError+1;");
    // The cut at 95 keeps the closing "?" within the 100 characters the poll passes on: the "+",
    // 95 characters and "?" make 97. parsePipeMessage drops an item without that "?".
    if (s.pipe)
        b << QStringLiteral("            sendtoPipe('REFRESH','# ?+'||substr(") + l.sourceKeyText
                 + QStringLiteral("||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');");
    else
        b << QStringLiteral("            f_error('UNIQUE+',substr(") + l.sourceKeyText
                 + QStringLiteral("||'    '||SQLERRM,1,95));");
    b << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cOrig;");
    every100(QStringLiteral("' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?'"));
    b << QStringLiteral("  END LOOP;") << QStringLiteral("  close cPrava;");

    // Runs after the copy pass, so rows just inserted are visited too. st is not reset and goes on
    // counting from the rows of S.
    if (s.deletes) {
        b << QString() << QStringLiteral("  -- DELETE") << QStringLiteral("  open cOrigDelete;")
          << QStringLiteral("  intST:=1;") << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cOrigDelete INTO rD;")
          << QStringLiteral("    EXIT WHEN cOrigDelete%NOTFOUND;") << QStringLiteral("    st:=st+1;");
        // Sent before the current row is looked up, so stDel does not include it yet; the final
        // message brings the full count.
        every100(QStringLiteral("' ?S'||to_char(st)||'?D'||to_char(stDel)||'?'"));
        b << QStringLiteral("    open cPravaDelete(") + l.destArgs + QStringLiteral(");")
          << QStringLiteral("    FETCH cPravaDelete INTO rS;") << QStringLiteral("    IF cPravaDelete%NOTFOUND THEN")
          << QStringLiteral("      BEGIN") << QStringLiteral("        DELETE ") + D + QStringLiteral(" where current of cOrigDelete;")
          << QStringLiteral("        stDel:=stDel+1;") << QStringLiteral("      EXCEPTION")
          << QStringLiteral("        WHEN OTHERS THEN") << QStringLiteral("            iError:=iError+1;");
        if (s.pipe)
            b << QStringLiteral("            sendtoPipe('REFRESH','# ?-'||substr(") + l.destKeyText
                     + QStringLiteral("||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');");
        else
            b << QStringLiteral("         f_error('DELETE',substr(") + l.destKeyText
                     + QStringLiteral("||'    '||SQLERRM,1,95));");
        b << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cPravaDelete;")
          << QStringLiteral("  END loop;") << QStringLiteral("  close cOrigDelete;");
    }

    if (s.pipe) {
        // The "/" marks the end for pollRefreshPipe, and the totals cover the rows since the last
        // progress message.
        b << QStringLiteral("  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||"
                            "to_char(stDel)||'?');");
    } else {
        // The text ends with the bracket and semicolon that close both calls below.
        const QString summary = QStringLiteral(
            "'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||"
            "to_char(stDel)||'  ERRORS:'||to_char(iError));");
        b << QStringLiteral("  dbms_output.put_line('") + D + QStringLiteral("'||'  '||") + summary
          << QStringLiteral("  f_error('") + D + QStringLiteral("',") + summary;
    }
    b << QStringLiteral("END;");
    // Lists carry their own line breaks: one entry per line.
    return b.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

} // namespace vesk::admin
