/*
 * Holds the rows of a query in memory, lets the current row be edited, and writes changes back by
 * ROWID. Open runs the query and fetch appends rows in portions; each row is packed into one byte
 * buffer. Edit, Insert and SetField alter the row at cur_, Post turns it into a Change in log_,
 * and writeLog turns the log into SQL, either at once or, with CachedUpdates, when the session
 * applies it. Listeners hear of most row changes before and after, and open detail datasets run
 * again when the master's current row changes. Row ids, not positions, tie log entries to rows.
 */
#include "db/dataset.h"

#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace vesk::db {

namespace {

[[noreturn]] void fail(const QString &text) { throw EOracleError(0, text); }

// ---- packed rows: per value a tag, then its bytes

enum Tag : char { tNull, tLong, tInt, tDouble, tText, tBytes, tLocalTime, tOther };

// Writes seven bits per byte, lowest first, with the high bit set on all bytes but the last: 300
// becomes 0xAC 0x02, and values below 128 take one byte.
void putVarint(std::string &out, quint64 v) {
    while (v >= 0x80) {
        // The cast to char keeps only the low eight bits, so the higher bits of v need no masking.
        out += char(v | 0x80);
        v >>= 7;
    }
    out += char(v);
}

// Moves p past the number. There is no end pointer, so p must stand on something putVarint wrote.
quint64 getVarint(const char *&p) {
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7F) << shift;
        if (b < 0x80)
            return v;
    }
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The signed shift gives all ones for a negative v, which flips the other
// bits.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

// Layout is tag, length, bytes. The default branch of skip and the tail of unpack rely on this for
// text, bytes and tOther alike.
void putBytes(std::string &out, Tag tag, const char *data, qsizetype size) {
    out += tag;
    putVarint(out, quint64(size));
    out.append(data, size_t(size));
}

// Appends one value in its shortest form; an invalid QVariant, which stands for NULL, takes a
// single byte. A type or value with no exact short form leaves the switch and is streamed whole. A
// new tag needs matching cases in both skip and unpack.
void pack(std::string &out, const QVariant &v) {
    if (!v.isValid()) {
        out += tNull;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        out += tLong;
        putVarint(out, zigzag(v.toLongLong()));
        return;
    // Int has a tag of its own, apart from LongLong, so that unpack gives back a QVariant of the
    // same type.
    case QMetaType::Int:
        out += tInt;
        putVarint(out, zigzag(v.toInt()));
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        out += tDouble;
        out.append(reinterpret_cast<const char *>(&d), sizeof d);
        return;
    }
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        if (!text.isValidUtf16())
            break;  // kept whole below: UTF-8 would replace a lone surrogate
        const QByteArray u = text.toUtf8();
        putBytes(out, tText, u.constData(), u.size());
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        putBytes(out, tBytes, b.constData(), b.size());
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        // Only the milliseconds are kept, so a time in UTC or another zone would come back as
        // local time; those and invalid ones are streamed instead.
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
            break;
        const qint64 ms = dt.toMSecsSinceEpoch();
        out += tLocalTime;
        out.append(reinterpret_cast<const char *>(&ms), sizeof ms);
        return;
    }
    }
    // QDataStream writes the type along with the value, so unpack can restore it without knowing
    // the type beforehand.
    QByteArray b;
    QDataStream ds(&b, QIODevice::WriteOnly);
    ds << v;
    putBytes(out, tOther, b.constData(), b.size());
}

// Steps over one value without building it. The sizes must agree with pack, or every later column
// of the row is read from the wrong place.
void skip(const char *&p) {
    switch (*p++) {
    case tNull: return;
    case tLong:
    case tInt: getVarint(p); return;
    case tDouble:
    case tLocalTime: p += 8; return;
    // The right side of += is evaluated first, so getVarint moves p past the length before that
    // length is added to p.
    default: p += getVarint(p); return;
    }
}

// Rebuilds one value and leaves p on the tag of the next, which is how Row::values walks a whole
// row.
QVariant unpack(const char *&p) {
    const char tag = *p++;
    switch (tag) {
    case tNull: return {};
    case tLong: return QVariant(qlonglong(unzigzag(getVarint(p))));
    case tInt: return QVariant(int(unzigzag(getVarint(p))));
    case tDouble: {
        double d;
        // Copied rather than read through a cast pointer, because the packed bytes give no
        // alignment for a double.
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case tLocalTime: {
        qint64 ms;
        std::memcpy(&ms, p, sizeof ms);
        p += sizeof ms;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms));
    }
    }
    // The tags that get here, tText, tBytes and tOther, all carry a length in front of their
    // bytes.
    const auto size = qsizetype(getVarint(p));
    const char *data = p;
    p += size;
    if (tag == tText)
        return QVariant(QString::fromUtf8(data, size));
    if (tag == tBytes)
        return QVariant(QByteArray(data, size));
    QVariant v;
    // fromRawData makes no copy; that is enough here because the stream is used up before the
    // row's buffer can change.
    QDataStream ds(QByteArray::fromRawData(data, size));
    ds >> v;
    return v;
}

// Names in the SQL we write: plain upper-case names as they are, others quoted.
QString sqlName(const QString &name) {
    // Names in mixed or lower case fail this test and are quoted, since Oracle would otherwise
    // fold them to upper case. An embedded quote is doubled: a"b becomes "a""b".
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The table named first after the top-level FROM of a query ("owner.name"), as written.
QString firstTable(const QString &sql) {
    // depth is the number of parentheses open around the token. Both parentheses of a pair carry
    // the depth outside them, so a FROM inside a subquery has at least 1.
    struct Tok {
        QString text;
        int depth;
    };
    std::vector<Tok> toks;
    int depth = 0;
    for (int i = 0; i < sql.size();) {
        QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            while (i < sql.size() && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            int e = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment swallows the rest of the text.
            i = e < 0 ? int(sql.size()) : e + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // Two single quotes inside a literal are one escaped quote and do not end it.
                    // A double-quoted name ends at the next double quote.
                    if (c == QLatin1Char('\'') && j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The token keeps its quotes, so a literal 'FROM' is not taken for the keyword below.
            toks.push_back({sql.mid(i, j - i + 1), depth});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')) {
            int j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') ||
                                      sql[j] == QLatin1Char('$') || sql[j] == QLatin1Char('#')))
                ++j;
            toks.push_back({sql.mid(i, j - i), depth});
            i = j;
        } else {
            if (c == QLatin1Char(')'))
                --depth;
            toks.push_back({QString(c), depth});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    // In "select (select 1 from dual) x from scott.emp e" the first FROM has depth 1 and is passed
    // over; the second has depth 0, and the tokens scott, dot and emp give "scott.emp".
    for (size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].depth != 0 || toks[k].text.compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0)
            continue;
        // A subquery right after FROM names no table, so the result is empty and tableName asks
        // for UpdatingTable.
        if (k + 1 >= toks.size() || toks[k + 1].text == QLatin1String("("))
            break;
        QString name = toks[k + 1].text;
        if (k + 3 < toks.size() && toks[k + 2].text == QLatin1String("."))
            name += QLatin1Char('.') + toks[k + 3].text;
        return name;
    }
    return {};
}

// A cursor column is bound as a string; the other types are bound as they are.
TOracleType bindType(TOracleType t) { return t == otCursor ? otString : t; }

// The row a statement of the dataset writes or reads is named as :ROWID__.
void bindRowid(TOracleQuery &q, const QVariant &rowid) {
    q.DeclareVariable(QStringLiteral("ROWID__"), otString);
    q.SetVariable(QStringLiteral("ROWID__"), rowid);
}

} // namespace

TOracleDataSet::TOracleDataSet(TOracleSession *session) : Session(session), query_(session) {}

TOracleDataSet::~TOracleDataSet() {
    // The listeners are called from a copy, so one may remove itself while it handles Destroyed
    // without disturbing this loop.
    auto listeners = listeners_;
    for (auto &l : listeners)
        l.second({TDataSetEvent::Destroyed, -1, -1});
    // Both directions are unlinked: this dataset leaves its master's list, and its own details
    // lose their pointer to it but are not closed.
    SetMaster(nullptr);
    for (auto *d : details_)
        d->master_ = nullptr;
}

// ---------------------------------------------------------------- variables

void TOracleDataSet::DeclareVariable(const QString &name, TOracleType type) { query_.DeclareVariable(name, type); }
void TOracleDataSet::DeleteVariables() { query_.DeleteVariables(); }
bool TOracleDataSet::VariableExists(const QString &name) const { return query_.VariableExists(name); }
void TOracleDataSet::SetVariable(const QString &name, const QVariant &value) { query_.SetVariable(name, value); }
QVariant TOracleDataSet::GetVariable(const QString &name) const { return query_.GetVariable(name); }
QStringList TOracleDataSet::VariableNames() const { return query_.VariableNames(); }

// ---------------------------------------------------------------- listeners

int TOracleDataSet::AddListener(std::function<void(const TDataSetEvent &)> listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void TOracleDataSet::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto &l) { return l.first == id; }),
                     listeners_.end());
}

void TOracleDataSet::notify(TDataSetEvent::Kind kind, int first, int last) {
    const TDataSetEvent e{kind, first, last};
    for (auto &l : listeners_)
        l.second(e);
}

// ---------------------------------------------------------------- master/detail

void TOracleDataSet::SetMaster(TOracleDataSet *master) {
    // Setting the same master again must not add a second entry to its details_.
    if (master == master_)
        return;
    // Walks up from the new master. A cycle would make detailsFollow call itself without end, and
    // this loop relies on the existing chain having none.
    for (TOracleDataSet *m = master; m; m = m->master_)
        if (m == this)
            fail(QStringLiteral("A dataset cannot be its own master"));
    if (master_) {
        auto &d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    if (master_)
        master_->details_.push_back(this);
}

// Gives each name in MasterFields to the query as a variable of the same name: with "DEPTNO;LOC"
// the SQL can use :DEPTNO and :LOC. A variable that already exists keeps its declared type.
void TOracleDataSet::bindMaster() {
    if (!master_)
        return;
    const QStringList fields = MasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString f : fields) {
        f = f.trimmed();
        if (f.isEmpty())
            continue;
        int i = master_->FieldIndex(f);
        if (!VariableExists(f))
            DeclareVariable(f, i >= 0 ? bindType(master_->FieldType(i)) : otString);
        // Without a current master row or a matching field the variable becomes null, so a plain
        // "= :DEPTNO" in the detail's SQL finds no rows.
        SetVariable(f, i >= 0 && master_->cur_ >= 0 ? master_->Field(i) : QVariant());
    }
}

// Brings open details in line after this dataset's row or state may have changed. Details that are
// closed stay closed, and since reopen and Close call this method themselves, the change travels
// down all levels.
void TOracleDataSet::detailsFollow() {
    for (TOracleDataSet *d : details_) {
        if (!d->Active())
            continue;
        if (!Active()) {
            d->Close();
            continue;
        }
        // Posted while the old rows are still loaded, because reopen throws them away together
        // with the edit state.
        if (d->state_ == dsEdit || d->state_ == dsInsert)
            d->Post();
        d->bindMaster();
        // The log is kept, so cached changes to a detail survive a move of the master and show
        // again when their rows are fetched.
        d->reopen(true);
    }
}

// ---------------------------------------------------------------- open / close

void TOracleDataSet::Open() {
    if (!Session)
        fail(QStringLiteral("Dataset has no session"));
    if (master_)
        bindMaster();
    // An Open from outside starts afresh: cached changes not yet applied are dropped.
    reopen(false);
}

void TOracleDataSet::reopen(bool keepLog) {
    notify(TDataSetEvent::AboutToReset);
    // Each Change is stamped with this number, so CancelUpdates can tell whether a remembered row
    // position still refers to the rows now loaded.
    ++generation_;
    query_.Session = Session;
    query_.SQL = SQL;
    query_.Close();
    rows_.clear();
    columns_.clear();
    fieldIndex_.clear();
    if (!keepLog) {
        log_.clear();
        logByRowid_.clear();
    }
    editOriginal_.clear();
    state_ = dsInactive;
    cur_ = -1;
    eof_ = bof_ = true;
    allFetched_ = true;
    try {
        query_.Execute();
        if (query_.FieldCount() == 0)
            fail(QStringLiteral("The SQL of the dataset is no query; run it with ExecSQL"));
        for (int i = 0; i < query_.FieldCount(); ++i) {
            driver::Column c;
            c.name = query_.FieldName(i);
            c.type = query_.FieldType(i);
            c.size = query_.FieldSize(i);
            columns_.push_back(c);
        }
        // fetch returns at once while the dataset is not active or allFetched_ is set, so both are
        // changed before the first portion is read.
        state_ = dsBrowse;
        allFetched_ = false;
        // the rows of a reset are announced by the reset itself
        resetting_ = true;
        // -1 reads to the end. A ReadBuffer of zero or less is raised to 1, because fetch(0) would
        // read nothing and leave the dataset looking empty.
        QueryAllRecords ? fetch(-1) : fetch(std::max(ReadBuffer, 1));
        resetting_ = false;
    } catch (...) {
        resetting_ = false;
        query_.Close();
        rows_.clear();
        columns_.clear();
        state_ = dsInactive;
        // Reset is sent on failure too, so that AboutToReset does not stay without its partner;
        // detailsFollow then closes the open details before the error goes on to the caller.
        notify(TDataSetEvent::Reset);
        detailsFollow();
        throw;
    }
    cur_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
    bof_ = true;
    notify(TDataSetEvent::Reset);
    detailsFollow();
}

void TOracleDataSet::Close() {
    // With nothing to drop, no events are sent and the details are left alone.
    if (!Active() && rows_.empty() && log_.empty())
        return;
    notify(TDataSetEvent::AboutToReset);
    query_.Close();
    rows_.clear();
    columns_.clear();
    fieldIndex_.clear();
    log_.clear();
    logByRowid_.clear();
    editOriginal_.clear();
    state_ = dsInactive;
    cur_ = -1;
    eof_ = bof_ = true;
    allFetched_ = true;
    notify(TDataSetEvent::Reset);
    detailsFollow();
}

void TOracleDataSet::ExecSQL() {
    if (!Session)
        fail(QStringLiteral("Dataset has no session"));
    // The statement runs on the same query_ that feeds the rows, so an open result has to be given
    // up first.
    Close();
    query_.Session = Session;
    query_.SQL = SQL;
    query_.Execute();
    query_.Close();
}

// ---------------------------------------------------------------- rows

std::vector<QVariant> TOracleDataSet::Row::values() const {
    std::vector<QVariant> out;
    // No count of values is stored; the end of the buffer ends the row.
    for (const char *p = packed.get(), *end = p + size; p < end;)
        out.push_back(unpack(p));
    return out;
}

// Has to step over all the columns before the wanted one, so reading a whole row through values()
// is cheaper than asking column by column. A column past the end gives an invalid value.
QVariant TOracleDataSet::Row::value(int column) const {
    const char *p = packed.get(), *end = p + size;
    for (int i = 0; i < column && p < end; ++i)
        skip(p);
    return p < end ? unpack(p) : QVariant();
}

void TOracleDataSet::Row::setValues(const std::vector<QVariant> &values) {
    // The scratch buffer keeps its capacity from call to call, so the row itself gets one block of
    // exactly the size it needs.
    thread_local std::string buf;
    buf.clear();
    for (const QVariant &v : values)
        pack(buf, v);
    packed.reset(new char[buf.size()]);
    std::memcpy(packed.get(), buf.data(), buf.size());
    size = quint32(buf.size());
}

// The new value may take a different number of bytes, so the whole row is unpacked and packed
// again. A column outside the row is ignored.
void TOracleDataSet::Row::setValue(int column, const QVariant &value) {
    std::vector<QVariant> v = values();
    if (column >= 0 && size_t(column) < v.size()) {
        v[size_t(column)] = value;
        setValues(v);
    }
}

// ---------------------------------------------------------------- fetch

bool TOracleDataSet::fetchOne(std::vector<Row> &into) {
    const int n = int(columns_.size());
    // Rows need comparing with cached changes only if there are any; -1 switches the lookup off.
    const int rid = log_.empty() ? -1 : rowidField();
    std::vector<QVariant> values(static_cast<size_t>(n));
    while (!query_.Eof()) {
        // The values are copied out before Next moves the query off this row.
        for (int i = 0; i < n; ++i)
            values[size_t(i)] = query_.Field(i);
        query_.Next();
        qint64 id = nextRowId_++;
        if (rid >= 0) {
            // a row changed in the cache before a re-open shows its cached state
            auto it = logByRowid_.constFind(values[size_t(rid)].toString());
            if (it != logByRowid_.constEnd()) {
                Change &c = log_[*it];
                // A row deleted in the cache is still in the database, so it is left out here and
                // the loop goes on to the next one.
                if (c.kind == Change::Delete)
                    continue;
                values = c.values;
                // Taking over the id of the logged change lets record() and findRow connect this
                // row with it again after a re-open.
                id = c.rowId;
            }
        }
        into.emplace_back(values, id);
        return true;
    }
    allFetched_ = true;
    return false;
}

// Reads up to the given number of rows, or all that remain if it is negative, and returns how many
// were added.
int TOracleDataSet::fetch(int rows) {
    if (!Active() || allFetched_ || rows == 0)
        return 0;
    // Rows are collected aside first, because AboutToInsert must name the exact range before rows_
    // grows.
    std::vector<Row> got;
    while ((rows < 0 || int(got.size()) < rows) && fetchOne(got)) {
    }
    if (got.empty())
        return 0;
    const int first = int(rows_.size());
    if (!resetting_)
        notify(TDataSetEvent::AboutToInsert, first, first + int(got.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    if (!resetting_)
        notify(TDataSetEvent::Inserted, first, int(rows_.size()) - 1);
    return int(got.size());
}

int TOracleDataSet::FetchMore(int rows) { return fetch(rows > 0 ? rows : std::max(ReadBuffer, 1)); }

// ---------------------------------------------------------------- position

void TOracleDataSet::moveTo(int row) {
    // Staying on the same row does not post, so First() on row 0 leaves an open edit as it is.
    if (row == cur_)
        return;
    // Post works on the row at cur_, so it must run before the cursor changes. If it throws, the
    // cursor stays on the row that could not be written.
    Post();
    cur_ = row;
    notify(TDataSetEvent::StateChanged, cur_, cur_);
    detailsFollow();
}

void TOracleDataSet::First() {
    requireActive();
    if (!rows_.empty())
        moveTo(0);
    bof_ = true;
    eof_ = rows_.empty();
}

// Reads one more row when the loaded ones run out. eof_ is set only by a step that finds no row:
// from row 0 of three, two calls reach row 2, and the third sets eof_ and leaves the cursor there.
void TOracleDataSet::Next() {
    requireActive();
    if (cur_ + 1 < int(rows_.size()) || fetch(1) > 0) {
        moveTo(cur_ + 1);
        bof_ = eof_ = false;
    } else {
        Post();
        eof_ = true;
    }
}

void TOracleDataSet::Prior() {
    requireActive();
    if (cur_ > 0) {
        moveTo(cur_ - 1);
        bof_ = eof_ = false;
    } else {
        Post();
        bof_ = true;
    }
}

void TOracleDataSet::Last() {
    requireActive();
    // The last row is known only once the query has been read to its end.
    fetch(-1);
    if (!rows_.empty())
        moveTo(int(rows_.size()) - 1);
    eof_ = true;
    bof_ = rows_.empty();
}

// Returns the steps really made, negative when going back. MoveBy(5) from row 0 of three moves
// twice; the third Next only sets eof_, which ends the loop, and the result is 2.
int TOracleDataSet::MoveBy(int rows) {
    int moved = 0;
    for (; rows > 0 && !eof_; --rows) {
        int before = cur_;
        Next();
        moved += cur_ != before;
    }
    for (; rows < 0 && !bof_; ++rows) {
        int before = cur_;
        Prior();
        moved -= cur_ != before;
    }
    return moved;
}

bool TOracleDataSet::SetRecNo(int row) {
    requireActive();
    if (row < 0)
        return false;
    // Fetches just what is missing: with 100 rows loaded, row 120 (counted from 0) needs 120 + 1 -
    // 100 = 21 more.
    if (row >= int(rows_.size()))
        fetch(row + 1 - int(rows_.size()));
    if (row >= int(rows_.size()))
        return false;
    moveTo(row);
    bof_ = eof_ = false;
    return true;
}

// ---------------------------------------------------------------- fields

void TOracleDataSet::requireActive() const {
    if (!Active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

QString TOracleDataSet::FieldName(int index) const {
    if (index < 0 || index >= FieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return columns_[size_t(index)].name;
}

TOracleType TOracleDataSet::FieldType(int index) const {
    if (index < 0 || index >= FieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return columns_[size_t(index)].type;
}

int TOracleDataSet::FieldSize(int index) const {
    if (index < 0 || index >= FieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return columns_[size_t(index)].size;
}

int TOracleDataSet::FieldIndex(const QString &name) const {
    // The map is built on first use and emptied whenever the columns change. Going from the last
    // column to the first makes the leftmost of several equal names win, as each insert replaces
    // the one before.
    if (fieldIndex_.isEmpty())
        for (int i = int(columns_.size()) - 1; i >= 0; --i)
            fieldIndex_.insert(columns_[size_t(i)].name.toUpper(), i);
    return fieldIndex_.value(name.trimmed().toUpper(), -1);
}

int TOracleDataSet::fieldByName(const QString &name) const {
    int i = FieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("Field %1 does not exist").arg(name));
    return i;
}

// Positions outside the loaded rows or columns give an invalid value instead of an error, and
// nothing is fetched.
QVariant TOracleDataSet::Value(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= FieldCount())
        return {};
    return rows_[size_t(row)].value(column);
}

QVariant TOracleDataSet::Field(int index) const {
    // A bad index throws, while a dataset without a current row simply gives an invalid value.
    FieldName(index);  // range check
    return Value(cur_, index);
}
QVariant TOracleDataSet::Field(const QString &name) const { return Field(fieldByName(name)); }
qlonglong TOracleDataSet::FieldAsInteger(int index) const { return convertTo(Field(index), otInteger).toLongLong(); }
qlonglong TOracleDataSet::FieldAsInteger(const QString &name) const { return FieldAsInteger(fieldByName(name)); }
double TOracleDataSet::FieldAsFloat(int index) const { return convertTo(Field(index), otFloat).toDouble(); }
double TOracleDataSet::FieldAsFloat(const QString &name) const { return FieldAsFloat(fieldByName(name)); }
QDateTime TOracleDataSet::FieldAsDate(int index) const { return convertTo(Field(index), otDate).toDateTime(); }
QDateTime TOracleDataSet::FieldAsDate(const QString &name) const { return FieldAsDate(fieldByName(name)); }
QByteArray TOracleDataSet::FieldAsBlob(int index) const { return convertTo(Field(index), otBLOB).toByteArray(); }
QByteArray TOracleDataSet::FieldAsBlob(const QString &name) const { return FieldAsBlob(fieldByName(name)); }

// ---------------------------------------------------------------- editing

int TOracleDataSet::rowidField() const { return FieldIndex(QStringLiteral("ROWID")); }

// Updates and deletes find their row by ROWID, so a query that does not select it can only be
// read. requireModify makes the same tests but says which one failed.
bool TOracleDataSet::CanModify() const { return Active() && !ReadOnly && rowidField() >= 0; }

void TOracleDataSet::requireModify() const {
    requireActive();
    if (ReadOnly)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (rowidField() < 0)
        fail(QStringLiteral("Cannot modify the dataset: its query does not select the ROWID"));
}

// Searches by id because positions shift with each insert and delete; -1 means the row is not
// loaded at present.
int TOracleDataSet::findRow(qint64 id) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].id == id)
            return i;
    return -1;
}

QString TOracleDataSet::tableName() const {
    QString t = UpdatingTable.trimmed().isEmpty() ? firstTable(SQL) : UpdatingTable.trimmed();
    if (t.isEmpty())
        fail(QStringLiteral("Cannot tell the table to update from the query; set UpdatingTable"));
    return t;
}

void TOracleDataSet::Edit() {
    requireModify();
    // A second Edit must not replace editOriginal_ with values that are already changed.
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (cur_ < 0)
        fail(QStringLiteral("Cannot edit: the dataset has no rows"));
    // This copy serves Cancel for restoring the row, and Post and writeChange for finding the
    // columns that differ.
    editOriginal_ = rows_[size_t(cur_)].values();
    state_ = dsEdit;
    notify(TDataSetEvent::StateChanged, cur_, cur_);
}

void TOracleDataSet::Insert() {
    requireModify();
    Post();
    // The new row goes before the current one, or to position 0 in an empty dataset.
    int at = std::max(cur_, 0);
    std::vector<QVariant> values(columns_.size());
    // Prefills the linking columns from the master's current row. MasterFields and DetailFields
    // are paired by position, and names without a partner are ignored.
    if (master_ && master_->cur_ >= 0) {
        const QStringList mf = MasterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QStringList df = DetailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < mf.size() && i < df.size(); ++i) {
            int m = master_->FieldIndex(mf[i].trimmed()), d = FieldIndex(df[i].trimmed());
            if (m >= 0 && d >= 0)
                values[size_t(d)] = master_->Field(m);
        }
    }
    notify(TDataSetEvent::AboutToInsert, at, at);
    rows_.insert(rows_.begin() + at, Row(values, nextRowId_++));
    notify(TDataSetEvent::Inserted, at, at);
    cur_ = at;
    editOriginal_.clear();
    state_ = dsInsert;
    bof_ = eof_ = false;
    notify(TDataSetEvent::StateChanged, cur_, cur_);
    detailsFollow();
}

void TOracleDataSet::Append() {
    requireModify();
    Post();
    // All rows must be loaded first, or later fetches would put theirs behind the new one.
    fetch(-1);
    // For a moment cur_ is one past the end. That works because the Post above has closed any
    // edit, so the Post inside Insert() returns without touching rows_.
    cur_ = int(rows_.size());  // Insert() puts the row before the current one: at the end
    Insert();
}

void TOracleDataSet::SetField(int index, const QVariant &value) {
    FieldName(index);
    if (state_ != dsEdit && state_ != dsInsert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (index == rowidField())
        fail(QStringLiteral("Field ROWID cannot be modified"));
    QVariant v = value;
    // Oracle keeps an empty string as NULL, so it is made null here already and does not count as
    // a change against a null original.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    // Converted to the column's type so that Post later compares values of the same kind.
    rows_[size_t(cur_)].setValue(index, convertTo(v, columns_[size_t(index)].type));
    notify(TDataSetEvent::Changed, cur_, cur_);
}

void TOracleDataSet::SetField(const QString &name, const QVariant &value) { SetField(fieldByName(name), value); }

// Keeps at most one Change per row id by merging the new one into the old. An entry that stays
// keeps its first original: 100 edited to 200 and then to 300 is logged as 100 to 300.
void TOracleDataSet::record(Change change) {
    auto same = std::find_if(log_.begin(), log_.end(), [&](const Change &c) { return c.rowId == change.rowId; });
    if (same == log_.end()) {
        log_.push_back(std::move(change));
    } else if (change.kind == Change::Delete) {
        // The row never reached the database, so inserting and then deleting it leaves nothing to
        // write.
        if (same->kind == Change::Insert) {
            log_.erase(same);
        } else {
            same->kind = Change::Delete;
            same->position = change.position;
            same->generation = change.generation;
            same->values.clear();
        }
    } else {
        // The kind stays as it was: editing a cached insert still results in one insert, now with
        // the newer values.
        same->values = std::move(change.values);
    }
    // The index holds positions in log_, which an erase shifts.
    reindex();
}

void TOracleDataSet::reindex() {
    logByRowid_.clear();
    const int rid = rowidField();
    // Cached inserts have no ROWID yet and cannot come back from the query, so they are left out
    // of the index.
    for (size_t i = 0; i < log_.size(); ++i)
        if (log_[i].kind != Change::Insert && rid >= 0)
            logByRowid_.insert(log_[i].original[size_t(rid)].toString(), i);
}

void TOracleDataSet::Post() {
    // Outside an edit this does nothing, so the moving methods can call it freely.
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    Row &row = rows_[size_t(cur_)];
    Change c{state_ == dsInsert ? Change::Insert : Change::Update, row.id, 0, generation_, tableName(), editOriginal_,
             row.values()};
    // An edit that changed nothing writes nothing.
    if (c.kind == Change::Insert || c.values != c.original) {
        record(std::move(c));
        if (!CachedUpdates) {
            // written at once; on a failure the row stays in its edit state
            try {
                writeLog();
            } catch (...) {
                // Leaving the change in the log would write it a second time at the next Post.
                log_.clear();
                logByRowid_.clear();
                throw;
            }
            log_.clear();
            logByRowid_.clear();
        }
    }
    // Reached only if the write succeeded or was not needed.
    state_ = dsBrowse;
    editOriginal_.clear();
    notify(TDataSetEvent::StateChanged, cur_, cur_);
    if (AfterPost)
        AfterPost(*this);
}

void TOracleDataSet::Cancel() {
    if (state_ == dsEdit) {
        rows_[size_t(cur_)].setValues(editOriginal_);
        notify(TDataSetEvent::Changed, cur_, cur_);
    } else if (state_ == dsInsert) {
        notify(TDataSetEvent::AboutToRemove, cur_, cur_);
        rows_.erase(rows_.begin() + cur_);
        notify(TDataSetEvent::Removed, cur_, cur_);
        // If the removed row was the last one, the cursor falls back to the new last row, or to -1
        // if none is left.
        if (cur_ >= int(rows_.size()))
            cur_ = int(rows_.size()) - 1;
    } else {
        return;
    }
    state_ = dsBrowse;
    editOriginal_.clear();
    notify(TDataSetEvent::StateChanged, cur_, cur_);
}

void TOracleDataSet::Delete() {
    requireModify();
    // A row still being inserted is in neither the log nor the database, so dropping it is enough.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (cur_ < 0)
        fail(QStringLiteral("Cannot delete: the dataset has no rows"));
    // Undone first, so that the original taken below does not contain half-made edits.
    if (state_ == dsEdit)
        Cancel();
    const int at = cur_;
    const qint64 removedId = rows_[size_t(at)].id;
    auto prior = std::find_if(log_.begin(), log_.end(), [&](const Change &c) { return c.rowId == removedId; });
    std::vector<QVariant> original = prior != log_.end() && prior->kind == Change::Update ? prior->original
                                                                                           : rows_[size_t(at)].values();
    Change c{Change::Delete, removedId, at, generation_, tableName(), original, {}};
    // record() may merge into or erase an existing entry, so a failed write needs the whole
    // earlier log back.
    const auto savedLog = log_;
    record(std::move(c));
    if (!CachedUpdates) {
        try {
            writeLog();
        } catch (...) {
            log_ = savedLog;
            reindex();
            throw;
        }
        log_.clear();
        logByRowid_.clear();
    }
    // The row disappears from view only after the database has accepted the delete.
    notify(TDataSetEvent::AboutToRemove, at, at);
    rows_.erase(rows_.begin() + at);
    notify(TDataSetEvent::Removed, at, at);
    // The following row has moved into this position. Deleting row 2 of three gives min(2, 1) = 1,
    // the new last row; deleting the only row gives -1.
    cur_ = std::min(at, int(rows_.size()) - 1);
    eof_ = rows_.empty();
    notify(TDataSetEvent::StateChanged, cur_, cur_);
    detailsFollow();
}

void TOracleDataSet::CancelUpdates() {
    Cancel();
    bool readAgain = false;
    // Undone from the newest back, because a delete's position counts the rows as they stood at
    // that moment. With A B C, deleting A and then B logs position 0 twice; putting back B and
    // then A restores the order.
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
        int row = findRow(it->rowId);
        switch (it->kind) {
        case Change::Insert:
            if (row >= 0) {
                notify(TDataSetEvent::AboutToRemove, row, row);
                rows_.erase(rows_.begin() + row);
                notify(TDataSetEvent::Removed, row, row);
            }
            break;
        case Change::Update:
            if (row >= 0) {
                rows_[size_t(row)].setValues(it->original);
                notify(TDataSetEvent::Changed, row, row);
            }
            break;
        case Change::Delete: {
            if (!Active())
                break;
            if (it->generation != generation_) {
                readAgain = true;  // deleted before a re-open: it may belong to the rows shown now
                break;
            }
            // Fewer rows may be loaded now than at the time of the delete, so the position is
            // capped at the end.
            int at = std::min(it->position, int(rows_.size()));
            notify(TDataSetEvent::AboutToInsert, at, at);
            rows_.insert(rows_.begin() + at, Row(it->original, it->rowId));
            notify(TDataSetEvent::Inserted, at, at);
            break;
        }
        }
    }
    log_.clear();
    logByRowid_.clear();
    if (readAgain) {
        reopen(false);
        return;
    }
    if (Active()) {
        // With no rows both bounds are -1. Otherwise a cursor of -1 is lifted to row 0, as undone
        // deletes may have refilled an empty dataset.
        cur_ = std::clamp(cur_, rows_.empty() ? -1 : 0, int(rows_.size()) - 1);
        eof_ = rows_.empty();
        notify(TDataSetEvent::StateChanged, cur_, cur_);
    }
}

// ---------------------------------------------------------------- writing

void TOracleDataSet::writeLog() {
    // Taken by reference, since writing an insert stores the new ROWID in the change. The log is
    // not cleared here; the callers do that once everything has succeeded.
    for (Change &c : log_)
        writeChange(c);
}

void TOracleDataSet::writeChange(Change &c) {
    const int rid = rowidField();
    TOracleQuery q(Session);
    QStringList names, values;
    // Declares a variable named after the column's index, sets it and returns its placeholder,
    // such as ":V2", so values reach the statement as binds and not as text.
    auto bindValue = [&](int i, const QVariant &v) {
        QString n = QStringLiteral("V%1").arg(i);
        q.DeclareVariable(n, bindType(columns_[size_t(i)].type));
        q.SetVariable(n, v);
        return QLatin1Char(':') + n;
    };
    switch (c.kind) {
    case Change::Update: {
        // Only columns that differ are written, which leaves others' changes to the remaining
        // columns alone. If just SAL, column 2 of EMP, changed, the result is "update EMP set SAL
        // = :V2 where rowid = :ROWID__".
        for (int i = 0; i < FieldCount(); ++i)
            if (i != rid && !(c.values[size_t(i)] == c.original[size_t(i)]))
                names << sqlName(columns_[size_t(i)].name) + QStringLiteral(" = ") + bindValue(i, c.values[size_t(i)]);
        // Merged edits can end where they began, such as 100 to 200 and back to 100; then there is
        // nothing to send.
        if (names.isEmpty())
            return;
        q.SQL = QStringLiteral("update %1 set %2 where rowid = :ROWID__").arg(c.table, names.join(QStringLiteral(", ")));
        bindRowid(q, c.original[size_t(rid)]);
        q.Execute();
        if (q.RowsProcessed() == 0)
            fail(QStringLiteral("The record to update no longer exists in %1").arg(c.table));
        // Read back to show what triggers may have altered. After a re-open the row may not be
        // loaded, and then there is nothing to refresh.
        if (int row = findRow(c.rowId); row >= 0)
            refreshRow(row);
        break;
    }
    case Change::Insert: {
        // Null columns are left out of the statement, so the table's own defaults can apply to
        // them.
        for (int i = 0; i < FieldCount(); ++i)
            if (i != rid && c.values[size_t(i)].isValid()) {
                names << sqlName(columns_[size_t(i)].name);
                values << bindValue(i, c.values[size_t(i)]);
            }
        // An insert has to name at least one column, so a wholly empty row sends NULL for the
        // first column that is not the ROWID.
        if (names.isEmpty()) {
            int first = rid == 0 ? 1 : 0;
            if (first >= FieldCount())
                fail(QStringLiteral("Cannot insert a row without columns"));
            names << sqlName(columns_[size_t(first)].name);
            values << QStringLiteral("NULL");
        }
        q.SQL = QStringLiteral("insert into %1 (%2) values (%3) returning rowid into :ROWID__")
                    .arg(c.table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        // Here the variable is an output: the returning clause fills it with the new row's
        // address.
        q.DeclareVariable(QStringLiteral("ROWID__"), otString);
        q.Execute();
        QVariant newRowid = q.GetVariable(QStringLiteral("ROWID__"));
        c.values[size_t(rid)] = newRowid;
        if (int row = findRow(c.rowId); row >= 0) {
            // From now on the row can be edited, deleted and refreshed through its ROWID like a
            // fetched one; refreshRow on the next line already needs it.
            rows_[size_t(row)].setValue(rid, newRowid);
            refreshRow(row);
        }
        break;
    }
    case Change::Delete:
        q.SQL = QStringLiteral("delete from %1 where rowid = :ROWID__").arg(c.table);
        bindRowid(q, c.original[size_t(rid)]);
        q.Execute();
        break;
    }
}

// Overwrites values in place with what the table holds now, matching columns by name since "select
// *" may have another order. Columns that are not in the table keep what they had.
void TOracleDataSet::readRow(const QString &table, const QVariant &rowid, std::vector<QVariant> &values) {
    TOracleQuery q(Session);
    q.SQL = QStringLiteral("select * from %1 where rowid = :ROWID__").arg(table);
    bindRowid(q, rowid);
    q.Execute();
    if (q.Eof())
        fail(QStringLiteral("The record no longer exists in %1").arg(table));
    const int rid = rowidField();
    for (int i = 0; i < FieldCount(); ++i) {
        if (i == rid)
            continue;
        int j = q.FieldIndex(columns_[size_t(i)].name);
        if (j < 0)
            continue;  // an expression of the query, not a column
        try {
            values[size_t(i)] = convertTo(q.Field(j), columns_[size_t(i)].type);
        } catch (const EOracleError &) {
            // the query shows this column converted; keep its value
        }
    }
}

void TOracleDataSet::refreshRow(int row) {
    try {
        // Works on a copy, so a failed read leaves the shown row untouched.
        std::vector<QVariant> values = rows_[size_t(row)].values();
        readRow(tableName(), values[size_t(rowidField())], values);
        rows_[size_t(row)].setValues(values);
    } catch (const EOracleError &) {
        return;  // written but not readable (a trigger moved it): keep what was written
    }
    notify(TDataSetEvent::Changed, row, row);
}

void TOracleDataSet::ApplyUpdates() {
    if (!Session)
        fail(QStringLiteral("Dataset has no session"));
    // Passing false leaves the commit to the caller.
    Session->ApplyUpdates({this}, false);
}

void TOracleDataSet::RefreshRecord() {
    requireActive();
    if (cur_ < 0)
        return;
    if (rowidField() < 0)
        fail(QStringLiteral("Cannot refresh the record: its query does not select the ROWID"));
    // An open edit is given up, because the values read from the database replace the row.
    Cancel();
    std::vector<QVariant> values = rows_[size_t(cur_)].values();
    // Unlike in refreshRow, an error here reaches the caller, and the row is set only after a
    // successful read.
    readRow(tableName(), values[size_t(rowidField())], values);
    rows_[size_t(cur_)].setValues(values);
    notify(TDataSetEvent::Changed, cur_, cur_);
}

// ---------------------------------------------------------------- session

void TOracleSession::ApplyUpdates(const std::vector<TOracleDataSet *> &dataSets, bool commit) {
    // Turns open edits into log entries first, so they are part of this apply.
    for (auto *d : dataSets)
        d->Post();
    bool pending = false;
    for (auto *d : dataSets)
        pending = pending || d->UpdatesPending();
    if (!pending) {
        // A requested commit is done even with nothing in the logs, as the session may hold other
        // work.
        if (commit)
            Commit();
        return;
    }
    // Asked before the savepoint and the writes, which could themselves open a transaction and
    // hide whether the caller already had one.
    const bool wasInTransaction = InTransaction();
    auto exec = [this](const QString &sql) {
        std::vector<driver::Bind> none;
        int n = 0;
        run(sql, none, n);
    };
    exec(QStringLiteral("savepoint vesk_apply_updates"));
    try {
        // Written in the order given, so with foreign keys the dataset of a parent table belongs
        // before that of its children when rows are inserted.
        for (auto *d : dataSets)
            d->writeLog();
        if (commit)
            Commit();
    } catch (...) {
        try {
            // Earlier work of the caller is preserved by going back only to the savepoint; if
            // there was none, the whole transaction is ended.
            if (wasInTransaction)
                exec(QStringLiteral("rollback to savepoint vesk_apply_updates"));
            else
                Rollback();
        } catch (const EOracleError &) {
            // The caller must see the error that stopped the apply, not the rollback's.
        }
        throw;
    }
    // The logs are emptied only after every dataset was written and any commit succeeded, so a
    // failed apply keeps its changes for another attempt.
    for (auto *d : dataSets) {
        d->log_.clear();
        d->logByRowid_.clear();
    }
}

} // namespace vesk::db
