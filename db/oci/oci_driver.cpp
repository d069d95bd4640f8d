#include "db/oci/oci_driver.h"

#include "db/oci/oci_api.h"
#include "db/oci/oci_date.h"

#include <QDate>
#include <QRegularExpression>
#include <atomic>
#include <cstring>

namespace vesk::db::oci {

namespace {

constexpr ub4 fetchRows = 100;
constexpr ub4 fetchRowsWithLong = 4;
constexpr ub4 longWidth = 1024 * 1024;
constexpr ub4 plsqlStringWidth = 32767;
constexpr ub4 kStatementCacheSize = 64; // statements kept parsed per session

EOracleError notConnected()
{
    return EOracleError(3114, EOracleError::format(3114, QStringLiteral("not connected to ORACLE")));
}

// The handles of one logon, shared by the connection and the cursors it
// returned so that a cursor never outlives the environment it fetches from.
struct Env {
    const Api *api = nullptr;
    OCIEnv *env = nullptr;
    OCIError *err = nullptr;
    OCIError *breakErr = nullptr; // OCIBreak comes from another thread
    OCIServer *srv = nullptr;
    OCISvcCtx *svc = nullptr;
    OCISession *ses = nullptr;
    bool attached = false;
    bool begun = false;
    std::atomic<bool> running{false};
    bool changed = false; // our own transaction guess for clients without the attribute

    ~Env()
    {
        logoff();
        if (env)
            api->HandleFree(env, OCI_HTYPE_ENV); // frees every child handle
    }

    void logoff()
    {
        if (begun)
            api->SessionEnd(svc, err, ses, OCI_DEFAULT);
        if (attached)
            api->ServerDetach(srv, err, OCI_DEFAULT);
        begun = attached = false;
    }

    void alloc(void **h, ub4 type)
    {
        if (api->HandleAlloc(env, h, type, 0, nullptr) != OCI_SUCCESS)
            throw EOracleError(0, QStringLiteral("The Oracle client could not allocate a handle (type %1).").arg(type));
    }

    // The error of the last call on `e`: code and text as the server gave them.
    EOracleError error(sword rc, OCIError *e = nullptr, int line = 0, int position = 0) const
    {
        if (rc == OCI_INVALID_HANDLE)
            return EOracleError(0, QStringLiteral("The Oracle client reported an invalid handle."));
        sb4 code = 0;
        OraText buf[3072] = {};
        api->ErrorGet(e ? e : err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR);
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(buf)).trimmed();
        if (text.isEmpty())
            text = QStringLiteral("The Oracle client returned status %1.").arg(rc);
        return EOracleError(code, text, line, position);
    }

    void check(sword rc, OCIError *e = nullptr) const
    {
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
            throw error(rc, e);
    }

    void requireSession() const
    {
        if (!begun)
            throw notConnected();
    }

    template <typename T>
    T attr(const void *h, ub4 htype, ub4 attribute) const
    {
        T value{};
        check(api->AttrGet(h, htype, &value, nullptr, attribute, err));
        return value;
    }
};

// Marks the connection busy for a call that BreakExecution may interrupt.
struct Running {
    explicit Running(Env &e) : env(e) { env.running = true; }
    ~Running() { env.running = false; }
    Env &env;
};

QByteArray readLob(Env &env, OCILobLocator *loc, bool clob)
{
    ub8 length = 0;
    env.check(env.api->LobGetLength2(env.svc, env.err, loc, &length));
    if (length == 0)
        return {};
    // A CLOB's length is in characters; in UTF-8 one takes at most 4 bytes.
    QByteArray buf(qsizetype(clob ? length * 4 : length), Qt::Uninitialized);
    ub8 bytes = clob ? 0 : length;
    ub8 chars = clob ? length : 0;
    env.check(env.api->LobRead2(env.svc, env.err, loc, &bytes, &chars, 1, buf.data(), ub8(buf.size()),
                                OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT));
    buf.truncate(qsizetype(bytes));
    return buf;
}

class OciCursor : public driver::Cursor {
public:
    // `owned`: a handle of our own (cursor variable), freed rather than
    // released; else `key` is the text it is cached under.
    OciCursor(std::shared_ptr<Env> env, OCIStmt *stmt, bool owned, QByteArray key = {})
        : env_(std::move(env)), stmt_(stmt), owned_(owned), key_(std::move(key))
    {
        describe();
    }

    ~OciCursor() override
    {
        for (auto &d : defs_)
            for (auto *loc : d.locs)
                if (loc)
                    env_->api->DescriptorFree(loc, OCI_DTYPE_LOB);
        if (owned_)
            env_->api->HandleFree(stmt_, OCI_HTYPE_STMT);
        else
            env_->api->StmtRelease(stmt_, env_->err, reinterpret_cast<const OraText *>(key_.constData()),
                                   ub4(key_.size()), OCI_DEFAULT);
    }

    const std::vector<driver::Column> &columns() const override { return columns_; }

    bool next() override
    {
        if (++row_ < fetched_)
            return true;
        if (done_)
            return false;
        env_->requireSession();
        sword rc;
        {
            Running busy(*env_);
            rc = env_->api->StmtFetch2(stmt_, env_->err, rows_, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        }
        if (rc == OCI_NO_DATA)
            done_ = true;
        else if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            done_ = true;
            fetched_ = 0;
            const EOracleError err = env_->error(rc);
            if (err.ErrorCode() == 1013)
                env_->api->Reset(env_->svc, env_->err); // after a break the line must be cleared
            throw err;
        }
        fetched_ = env_->attr<ub4>(stmt_, OCI_HTYPE_STMT, OCI_ATTR_ROWS_FETCHED);
        row_ = 0;
        if (fetched_ < rows_)
            done_ = true;
        checkTruncation(); // also with OCI_NO_DATA: the last rows may come cut
        readLobs();
        return fetched_ > 0;
    }

    QVariant value(int column) const override
    {
        if (column < 0 || column >= int(defs_.size()) || row_ >= fetched_)
            return {};
        const Def &d = defs_[size_t(column)];
        if (d.ind[row_] == -1)
            return {};
        const char *p = d.buf.data() + size_t(row_) * d.width;
        switch (d.dty) {
        case SQLT_INT: {
            qint64 v;
            std::memcpy(&v, p, sizeof v);
            return qlonglong(v);
        }
        case SQLT_BDOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case SQLT_DAT:
            return fromOracleDate(reinterpret_cast<const unsigned char *>(p));
        case SQLT_BIN:
        case SQLT_LBI:
            return QByteArray(p, qsizetype(d.len[row_]));
        case SQLT_CLOB:
        case SQLT_BLOB:
            return d.lobValues[row_];
        default: {
            const QString s = QString::fromUtf8(p, qsizetype(d.len[row_]));
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        }
    }

private:
    struct Def {
        ub2 dty = SQLT_CHR;
        size_t width = 0;
        std::vector<char> buf;
        std::vector<sb2> ind;
        std::vector<ub4> len;
        std::vector<ub2> rcode;
        std::vector<OCILobLocator *> locs;
        std::vector<QVariant> lobValues;
    };

    void describe()
    {
        const Api &api = *env_->api;
        const ub4 count = env_->attr<ub4>(stmt_, OCI_HTYPE_STMT, OCI_ATTR_PARAM_COUNT);
        bool anyLong = false;
        std::vector<ub2> types;
        for (ub4 i = 1; i <= count; ++i) {
            void *param = nullptr;
            env_->check(api.ParamGet(stmt_, OCI_HTYPE_STMT, env_->err, &param, i));
            driver::Column c;
            OraText *name = nullptr;
            ub4 nameLen = 0;
            ub2 dty = 0, size = 0;
            sb2 precision = 0;
            sb1 scale = 0;
            env_->check(api.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, env_->err));
            env_->check(api.AttrGet(param, OCI_DTYPE_PARAM, &dty, nullptr, OCI_ATTR_DATA_TYPE, env_->err));
            env_->check(api.AttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, env_->err));
            api.AttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, env_->err);
            api.AttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, env_->err);
            // The name lives in the descriptor's memory: copy it before the descriptor goes.
            c.name = QString::fromUtf8(reinterpret_cast<const char *>(name), qsizetype(nameLen));
            api.DescriptorFree(param, OCI_DTYPE_PARAM);
            c.size = size;
            c.precision = precision;
            c.scale = scale;
            Def d;
            switch (dty) {
            case SQLT_NUM:
                // Whole numbers that fit 64 bits come as integers, the rest as doubles.
                if (scale == 0 && precision > 0 && precision <= 18) {
                    c.type = otInteger;
                    d.dty = SQLT_INT;
                } else {
                    c.type = otFloat;
                    d.dty = SQLT_BDOUBLE;
                }
                d.width = 8;
                break;
            case SQLT_IBFLOAT:
            case SQLT_IBDOUBLE:
            case SQLT_BFLOAT:
            case SQLT_BDOUBLE:
                c.type = otFloat;
                d.dty = SQLT_BDOUBLE;
                d.width = 8;
                break;
            case SQLT_DAT:
            case SQLT_TIMESTAMP:
            case SQLT_TIMESTAMP_TZ:
            case SQLT_TIMESTAMP_LTZ:
                c.type = otDate;
                d.dty = SQLT_DAT;
                d.width = 7;
                break;
            case SQLT_LNG:
                c.type = otLong;
                d.dty = SQLT_LNG;
                d.width = longWidth;
                anyLong = true;
                break;
            case SQLT_LBI:
                c.type = otBLOB;
                d.dty = SQLT_LBI;
                d.width = longWidth;
                anyLong = true;
                break;
            case SQLT_BIN:
                c.type = otBLOB;
                d.dty = SQLT_BIN;
                d.width = size ? size : 2000;
                break;
            case SQLT_CLOB:
            case SQLT_BLOB:
                c.type = dty == SQLT_CLOB ? otCLOB : otBLOB;
                d.dty = dty;
                d.width = sizeof(OCILobLocator *);
                break;
            case SQLT_RSET:
                throw EOracleError(0, QStringLiteral("Column %1: cursor columns are not supported.").arg(c.name));
            default:
                // Text, ROWID and whatever else the server can turn into text;
                // UTF-8 takes up to 4 bytes per character of the column.
                c.type = otString;
                d.dty = SQLT_CHR;
                d.width = std::max<size_t>(size_t(size) * 4, 64);
                break;
            }
            columns_.push_back(c);
            defs_.push_back(std::move(d));
            types.push_back(dty);
        }
        rows_ = anyLong ? fetchRowsWithLong : fetchRows;
        for (ub4 i = 0; i < defs_.size(); ++i) {
            Def &d = defs_[i];
            d.ind.assign(rows_, 0);
            d.len.assign(rows_, 0);
            d.rcode.assign(rows_, 0);
            d.buf.assign(size_t(rows_) * d.width, 0);
            if (d.dty == SQLT_CLOB || d.dty == SQLT_BLOB) {
                d.locs.assign(rows_, nullptr);
                d.lobValues.assign(rows_, QVariant());
                for (auto &loc : d.locs)
                    if (api.DescriptorAlloc(env_->env, reinterpret_cast<void **>(&loc), OCI_DTYPE_LOB, 0, nullptr)
                        != OCI_SUCCESS)
                        throw EOracleError(0, QStringLiteral("The Oracle client could not allocate a LOB locator."));
                std::memcpy(d.buf.data(), d.locs.data(), rows_ * sizeof(OCILobLocator *));
            }
            OCIDefine *def = nullptr;
            env_->check(api.DefineByPos2(stmt_, &def, env_->err, i + 1, d.buf.data(), sb8(d.width), d.dty,
                                         d.ind.data(), d.len.data(), d.rcode.data(), OCI_DEFAULT));
        }
    }

    // A value longer than its buffer comes cut with return code 1406; the
    // buffers follow the described sizes, so this only happens with LONG
    // columns beyond their buffer, and a cut value must not pass for whole.
    void checkTruncation()
    {
        for (size_t c = 0; c < defs_.size(); ++c)
            for (ub4 r = 0; r < fetched_; ++r)
                if (defs_[c].rcode[r] == 1406) {
                    done_ = true;
                    fetched_ = 0;
                    throw EOracleError(1406, EOracleError::format(1406, QStringLiteral("fetched column value was "
                                                                                       "truncated"))
                                                 + QStringLiteral(" (column %1 holds more than %2 bytes)")
                                                       .arg(columns_[c].name)
                                                       .arg(defs_[c].width));
                }
    }

    void readLobs()
    {
        for (auto &d : defs_) {
            if (d.dty != SQLT_CLOB && d.dty != SQLT_BLOB)
                continue;
            for (ub4 r = 0; r < fetched_; ++r) {
                if (d.ind[r] == -1) {
                    d.lobValues[r] = QVariant();
                    continue;
                }
                const QByteArray bytes = readLob(*env_, d.locs[r], d.dty == SQLT_CLOB);
                if (d.dty == SQLT_BLOB)
                    d.lobValues[r] = bytes;
                else
                    d.lobValues[r] = bytes.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(bytes));
            }
        }
    }

    std::shared_ptr<Env> env_;
    OCIStmt *stmt_;
    bool owned_;
    QByteArray key_;
    std::vector<driver::Column> columns_;
    std::vector<Def> defs_;
    ub4 rows_ = fetchRows;
    ub4 fetched_ = 0;
    ub4 row_ = 0;
    bool done_ = false;
};

// Storage of one bind variable for the duration of an execute.
struct Slot {
    std::vector<char> buf;
    sb2 ind = 0;
    ub4 alen = 0;
    ub2 rcode = 0;
    ub2 dty = SQLT_CHR;
    OCILobLocator *lob = nullptr;
    bool temporary = false;
    OCIStmt *cursor = nullptr;
};

class OciConnection : public driver::Connection {
public:
    explicit OciConnection(std::shared_ptr<Env> env) : env_(std::move(env)) {}
    ~OciConnection() override { env_->logoff(); }

    std::unique_ptr<driver::Cursor> execute(const QString &sql, std::vector<driver::Bind> &binds,
                                            int &rowsProcessed) override
    {
        Env &e = *env_;
        const Api &api = *e.api;
        e.requireSession();
        rowsProcessed = 0;
        const QByteArray text = sql.toUtf8();
        const auto *key = reinterpret_cast<const OraText *>(text.constData());
        // Keyed by the text: the client's statement cache hands back the
        // statement parsed before, so a loop over one text parses once.
        OCIStmt *stmt = nullptr;
        e.check(api.StmtPrepare2(e.svc, &stmt, e.err, key, ub4(text.size()), key, ub4(text.size()),
                                 OCI_NTV_SYNTAX, OCI_DEFAULT));
        bool keepStmt = false;
        std::vector<std::unique_ptr<Slot>> vars;
        struct Cleanup {
            Env &e;
            OCIStmt *&stmt;
            const QByteArray &text;
            bool &keep;
            std::vector<std::unique_ptr<Slot>> &vars;
            ~Cleanup()
            {
                for (auto &s : vars) {
                    if (s->lob) {
                        if (s->temporary)
                            e.api->LobFreeTemporary(e.svc, e.err, s->lob);
                        e.api->DescriptorFree(s->lob, OCI_DTYPE_LOB);
                    }
                    if (s->cursor)
                        e.api->HandleFree(s->cursor, OCI_HTYPE_STMT);
                }
                if (!keep)
                    e.api->StmtRelease(stmt, e.err, reinterpret_cast<const OraText *>(text.constData()),
                                       ub4(text.size()), OCI_DEFAULT);
            }
        } cleanup{e, stmt, text, keepStmt, vars};

        const ub2 type = e.attr<ub2>(stmt, OCI_HTYPE_STMT, OCI_ATTR_STMT_TYPE);
        // DML with RETURNING ... INTO fills its variables like a PL/SQL block does.
        static const QRegularExpression returningInto(QStringLiteral("\\bRETURNING\\b.+\\bINTO\\s*:"),
                                                      QRegularExpression::CaseInsensitiveOption
                                                          | QRegularExpression::DotMatchesEverythingOption);
        const bool dml = type == OCI_STMT_INSERT || type == OCI_STMT_UPDATE || type == OCI_STMT_DELETE;
        const bool plsql = type == OCI_STMT_BEGIN || type == OCI_STMT_DECLARE || type == OCI_STMT_CALL
            || (dml && returningInto.match(sql).hasMatch());
        for (auto &b : binds)
            vars.push_back(bindOne(stmt, b, plsql));

        sword rc;
        {
            Running busy(e);
            rc = api.StmtExecute(e.svc, stmt, e.err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr,
                                 OCI_DEFAULT);
        }
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO)
            throw failure(rc, stmt, text);
        if (type == OCI_STMT_SELECT) {
            keepStmt = true;
            return std::make_unique<OciCursor>(env_, stmt, false, text);
        }
        rowsProcessed = int(e.attr<ub4>(stmt, OCI_HTYPE_STMT, OCI_ATTR_ROW_COUNT));
        e.changed = true;
        for (size_t i = 0; i < binds.size(); ++i)
            readBack(binds[i], *vars[i], plsql);
        return nullptr;
    }

    void commit() override
    {
        env_->requireSession();
        env_->check(env_->api->TransCommit(env_->svc, env_->err, OCI_DEFAULT));
        env_->changed = false;
    }

    void rollback() override
    {
        env_->requireSession();
        env_->check(env_->api->TransRollback(env_->svc, env_->err, OCI_DEFAULT));
        env_->changed = false;
    }

    bool inTransaction() const override
    {
        if (!env_->begun)
            return false;
        ub4 flag = 0;
        if (env_->api->AttrGet(env_->ses, OCI_HTYPE_SESSION, &flag, nullptr, OCI_ATTR_TRANSACTION_IN_PROGRESS,
                               env_->err)
            == OCI_SUCCESS)
            return flag != 0;
        return env_->changed; // clients before 12.1 lack the attribute
    }

    void breakExecution() override
    {
        if (env_->begun && env_->running)
            env_->api->Break(env_->svc, env_->breakErr);
    }

    QString serverVersion() override
    {
        std::vector<driver::Bind> none;
        int n = 0;
        auto c = execute(QStringLiteral("select banner from v$version"), none, n);
        return c && c->next() ? c->value(0).toString() : QString();
    }

private:
    EOracleError failure(sword rc, OCIStmt *stmt, const QByteArray &text)
    {
        Env &e = *env_;
        EOracleError err = e.error(rc);
        int line = 0, position = 0;
        static const QRegularExpression plsqlAt(QStringLiteral("^ORA-06550: line (\\d+), column (\\d+)"));
        if (const auto m = plsqlAt.match(err.Message()); m.hasMatch()) {
            line = m.captured(1).toInt();
            position = m.captured(2).toInt();
        } else {
            // The client cannot tell "at the start" from "nowhere": both are
            // offset 0, reported as the start, where an editor's caret does no harm.
            ub2 offset = 0;
            if (e.api->AttrGet(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, e.err)
                == OCI_SUCCESS)
                offsetToLinePosition(text, offset, line, position);
        }
        if (err.ErrorCode() == 1013)
            e.api->Reset(e.svc, e.err); // after a break the line must be cleared
        return EOracleError(err.ErrorCode(), err.Message(), line, position);
    }

    std::unique_ptr<Slot> bindOne(OCIStmt *stmt, driver::Bind &b, bool plsql)
    {
        Env &e = *env_;
        const Api &api = *e.api;
        auto s = std::make_unique<Slot>();
        const bool isNull = !b.value.isValid() || b.value.isNull()
            || (b.value.typeId() == QMetaType::QString && b.value.toString().isEmpty());
        s->ind = isNull ? -1 : 0;
        void *value = nullptr;
        sb8 size = 0;
        switch (b.type) {
        case otInteger:
            s->dty = SQLT_INT;
            s->buf.assign(8, 0);
            if (!isNull) {
                const qint64 v = b.value.toLongLong();
                std::memcpy(s->buf.data(), &v, 8);
            }
            break;
        case otFloat:
            s->dty = SQLT_FLT;
            s->buf.assign(8, 0);
            if (!isNull) {
                const double v = b.value.toDouble();
                std::memcpy(s->buf.data(), &v, 8);
            }
            break;
        case otDate:
            s->dty = SQLT_DAT;
            s->buf.assign(7, 0);
            if (!isNull) {
                const QDateTime dt = b.value.toDateTime();
                if (!dt.isValid())
                    throw EOracleError(0, QStringLiteral("Variable %1: \"%2\" is not a date.")
                                              .arg(b.name, b.value.toString()));
                toOracleDate(dt, reinterpret_cast<unsigned char *>(s->buf.data()));
            }
            break;
        case otCLOB:
        case otBLOB: {
            s->dty = b.type == otCLOB ? SQLT_CLOB : SQLT_BLOB;
            if (api.DescriptorAlloc(e.env, reinterpret_cast<void **>(&s->lob), OCI_DTYPE_LOB, 0, nullptr)
                != OCI_SUCCESS)
                throw EOracleError(0, QStringLiteral("The Oracle client could not allocate a LOB locator."));
            if (!isNull) {
                QByteArray bytes = b.type == otCLOB ? b.value.toString().toUtf8() : b.value.toByteArray();
                e.check(api.LobCreateTemporary(e.svc, e.err, s->lob, 0, SQLCS_IMPLICIT,
                                               b.type == otCLOB ? OCI_TEMP_CLOB : OCI_TEMP_BLOB, 0,
                                               OCI_DURATION_SESSION));
                s->temporary = true;
                if (!bytes.isEmpty()) {
                    ub8 byteAmt = ub8(bytes.size()), charAmt = 0;
                    e.check(api.LobWrite2(e.svc, e.err, s->lob, &byteAmt, &charAmt, 1, bytes.data(),
                                          ub8(bytes.size()), OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT));
                }
            }
            value = &s->lob;
            size = sizeof(OCILobLocator *);
            break;
        }
        case otCursor:
            s->dty = SQLT_RSET;
            e.alloc(reinterpret_cast<void **>(&s->cursor), OCI_HTYPE_STMT);
            s->ind = 0;
            value = &s->cursor;
            size = 0;
            break;
        case otLong:
        case otString:
        default: {
            s->dty = b.type == otLong ? SQLT_LNG : SQLT_CHR;
            const QByteArray bytes = isNull ? QByteArray() : b.value.toString().toUtf8();
            // A PL/SQL block may assign a longer text than it was given.
            const size_t room = std::max<size_t>(size_t(bytes.size()), plsql ? plsqlStringWidth : 1);
            s->buf.assign(room, 0);
            std::memcpy(s->buf.data(), bytes.constData(), size_t(bytes.size()));
            s->alen = ub4(bytes.size());
            break;
        }
        }
        if (!value) {
            value = s->buf.data();
            size = sb8(s->buf.size());
            if (s->dty != SQLT_CHR && s->dty != SQLT_LNG)
                s->alen = ub4(s->buf.size());
        }
        const QByteArray name = ":" + b.name.toUtf8();
        OCIBind *handle = nullptr;
        const bool sized = s->dty != SQLT_RSET && s->dty != SQLT_CLOB && s->dty != SQLT_BLOB;
        e.check(api.BindByName2(stmt, &handle, e.err, reinterpret_cast<const OraText *>(name.constData()),
                                sb4(name.size()), value, size, s->dty, &s->ind, sized ? &s->alen : nullptr,
                                sized ? &s->rcode : nullptr, 0, nullptr, OCI_DEFAULT));
        return s;
    }

    void readBack(driver::Bind &b, Slot &s, bool plsql)
    {
        if (s.dty == SQLT_RSET) {
            auto cursor = std::make_shared<OciCursor>(env_, s.cursor, true);
            s.cursor = nullptr; // the cursor owns the handle now
            b.cursor = cursor;
            b.value = QVariant::fromValue<driver::CursorRef>(cursor);
            return;
        }
        if (!plsql)
            return;
        if (s.ind == -1) {
            b.value = QVariant();
            return;
        }
        const char *p = s.buf.data();
        switch (s.dty) {
        case SQLT_INT: {
            qint64 v;
            std::memcpy(&v, p, 8);
            b.value = qlonglong(v);
            break;
        }
        case SQLT_FLT: {
            double v;
            std::memcpy(&v, p, 8);
            b.value = v;
            break;
        }
        case SQLT_DAT:
            b.value = fromOracleDate(reinterpret_cast<const unsigned char *>(p));
            break;
        case SQLT_CLOB:
        case SQLT_BLOB: {
            const QByteArray bytes = readLob(*env_, s.lob, s.dty == SQLT_CLOB);
            if (s.dty == SQLT_BLOB)
                b.value = bytes;
            else
                b.value = bytes.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(bytes));
            break;
        }
        default: {
            const QString text = QString::fromUtf8(p, qsizetype(s.alen));
            b.value = text.isEmpty() ? QVariant() : QVariant(text);
        }
        }
    }

    std::shared_ptr<Env> env_;
};

} // namespace

void offsetToLinePosition(const QByteArray &utf8, int offset, int &line, int &position)
{
    offset = std::clamp(offset, 0, int(utf8.size()));
    line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset; ++i)
        if (utf8[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    position = int(QString::fromUtf8(utf8.constData() + lineStart, offset - lineStart).size()) + 1;
}

bool parseLogonString(const QString &text, QString &user, QString &password, QString &database)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (slash <= 0 || at <= slash + 1 || at == text.size() - 1)
        return false;
    user = text.left(slash);
    password = text.mid(slash + 1, at - slash - 1);
    database = text.mid(at + 1);
    return true;
}

bool OciDriver::claims(const QString &) const
{
    return true;
}

std::unique_ptr<driver::Connection> OciDriver::logon(const QString &user, const QString &password,
                                                     const QString &database, driver::ConnectMode mode)
{
    std::string why;
    const Api *api = loadApi(why);
    if (!api)
        throw EOracleError(0, QString::fromStdString(why));
    auto env = std::make_shared<Env>();
    env->api = api;
    if (api->EnvNlsCreate(&env->env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, OCI_AL32UTF8,
                          OCI_AL32UTF8)
        != OCI_SUCCESS)
        throw EOracleError(0, QStringLiteral("The Oracle client could not create its environment "
                                             "(check ORACLE_HOME and the client's installation)."));
    env->alloc(reinterpret_cast<void **>(&env->err), OCI_HTYPE_ERROR);
    env->alloc(reinterpret_cast<void **>(&env->breakErr), OCI_HTYPE_ERROR);
    env->alloc(reinterpret_cast<void **>(&env->srv), OCI_HTYPE_SERVER);
    env->alloc(reinterpret_cast<void **>(&env->svc), OCI_HTYPE_SVCCTX);
    env->alloc(reinterpret_cast<void **>(&env->ses), OCI_HTYPE_SESSION);
    const QByteArray db = database.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    env->check(api->ServerAttach(env->srv, env->err, reinterpret_cast<const OraText *>(db.constData()),
                                 sb4(db.size()), OCI_DEFAULT));
    env->attached = true;
    env->check(api->AttrSet(env->svc, OCI_HTYPE_SVCCTX, env->srv, 0, OCI_ATTR_SERVER, env->err));
    env->check(api->AttrSet(env->ses, OCI_HTYPE_SESSION, const_cast<char *>(u.constData()), ub4(u.size()),
                            OCI_ATTR_USERNAME, env->err));
    env->check(api->AttrSet(env->ses, OCI_HTYPE_SESSION, const_cast<char *>(p.constData()), ub4(p.size()),
                            OCI_ATTR_PASSWORD, env->err));
    env->check(api->SessionBegin(env->svc, env->err, env->ses, OCI_CRED_RDBMS,
                                 mode == driver::ConnectMode::SysDBA ? OCI_SYSDBA : OCI_DEFAULT));
    env->begun = true;
    env->check(api->AttrSet(env->svc, OCI_HTYPE_SVCCTX, env->ses, 0, OCI_ATTR_SESSION, env->err));
    ub4 cacheSize = kStatementCacheSize;
    env->check(api->AttrSet(env->svc, OCI_HTYPE_SVCCTX, &cacheSize, 0, OCI_ATTR_STMTCACHESIZE, env->err));
    return std::make_unique<OciConnection>(std::move(env));
}

void registerOciDriver()
{
    driver::setOracleDriver(std::make_shared<OciDriver>());
}

} // namespace vesk::db::oci
