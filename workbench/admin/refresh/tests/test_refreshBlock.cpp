// The refresh block generator: lists and whole blocks against texts written
// out by hand from the generator's rules.
#include "admin/refresh/refreshBlock.h"

#include <gtest/gtest.h>

using namespace vesk::admin;

namespace {

// Joins the lines, so that a whole block compares as one text and a failure prints it readably.
QString text(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

// Columns without a mark; with nothing marked, the generator sets every ordinary column and
// compares none.
QVector<RefreshColumn> plain(const QStringList &names)
{
    QVector<RefreshColumn> cols;
    for (const QString &n : names)
        cols.push_back({n, false});
    return cols;
}

} // namespace

// The fullest form of the block: a two-column key, a source behind a link, progress and errors
// through the pipe, and a delete pass.
TEST(RefreshBlock, PipeBlockWithDeletesAndMarkedColumns)
{
    RefreshSettings s;
    s.source = "TLVR.KT@DORLIN";
    s.dest = "TLVR.KT";
    s.key = {{"ID", "NUMBER"}, {"KODA", "VARCHAR2"}};
    // DATUMIPL is marked, yet in the expected text it appears only in the insert and neither in
    // the comparison nor in the update.
    s.columns = {{"ID", false}, {"KODA", false}, {"NAZIV", true}, {"DATUMIPL", true}};
    s.deletes = true;
    // A plain <> yields null when either side is null, hence the second half of the comparison,
    // true when exactly one side is null. The cursors end in "for update" because "where current
    // of" needs it. intSt is tested before it is raised: from 0 the first progress message comes
    // at row 101 and the next at 201, while the delete pass starts at 1 and reports at its 100th
    // row. A failing row is caught in its own inner block, so the loop goes on. sendtoPipe is not
    // declared here and has to exist in the database.
    const QString expected = R"(DECLARE
  CURSOR cPrava is select * from TLVR.KT@DORLIN;
  rS TLVR.KT@DORLIN%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from TLVR.KT
    where ID=sUnique1 and KODA=sUnique2 for update;
  rD TLVR.KT%ROWTYPE;
 CURSOR cOrigDelete is select * from TLVR.KT for update;
 CURSOR cPravaDelete(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from TLVR.KT@DORLIN
    where ID=sUnique1 and KODA=sUnique2 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
BEGIN
  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);
  dbms_pipe.purge('REFRESH');
  dbms_pipe.reset_buffer;
  rt:=dbms_pipe.send_message('REFRESH');
  LOCK TABLE TLVR.KT IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ID,rS.KODA);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
      IF ((rS.NAZIV<> rD.NAZIV) or ( ( rS.NAZIV is null or rD.NAZIV is null) and not (rS.NAZIV is null and rD.NAZIV is null)) )
             THEN
         popr:=popr+1;
         update TLVR.KT set 
         NAZIV=rS.NAZIV
         where current of cOrig;
      END if;  
    ELSE 
      BEGIN
       INSERT INTO TLVR.KT
              (ID,KODA,NAZIV,DATUMIPL)
    values 
     (rS.ID,rS.KODA,rS.NAZIV,rS.DATUMIPL);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?+'||substr(to_char(rS.ID)||'  '||rS.KODA||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;

  -- DELETE
  open cOrigDelete;
  intST:=1;
  LOOP
    FETCH cOrigDelete INTO rD;
    EXIT WHEN cOrigDelete%NOTFOUND;
    st:=st+1;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.ID,rD.KODA);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE TLVR.KT where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?-'||substr(to_char(rD.ID)||'  '||rD.KODA||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');
END;)";
    EXPECT_EQ(text(buildRefreshBlock(s)).toStdString(), expected.toStdString());
}

// With a procedure name the text only creates the procedure; the refresh happens when somebody
// calls it.
TEST(RefreshBlock, ProcedureWithoutPipeSequenceAndUpdatesOff)
{
    RefreshSettings s;
    s.source = "ZENTOR.KS";
    s.dest = "TLVR.KS";
    s.key = {{"SIFRA", "CHAR"}};
    s.columns = plain({"ID", "SIFRA"});
    // A row that is found is then left alone, which shows as "null;" in the IF branch of the
    // expected text.
    s.updates = false;
    s.sequence = true;
    // The sequence field is not the key: rows are matched by SIFRA, and ID is drawn anew for each
    // insert.
    s.seqField = "ID";
    s.seqName = "SEQ_KS";
    s.procedure = "OSVEZI_KS";
    // Row errors and the closing summary then go through f_error, which the block declares itself.
    s.pipe = false;
    // The sequence is read inside the insert branch, so a row that already exists uses up no
    // number. An insert that fails has used one, since a sequence does not go back. The counters
    // stay in the text without the pipe, because the summary prints them, the deleted ones as 0.
    const QString expected = R"(CREATE OR REPLACE PROCEDURE OSVEZI_KS IS
  CURSOR cPrava is select * from ZENTOR.KS;
  rS ZENTOR.KS%ROWTYPE;
 CURSOR cOrig(sUnique1 CHAR) is select * from TLVR.KS
    where SIFRA=sUnique1 for update;
  rD TLVR.KS%ROWTYPE;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
  dovoliUpdate BOOLEAN:=false;
  iSeq INTEGER;
  FUNCTION f_getSequence RETURN INTEGER IS
    cursor cSeq is select SEQ_KS.nextval from dual;
    seq INTEGER;
  BEGIN
    OPEN cSeq;
    FETCH cSeq INTO seq;
    CLOSE cSeq;
    RETURN seq;
  END;


  PROCEDURE f_error(type CHAR,cont CHAR) IS
  BEGIN
    insert into vesk_util.vesk_err (error_type,error_cont) values (type,cont);
  END;

BEGIN
  LOCK TABLE TLVR.KS IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.SIFRA);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
      null;
    ELSE 
      BEGIN
       iSeq:=f_getSequence;
       INSERT INTO TLVR.KS
              (ID,SIFRA)
    values 
     (iSeq,rS.SIFRA);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            f_error('UNIQUE+',substr(rS.SIFRA||'    '||SQLERRM,1,95));
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;
  dbms_output.put_line('TLVR.KS'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  f_error('TLVR.KS','ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
END;)";
    EXPECT_EQ(text(buildRefreshBlock(s)).toStdString(), expected.toStdString());
}

TEST(RefreshBlock, DeleteErrorsWithoutPipeGoToFError)
{
    RefreshSettings s;
    s.source = "A.T";
    s.dest = "B.T";
    s.key = {{"ID", "NUMBER"}};
    s.columns = plain({"ID"});
    s.deletes = true;
    s.pipe = false;
    // Keeps the errors out of the table: f_error prints its line with dbms_output instead.
    s.saveErrors = false;
    const QStringList b = buildRefreshBlock(s);
    // contains() on the list compares whole lines, leading blanks included, whereas the checks on
    // the joined text look for a part anywhere in the block.
    EXPECT_TRUE(b.contains("         f_error('DELETE',substr(to_char(rD.ID)||'    '||SQLERRM,1,95));"));
    EXPECT_TRUE(b.contains("    dbms_output.put_line(type||'  '||cont);"));
    EXPECT_FALSE(text(b).contains("vesk_err"));
    EXPECT_FALSE(text(b).contains("sendtoPipe"));
}

TEST(RefreshLists, Cases)
{
    struct Case {
        const char *why;
        QVector<RefreshColumn> columns;
        bool sequence;
        QString updateCondition, updateSet, insertText;
    };
    const QString cmpA = "((rS.A<> rD.A) or ( ( rS.A is null or rD.A is null) and not (rS.A is null and rD.A is null)) )";
    const QString cmpC = "((rS.C<> rD.C) or ( ( rS.C is null or rD.C is null) and not (rS.C is null and rD.C is null)) )";
    // An empty condition means that a found row is updated without comparing. The key gets no
    // special treatment: with nothing marked, ID is set too. A mark on DATUMIPL alone still counts
    // as a mark, so the unmarked A is not set either and the update list ends up empty. Set items
    // break after every third one; of seven insert columns, six stand on the first line and one on
    // the second.
    const Case cases[] = {
        {"nothing marked: every column set, nothing compared", plain({"ID", "A", "B"}), false, "",
         "ID=rS.ID,A=rS.A,B=rS.B", "     (ID,A,B)\n    values \n     (rS.ID,rS.A,rS.B);"},
        {"marked columns only are compared and set", {{"ID", false}, {"A", true}, {"B", false}, {"C", true}}, false,
         "IF " + cmpA + "\n      or " + cmpC + "\n             THEN", "A=rS.A,C=rS.C",
         "     (ID,A,B,C)\n    values \n     (rS.ID,rS.A,rS.B,rS.C);"},
        {"DATUMIPL and USER_IPL are inserted only, marked or not",
         {{"ID", false}, {"DATUMIPL", true}, {"USER_IPL", false}, {"A", false}}, false, "", "",
         "     (ID,DATUMIPL,USER_IPL,A)\n    values \n     (rS.ID,rS.DATUMIPL,rS.USER_IPL,rS.A);"},
        {"the sequence field is inserted from iSeq and never updated", plain({"ID", "A"}), true, "", "A=rS.A",
         "     (ID,A)\n    values \n     (iSeq,rS.A);"},
        {"a new set line after every third item",
         plain({"A", "B", "C", "D", "E", "F", "G"}), false, "",
         "A=rS.A,B=rS.B,C=rS.C,\n       D=rS.D,E=rS.E,F=rS.F,\n       G=rS.G",
         "     (A,B,C,D,E,F,\n       G)\n    values \n     (rS.A,rS.B,rS.C,rS.D,rS.E,rS.F,\n       rS.G);"},
    };
    for (const Case &c : cases) {
        RefreshSettings s;
        s.source = "X.T";
        s.dest = "Y.T";
        s.key = {{"ID", "NUMBER"}};
        s.columns = c.columns;
        s.sequence = c.sequence;
        // Given in every case, though only one turns the sequence on. The first case still sets ID
        // from rS.ID, so the name alone changes nothing.
        s.seqField = "ID";
        const RefreshLists l = prepareRefreshLists(s);
        EXPECT_EQ(l.updateCondition, c.updateCondition) << c.why;
        EXPECT_EQ(l.updateSet, c.updateSet) << c.why;
        EXPECT_EQ(l.insertText, c.insertText) << c.why;
    }
}

TEST(RefreshLists, FifteenColumnsMakeThreeInsertLines)
{
    RefreshSettings s;
    s.key = {{"C1", "NUMBER"}};
    for (int i = 1; i <= 15; ++i)
        s.columns.push_back({QStringLiteral("C%1").arg(i), false});
    const QStringList lines = prepareRefreshLists(s).insertText.split('\n');
    // Three lines of column names, one with "values" and three of values. Fifteen columns split
    // into 6, 7 and 2: the first line takes six and the next one seven.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "     (C1,C2,C3,C4,C5,C6,");
    EXPECT_EQ(lines[1], "       C7,C8,C9,C10,C11,C12,C13,");
    EXPECT_EQ(lines[2], "       C14,C15)");
    EXPECT_EQ(lines[6], "       rS.C14,rS.C15);");
}

TEST(RefreshLists, UpdatesOffReplacesTheConditionByTheMarker)
{
    RefreshSettings s;
    s.key = {{"ID", "NUMBER"}};
    s.columns = {{"ID", false}, {"A", true}};
    s.updates = false;
    // An empty condition already means "update without comparing", so updates that are off need a
    // value of their own. It wins even though A is marked and would otherwise give a comparison.
    EXPECT_EQ(prepareRefreshLists(s).updateCondition, "#");
}

TEST(RefreshLists, KeyListsAndKeyText)
{
    RefreshSettings s;
    s.key = {parseKeyItem("ID NUMBER"), parseKeyItem("KODA VARCHAR2"), parseKeyItem("DAT DATE"),
             parseKeyItem("OZN CHAR"), parseKeyItem("OPIS VARCHAR")};
    const RefreshLists l = prepareRefreshLists(s);
    // Parameters are numbered from 1 in key order. The argument lists below must keep the same
    // order, since the cursors are opened with arguments by position.
    EXPECT_EQ(l.parameters, "sUnique1 NUMBER,sUnique2 VARCHAR2,sUnique3 DATE,sUnique4 CHAR,sUnique5 VARCHAR");
    // The trailing blank separates the condition from the "for update" that follows it in the
    // block.
    EXPECT_EQ(l.condition, "ID=sUnique1 and KODA=sUnique2 and DAT=sUnique3 and OZN=sUnique4 and OPIS=sUnique5 ");
    EXPECT_EQ(l.sourceArgs, "rS.ID,rS.KODA,rS.DAT,rS.OZN,rS.OPIS");
    EXPECT_EQ(l.destArgs, "rD.ID,rD.KODA,rD.DAT,rD.OZN,rD.OPIS");
    // Only the NUMBER and DATE columns are wrapped in to_char; the character types are joined as
    // they are.
    EXPECT_EQ(l.sourceKeyText, "to_char(rS.ID)||'  '||rS.KODA||'  '||to_char(rS.DAT)||'  '||rS.OZN||'  '||rS.OPIS");
    EXPECT_EQ(l.destKeyText, "to_char(rD.ID)||'  '||rD.KODA||'  '||to_char(rD.DAT)||'  '||rD.OZN||'  '||rD.OPIS");
}

TEST(RefreshLists, KeyItemSplitsAtTheFirstBlank)
{
    EXPECT_EQ(parseKeyItem("ID NUMBER").name, "ID");
    EXPECT_EQ(parseKeyItem("ID NUMBER").type, "NUMBER");
    // A blank after "=" in a script makes an item with a leading blank: no name.
    EXPECT_EQ(parseKeyItem(" ID NUMBER").name, "");
    // Only the first blank splits, so the rest keeps its own blank and all of it becomes the type.
    EXPECT_EQ(parseKeyItem(" ID NUMBER").type, "ID NUMBER");
    // A type longer than 30 characters is cut: of the 40 letters, 30 remain.
    EXPECT_EQ(parseKeyItem("X " + QString(40, 'T')).type.size(), 30);
}
