// The table model over a dataset: lazy fetch, NULLs, edits through cached updates.
#include "db/local/local.h"
#include "db/qt/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::db;

namespace {
// Googletest builds a new fixture for each test, so each one starts with its own temporary
// database and the same 1000 rows.
class Model : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        local::createDatabase(dir.path(), {{QStringLiteral("U"), QStringLiteral("p"), false}});
        // The user is created as U and logs on as u, so the tests also rely on the name matching
        // in either case.
        s.LogonUsername = QStringLiteral("u");
        s.LogonPassword = QStringLiteral("p");
        s.LogonDatabase = dir.path();
        s.LogOn();
        run("create table t (id number(10) primary key, name varchar2(20), amount number(10,2))");
        // Each tenth name is NULL and amount is a quarter of id: id 10 has no name, id 2 has
        // amount 0.5.
        run("begin for i in 1 .. 1000 loop insert into t values (i, case when mod(i, 10) = 0 then null else 'row ' || i end, "
            "i / 4); end loop; end;");
        // Committed so that a rollback inside a test undoes only that test's own changes.
        s.Commit();
    }
    void run(const char *sql) {
        TOracleQuery q(&s);
        q.SQL = QString::fromUtf8(sql);
        q.Execute();
    }
    // Gives the first column of the first row. It runs in the same session, so it also sees
    // changes not yet committed.
    QString scalar(const char *sql) {
        TOracleQuery q(&s);
        q.SQL = QString::fromUtf8(sql);
        q.Execute();
        return q.FieldAsString(0);
    }
    // Declared before the session: members are destroyed in reverse order, so the session ends
    // before its directory is removed.
    QTemporaryDir dir;
    TOracleSession s;
};
}

TEST_F(Model, FetchesRowsAsTheViewAsksAndShowsNulls) {
    TOracleDataSet ds(&s);
    ds.SQL = QStringLiteral("select id, name, amount from t order by id");
    ds.QueryAllRecords = false;
    // Sets the size of the first portion: Open() leaves 30 rows, and one block of 200 then makes
    // 230.
    ds.ReadBuffer = 30;
    ds.Open();
    DataSetModel m;
    m.setDataSet(&ds);
    m.setFetchBlock(200);
    EXPECT_EQ(m.rowCount(), 30);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    EXPECT_TRUE(m.canFetchMore(QModelIndex()));
    m.fetchMore(QModelIndex());
    EXPECT_EQ(m.rowCount(), 230);
    // The remaining 770 rows take three full blocks and a short one of 170.
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
    EXPECT_EQ(m.rowCount(), 1000);

    // Row 9 holds id 10, the first one with a NULL name.
    const QModelIndex nullName = m.index(9, 1);
    EXPECT_EQ(m.data(nullName).toString(), QStringLiteral("(null)"));
    EXPECT_TRUE(m.data(nullName, DataSetModel::IsNullRole).toBool());
    // The "(null)" text is for display only; an editor must receive the invalid value, or it could
    // write the text back.
    EXPECT_FALSE(m.data(nullName, Qt::EditRole).isValid());
    EXPECT_EQ(m.data(nullName, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_EQ(m.data(m.index(8, 1)).toString(), QStringLiteral("row 9"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("0.5"));
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable) << "no ROWID: read-only";
}

// The inner block ends the dataset's life before the model's. The Destroyed event must clear the
// pointer, or the calls after the block would use a dead object.
TEST_F(Model, ADatasetDestroyedFirstLeavesAnEmptyModel) {
    DataSetModel m;
    {
        TOracleDataSet ds(&s);
        ds.SQL = QStringLiteral("select id from t where id < 4");
        ds.Open();
        m.setDataSet(&ds);
        EXPECT_EQ(m.rowCount(), 3);
    }
    EXPECT_EQ(m.dataSet(), nullptr);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(Model, EditsGoThroughTheCachedUpdates) {
    TOracleDataSet ds(&s);
    ds.SQL = QStringLiteral("select t.*, t.rowid from t where id <= 5 order by id");
    ds.CachedUpdates = true;
    ds.Open();
    DataSetModel m;
    // Attached before the dataset, so it also checks the reset and the later inserts and removals.
    // Fatal stops the run on an inconsistent signal.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setDataSet(&ds);
    QSignalSpy errors(&m, &DataSetModel::errorOccurred);
    // t.* gives columns 0 to 2, so the ROWID is column 3.
    EXPECT_FALSE(m.flags(m.index(0, 3)) & Qt::ItemIsEditable) << "ROWID itself";
    ASSERT_TRUE(m.setData(m.index(1, 1), QStringLiteral("changed")));
    EXPECT_EQ(m.headerData(1, Qt::Vertical, DataSetModel::RowStateRole).toInt(), TOracleDataSet::dsEdit);
    EXPECT_EQ(m.headerData(0, Qt::Vertical, DataSetModel::RowStateRole).toInt(), 0);
    // Column 2 is a number. The rejected text must not cost the row its pending name, which is
    // checked again after ApplyUpdates().
    EXPECT_FALSE(m.setData(m.index(1, 2), QStringLiteral("not a number")));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("ORA-01722")));
    // editing another row posts this one into the cache
    ASSERT_TRUE(m.setData(m.index(2, 1), QString()));
    EXPECT_EQ(m.headerData(1, Qt::Vertical, DataSetModel::RowStateRole).toInt(), 0);
    // The empty string written above reads back as NULL, as Oracle treats it.
    EXPECT_TRUE(m.data(m.index(2, 1), DataSetModel::IsNullRole).toBool());
    // the wheel of the grid cancels the pending edit
    QMetaObject::invokeMethod(&m, "Cancel");
    // Only the pending edit of row 2 is dropped; the change of row 1 was already posted to the
    // cache and stays.
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("row 3"));

    ASSERT_TRUE(m.insertRows(0, 1));
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.headerData(0, Qt::Vertical, DataSetModel::RowStateRole).toInt(), TOracleDataSet::dsInsert);
    ASSERT_TRUE(m.setData(m.index(0, 0), 2000));
    ASSERT_TRUE(m.setData(m.index(0, 1), QStringLiteral("new")));
    ASSERT_TRUE(m.Post());
    // The row inserted at the top pushed id 5 from row 4 to row 5.
    ASSERT_TRUE(m.removeRows(5, 1));  // id 5
    EXPECT_EQ(m.rowCount(), 5);
    // Nothing has reached the table yet: id 5 is still there, while id 2000 and the name 'changed'
    // are not, hence 1.
    EXPECT_EQ(scalar("select count(*) from t where id = 5 or id = 2000 or name = 'changed'"), QStringLiteral("1"));

    // Writes the cached edit, insert and delete to the database; the commit after it is a separate
    // step.
    ds.ApplyUpdates();
    s.Commit();
    EXPECT_EQ(scalar("select name from t where id = 2"), QStringLiteral("changed"));
    EXPECT_EQ(scalar("select name from t where id = 2000"), QStringLiteral("new"));
    EXPECT_EQ(scalar("select count(*) from t where id = 5"), QStringLiteral("0"));
    // The ROWID exists only once the row is in the table, so the dataset has to fill it in while
    // applying.
    EXPECT_FALSE(m.data(m.index(0, 3)).toString().isEmpty()) << "the inserted row got its ROWID";
}

// The session's transactions end while the dataset is only partly read, and fetching must carry on
// from where it stood. The default block of 100 takes it from 10 rows to 110, and the rolled back
// id 5000 must not appear in the final count.
TEST_F(Model, LazyRowsSurviveCommitAndRollbackOfTheSession) {
    TOracleDataSet ds(&s);
    ds.SQL = QStringLiteral("select id from t order by id");
    ds.QueryAllRecords = false;
    ds.ReadBuffer = 10;
    ds.Open();
    DataSetModel m;
    m.setDataSet(&ds);
    run("insert into t (id) values (5000)");
    s.Rollback();
    m.fetchMore(QModelIndex());
    run("update t set name = 'x' where id = 1");
    s.Commit();
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
    EXPECT_EQ(m.rowCount(), 1000);
}

// The detail's :id comes from the master's current row, so moving the master runs the detail again
// under the attached model.
TEST_F(Model, ADetailFollowsItsMasterUnderTheModel) {
    TOracleDataSet master(&s), detail(&s);
    master.SQL = QStringLiteral("select id from t where id <= 3 order by id");
    detail.SQL = QStringLiteral("select id, name from t where id between :id and :id + 20 order by id");
    detail.SetMaster(&master);
    detail.MasterFields = QStringLiteral("ID");
    detail.QueryAllRecords = false;
    detail.ReadBuffer = 5;
    master.Open();
    detail.Open();
    DataSetModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setDataSet(&detail);
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("1"));
    master.Next();
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("2"));
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
    // Both ends of between count: ids 2 to 22 are 21 rows.
    EXPECT_EQ(m.rowCount(), 21);
    master.Close();
    EXPECT_EQ(m.rowCount(), 0);
    // Undoes the link while both datasets still exist.
    detail.SetMaster(nullptr);
}

// Buffered rows are held packed: every value comes back as the query gave it.
TEST_F(Model, BufferedValuesKeepTheirTypes) {
    run("create table v (i number(12), f number(10,3), c varchar2(300), d date, b blob)");
    // The blob is bound as a variable, while the other values are put into the statement as SQL
    // text.
    auto insert = [this](const char *values, const QVariant &blob) {
        TOracleQuery q(&s);
        q.SQL = QStringLiteral("insert into v values (%1, :b)").arg(QString::fromUtf8(values));
        q.DeclareVariable(QStringLiteral("b"), otBLOB);
        q.SetVariable(QStringLiteral("b"), blob);
        q.Execute();
    };
    // The text is 204 characters long, three of them outside ASCII. The explicit length of 3 keeps
    // the bytes after the leading zero.
    insert("-1234567890, 2.125, 'čšž ' || rpad('x', 200, 'y'), "
           "to_date('2024-03-05 13:14:15', 'YYYY-MM-DD HH24:MI:SS')",
           QByteArray("\0\xff\x7f", 3));
    insert("null, null, null, null", QVariant());
    insert("0, -0.5, 'a', to_date('1900-01-01', 'YYYY-MM-DD')", QByteArray("\x01", 1));
    // With nulls last the rows come as -1234567890, 0, NULL, which the row numbers below depend
    // on.
    const char *sql = "select i, f, c, d, b, rowid from v order by i nulls last";
    TOracleQuery q(&s);
    q.SQL = QString::fromUtf8(sql);
    q.Execute();
    TOracleDataSet ds(&s);
    ds.SQL = q.SQL;
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    for (int row = 0; !q.Eof(); ++row, q.Next())
        for (int c = 0; c < q.FieldCount(); ++c) {
            const QVariant want = q.Field(c), got = ds.Value(row, c);
            // Checked apart from the value, since QVariant can find numbers of different types
            // equal.
            EXPECT_EQ(got.typeId(), want.typeId()) << row << "," << c;
            EXPECT_EQ(got, want) << row << "," << c;
        }
    // An edit repacks the row; the other values stay.
    DataSetModel m;
    m.setDataSet(&ds);
    // One letter replaces 204 characters, so the packed row changes its size; the number before it
    // and the date after it must still read correctly.
    ASSERT_TRUE(m.setData(m.index(0, 2), QStringLiteral("ň")));
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), QStringLiteral("ň"));
    EXPECT_EQ(ds.Value(0, 0).toLongLong(), -1234567890);
    EXPECT_EQ(ds.Value(0, 3).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(13, 14, 15)));
    m.Cancel();
    EXPECT_TRUE(ds.Value(0, 2).toString().startsWith(QStringLiteral("čšž ")));
}
