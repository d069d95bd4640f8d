#pragma once
// TOracleDataSet: a query whose rows are kept in a buffer, browsed and edited.
//
//   TOracleDataSet ds(&session);
//   ds.SQL = "select t.*, t.rowid from emp t where dept = :dept";
//   ds.DeclareVariable("dept", otInteger);
//   ds.SetVariable("dept", 10);
//   ds.Open();
//   for (; !ds.Eof(); ds.Next()) use(ds.FieldAsString("NAME"));
//
// Rows are fetched forward from the query as they are reached (Next, RecNo,
// FetchMore) or all at Open when QueryAllRecords is set; the buffer holds only
// what was fetched. Rows selected with their ROWID can be edited: Edit/Insert,
// SetField, Post, Cancel, Delete. With CachedUpdates the posted changes wait in
// the dataset until ApplyUpdates writes them (in the session's transaction) or
// CancelUpdates drops them; without it every Post and Delete is written at once.
// Changes go to UpdatingTable, by default the first table after FROM.
//
// Master/detail: a detail names its master (SetMaster) and the master's fields
// (MasterFields, "A;B"); whenever the master opens or moves to another row the
// detail is re-opened with the master's current values in its variables of the
// same names. DetailFields name the detail's columns that take those values in
// rows inserted into the detail.
#include "db/oracle.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::db {

// What a dataset tells the objects that show it (the Qt model). Rows are
// 0-based positions in the buffer; "About" events come before the change.
struct TDataSetEvent {
    enum Kind {
        AboutToReset, Reset,           // opened, closed, re-opened
        AboutToInsert, Inserted,       // rows [first, last] appear (fetched or inserted)
        AboutToRemove, Removed,        // rows [first, last] go away
        Changed,                       // values of rows [first, last] changed
        StateChanged,                  // edit state or current row changed
        Destroyed,                     // the dataset goes away: drop every reference to it
    };
    Kind kind;
    int first = -1;
    int last = -1;
};

class TOracleDataSet {
public:
    enum TState { dsInactive = -1, dsBrowse = 0, dsEdit = 1, dsInsert = 2 };

    explicit TOracleDataSet(TOracleSession *session = nullptr);
    ~TOracleDataSet();
    TOracleDataSet(const TOracleDataSet &) = delete;
    TOracleDataSet &operator=(const TOracleDataSet &) = delete;

    TOracleSession *Session;
    QString SQL;
    bool ReadOnly = false;
    bool CachedUpdates = false;
    bool QueryAllRecords = true;  // Open fetches every row
    int ReadBuffer = 25;          // rows fetched at Open and by FetchMore()
    QString UpdatingTable;        // empty: the first table after FROM
    // Called after each successful Post (e.g. to commit each posted change).
    std::function<void(TOracleDataSet &)> AfterPost;

    // Variables, as in TOracleQuery.
    void DeclareVariable(const QString &name, TOracleType type);
    void DeleteVariables();
    bool VariableExists(const QString &name) const;
    void SetVariable(const QString &name, const QVariant &value);
    QVariant GetVariable(const QString &name) const;
    QStringList VariableNames() const;

    // Master/detail links (see above). The master must outlive the link.
    void SetMaster(TOracleDataSet *master);
    TOracleDataSet *Master() const { return master_; }
    QString MasterFields;
    QString DetailFields;

    void Open();
    void Close();  // drops the rows and any pending change
    bool Active() const { return state_ != dsInactive; }
    // Runs SQL as a statement that returns no rows (DML, DDL, PL/SQL).
    void ExecSQL();
    int RowsProcessed() const { return query_.RowsProcessed(); }
    int ErrorLine() const { return query_.ErrorLine(); }
    int ErrorPosition() const { return query_.ErrorPosition(); }

    // Position. RecNo is 0-based, -1 when there is no row.
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    void First();
    void Next();
    void Prior();
    void Last();  // fetches every row
    int MoveBy(int rows);
    int RecNo() const { return cur_; }
    // Moves to a row, fetching up to it; false when there are fewer rows.
    bool SetRecNo(int row);
    int RecordCount() const { return int(rows_.size()); }  // rows in the buffer
    bool AllFetched() const { return allFetched_; }
    // Fetches up to `rows` more rows (ReadBuffer when 0); how many came.
    int FetchMore(int rows = 0);

    // Fields of the current row.
    int FieldCount() const { return int(columns_.size()); }
    QString FieldName(int index) const;
    TOracleType FieldType(int index) const;
    int FieldSize(int index) const;
    int FieldIndex(const QString &name) const;  // -1 when not a field
    QVariant Field(int index) const;
    QVariant Field(const QString &name) const;
    bool FieldIsNull(int index) const { return !Field(index).isValid(); }
    bool FieldIsNull(const QString &name) const { return !Field(name).isValid(); }
    QString FieldAsString(int index) const { return variantToString(Field(index)); }
    QString FieldAsString(const QString &name) const { return variantToString(Field(name)); }
    qlonglong FieldAsInteger(int index) const;
    qlonglong FieldAsInteger(const QString &name) const;
    double FieldAsFloat(int index) const;
    double FieldAsFloat(const QString &name) const;
    QDateTime FieldAsDate(int index) const;
    QDateTime FieldAsDate(const QString &name) const;
    QByteArray FieldAsBlob(int index) const;
    QByteArray FieldAsBlob(const QString &name) const;
    // Value of any buffered row (grids).
    QVariant Value(int row, int column) const;

    // Editing. SetField needs edit or insert state.
    TState State() const { return state_; }
    bool CanModify() const;  // open, not read-only, rows carry their ROWID
    void Edit();
    void Insert();  // a new row before the current one
    void Append();  // a new row after the last (fetches every row)
    void SetField(int index, const QVariant &value);
    void SetField(const QString &name, const QVariant &value);
    void Post();  // nothing to do outside edit and insert state
    void Cancel();
    void Delete();
    // Cached updates.
    bool UpdatesPending() const { return !log_.empty(); }
    // Posts a pending edit, then writes every cached change to the database in
    // the session's transaction (no commit). All or nothing: on a failure the
    // changes written so far are rolled back and every change stays cached.
    void ApplyUpdates();
    void CancelUpdates();
    // Reads the current row again from the database, dropping a pending edit.
    void RefreshRecord();

    // Listeners of the dataset's changes; the id removes one.
    int AddListener(std::function<void(const TDataSetEvent &)> listener);
    void RemoveListener(int id);

private:
    friend class TOracleSession;
    // A buffered row: its values packed into one block of bytes (a tag and the
    // value's bytes each), decoded when asked for, so a large result costs
    // about its own size rather than a QVariant per cell.
    struct Row {
        Row() = default;
        Row(const std::vector<QVariant> &values, qint64 id) : id(id) { setValues(values); }
        std::vector<QVariant> values() const;
        QVariant value(int column) const;
        void setValues(const std::vector<QVariant> &values);
        void setValue(int column, const QVariant &value);

        std::unique_ptr<char[]> packed;
        quint32 size = 0;
        qint64 id = 0;
    };
    struct Change {
        enum Kind { Insert, Update, Delete } kind;
        qint64 rowId;                    // buffer row
        int position = 0;                // where a deleted row stood
        int generation = 0;              // of the buffer it stood in (re-opens start a new one)
        QString table;
        std::vector<QVariant> original;  // values as read (Update, Delete)
        std::vector<QVariant> values;    // values to write (Insert, Update)
    };

    void notify(TDataSetEvent::Kind kind, int first = -1, int last = -1);
    void requireActive() const;
    void requireModify() const;
    int fieldByName(const QString &name) const;
    bool fetchOne(std::vector<Row> &into);
    int fetch(int rows);
    void reopen(bool keepLog);
    void moveTo(int row);
    void detailsFollow();
    void bindMaster();
    int rowidField() const;
    int findRow(qint64 id) const;
    QString tableName() const;
    void record(Change change);
    void reindex();
    // Writes the cached changes; clears nothing.
    void writeLog();
    void writeChange(Change &change);
    void refreshRow(int row);
    void readRow(const QString &table, const QVariant &rowid, std::vector<QVariant> &values);

    TOracleQuery query_;
    std::vector<driver::Column> columns_;
    mutable QHash<QString, int> fieldIndex_;
    std::vector<Row> rows_;
    std::vector<Change> log_;
    QHash<QString, size_t> logByRowid_;  // pending updates and deletes by ROWID, for re-opens
    std::vector<QVariant> editOriginal_;
    TState state_ = dsInactive;
    bool allFetched_ = true;
    bool eof_ = true;
    bool bof_ = true;
    int cur_ = -1;
    qint64 nextRowId_ = 1;
    int generation_ = 0;
    bool resetting_ = false;
    TOracleDataSet *master_ = nullptr;
    std::vector<TOracleDataSet *> details_;
    std::vector<std::pair<int, std::function<void(const TDataSetEvent &)>>> listeners_;
    int nextListener_ = 1;
};

} // namespace vesk::db
