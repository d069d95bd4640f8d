// A stand-in for the Oracle client library, for tests only: it exports the
// OCI entry points the driver calls and answers them from the local driver of
// the process that loads it (its symbols come from the test executable).
// Database names look like "oci-stub:NAME"; the test executable says which
// driver serves NAME (stub_backend.h).
#include "db/driver.h"
#include "db/oci/oci_api.h"
#include "db/oci/oci_date.h"
#include "db/oci/tests/stub_backend.h"

#include <QDate>
#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

using namespace vesk::db;
using namespace vesk::db::oci;

namespace {

struct StubEnv;

// Live statement handles, LOB locators and parameter descriptors, so tests can
// see that the driver gives back what it takes.
struct Live {
    std::atomic<int> stmts{0}, lobs{0}, params{0};
    std::atomic<int> idle{0};                 // statements resting in a statement cache
    std::atomic<long> prepares{0}, executes{0}; // statements parsed, statements run
} live;
template <std::atomic<int> Live::*counter>
struct Counted {
    Counted() { ++(live.*counter); }
    Counted(const Counted &) { ++(live.*counter); }
    ~Counted() { --(live.*counter); }
};

struct Handle {
    ub4 type = 0;
    StubEnv *env = nullptr;
    virtual ~Handle() = default;
};

struct StubEnv : Handle {
    std::vector<std::unique_ptr<Handle>> children;
};
struct StubErr : Handle {
    sb4 code = 0;
    QByteArray message;
};
struct StubSrv : Handle {
    QString database;
};
struct StubSvc;
struct StubSes : Handle {
    QString user, password;
    StubSvc *svc = nullptr;
};
struct StubStmt;
struct StubSvc : Handle {
    StubSrv *srv = nullptr;
    StubSes *ses = nullptr;
    std::unique_ptr<driver::Connection> conn;
    ub4 cacheSize = 0;            // OCI_ATTR_STMTCACHESIZE; 0: no statement cache
    std::list<StubStmt *> cached; // released statements, the latest first
};
struct BindRec {
    QString name;
    void *value;
    sb8 size;
    ub2 dty;
    sb2 *ind;
    ub4 *alen;
};
struct DefRec {
    void *value;
    sb8 size;
    ub2 dty;
    sb2 *ind;
    ub4 *rlen;
    ub2 *rcode;
};
struct StubStmt : Handle, Counted<&Live::stmts> {
    QString sql;
    QByteArray key;
    ub2 stype = 0;
    StubSvc *svc = nullptr;
    std::vector<BindRec> binds;
    std::map<ub4, DefRec> defs;
    driver::CursorRef cursor;
    ub4 rowCount = 0, rowsFetched = 0;
    ub2 errorOffset = 0;
};
struct StubLob : Counted<&Live::lobs> {
    ub4 type = OCI_DTYPE_LOB;
    QByteArray data;
};
struct StubParam : Counted<&Live::params> {
    ub4 type = OCI_DTYPE_PARAM;
    driver::Column column;
    QByteArray name;
    ub2 dty = SQLT_CHR;
    sb2 precision = 0;
    sb1 scale = 0;
};

const QString prefix = QStringLiteral("oci-stub:");

sword fail(OCIError *e, const EOracleError &x)
{
    auto *err = reinterpret_cast<StubErr *>(e);
    err->code = x.ErrorCode();
    err->message = x.Message().toUtf8();
    return OCI_ERROR;
}

sword fail(OCIError *e, int code, const QString &text)
{
    return fail(e, EOracleError(code, EOracleError::format(code, text)));
}

StubSvc *svcOf(OCISvcCtx *svc)
{
    return reinterpret_cast<StubSvc *>(svc);
}

// Byte offset in the UTF-8 text of a 1-based line and character position.
ub2 offsetOf(const QString &sql, int line, int position)
{
    if (line <= 0 || position <= 0)
        return 0;
    int at = 0;
    for (int l = 1; l < line && at >= 0; ++l)
        at = sql.indexOf(QLatin1Char('\n'), at) + 1;
    if (at < 0)
        return 0;
    return ub2(sql.left(at + position - 1).toUtf8().size());
}

ub2 statementType(const QString &sql)
{
    const QString word = sql.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toLower();
    if (word == QLatin1String("select") || word == QLatin1String("with"))
        return OCI_STMT_SELECT;
    if (word == QLatin1String("begin"))
        return OCI_STMT_BEGIN;
    if (word == QLatin1String("declare"))
        return OCI_STMT_DECLARE;
    if (word == QLatin1String("call"))
        return OCI_STMT_CALL;
    if (word == QLatin1String("insert"))
        return OCI_STMT_INSERT;
    if (word == QLatin1String("delete"))
        return OCI_STMT_DELETE;
    return OCI_STMT_UPDATE;
}

TOracleType typeOf(ub2 dty)
{
    switch (dty) {
    case SQLT_INT: return otInteger;
    case SQLT_FLT:
    case SQLT_BDOUBLE: return otFloat;
    case SQLT_DAT: return otDate;
    case SQLT_LNG: return otLong;
    case SQLT_CLOB: return otCLOB;
    case SQLT_BLOB:
    case SQLT_BIN:
    case SQLT_LBI: return otBLOB;
    case SQLT_RSET: return otCursor;
    default: return otString;
    }
}

QVariant readValue(void *value, ub2 dty, sb2 *ind, ub4 len)
{
    if (ind && *ind == -1)
        return {};
    const char *p = static_cast<const char *>(value);
    switch (dty) {
    case SQLT_INT: {
        qint64 v;
        std::memcpy(&v, p, 8);
        return qlonglong(v);
    }
    case SQLT_FLT: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    case SQLT_DAT: return fromOracleDate(reinterpret_cast<const unsigned char *>(p));
    case SQLT_CLOB: return QString::fromUtf8((*reinterpret_cast<StubLob *const *>(p))->data);
    case SQLT_BLOB: return (*reinterpret_cast<StubLob *const *>(p))->data;
    default: return QString::fromUtf8(p, qsizetype(len));
    }
}

// Writes a value into a bind or define buffer; the CLOB/BLOB buffer holds a locator.
// Text longer than the buffer is cut as the client cuts it: the indicator holds
// the length before the cut (-2 when that does not fit) and false is returned.
bool writeValue(const QVariant &v, void *value, sb8 size, ub2 dty, sb2 *ind, ub4 *len)
{
    const bool null = !v.isValid() || v.isNull();
    if (ind)
        *ind = null ? -1 : 0;
    if (null)
        return true;
    char *p = static_cast<char *>(value);
    switch (dty) {
    case SQLT_INT: {
        const qint64 x = v.toLongLong();
        std::memcpy(p, &x, 8);
        break;
    }
    case SQLT_FLT:
    case SQLT_BDOUBLE: {
        const double x = v.toDouble();
        std::memcpy(p, &x, 8);
        break;
    }
    case SQLT_DAT: toOracleDate(v.toDateTime(), reinterpret_cast<unsigned char *>(p)); break;
    case SQLT_CLOB: (*reinterpret_cast<StubLob **>(p))->data = v.toString().toUtf8(); break;
    case SQLT_BLOB: (*reinterpret_cast<StubLob **>(p))->data = v.toByteArray(); break;
    default: {
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        const size_t n = std::min<size_t>(size_t(bytes.size()), size_t(size));
        std::memcpy(p, bytes.constData(), n);
        if (len)
            *len = ub4(n);
        if (n < size_t(bytes.size())) {
            if (ind)
                *ind = bytes.size() > 32767 ? sb2(-2) : sb2(bytes.size());
            return false;
        }
    }
    }
    return true;
}

StubParam *describe(const driver::Column &c)
{
    auto *p = new StubParam;
    p->column = c;
    p->name = c.name.toUtf8();
    switch (c.type) {
    case otInteger:
        p->dty = SQLT_NUM;
        p->precision = sb2(c.precision > 0 && c.precision <= 18 ? c.precision : 18);
        break;
    case otFloat:
        p->dty = SQLT_NUM;
        p->scale = -127;
        break;
    case otDate: p->dty = SQLT_DAT; break;
    case otLong: p->dty = SQLT_LNG; break;
    case otCLOB: p->dty = SQLT_CLOB; break;
    case otBLOB: p->dty = SQLT_BLOB; break;
    case otCursor: p->dty = SQLT_RSET; break;
    default:
        p->dty = SQLT_CHR;
        // A server always knows the width of a text column; the local
        // database does not for expressions, so it gets the widest VARCHAR2.
        if (p->column.size <= 0)
            p->column.size = 4000;
        break;
    }
    return p;
}

template <typename T>
void put(void *attr, ub4 *size, T v)
{
    std::memcpy(attr, &v, sizeof v);
    if (size)
        *size = sizeof v;
}

} // namespace

extern "C" {

// Not part of OCI: live statements (0), LOB locators (1) and parameter descriptors (2).
__attribute__((visibility("default"))) int ociStubLive(int kind)
{
    return kind == 0 ? live.stmts.load() - live.idle.load() : kind == 1 ? live.lobs.load() : live.params.load();
}

// Not part of OCI: statements parsed (0) and executed (1) since the library was loaded.
__attribute__((visibility("default"))) long ociStubCount(int kind)
{
    return kind == 0 ? live.prepares.load() : live.executes.load();
}

__attribute__((visibility("default"))) sword OCIEnvNlsCreate(OCIEnv **envp, ub4, void *, OCIMallocFp, OCIReallocFp,
                                                             OCIFreeFp, size_t, void **, ub2, ub2)
{
    auto *e = new StubEnv;
    e->type = OCI_HTYPE_ENV;
    *envp = reinterpret_cast<OCIEnv *>(e);
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIHandleAlloc(const void *parent, void **hndl, ub4 type, size_t, void **)
{
    auto *env = static_cast<StubEnv *>(static_cast<Handle *>(const_cast<void *>(parent)));
    std::unique_ptr<Handle> h;
    switch (type) {
    case OCI_HTYPE_ERROR: h = std::make_unique<StubErr>(); break;
    case OCI_HTYPE_SERVER: h = std::make_unique<StubSrv>(); break;
    case OCI_HTYPE_SVCCTX: h = std::make_unique<StubSvc>(); break;
    case OCI_HTYPE_SESSION: h = std::make_unique<StubSes>(); break;
    case OCI_HTYPE_STMT: h = std::make_unique<StubStmt>(); break;
    default: return OCI_INVALID_HANDLE;
    }
    h->type = type;
    h->env = env;
    *hndl = h.get();
    env->children.push_back(std::move(h));
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIHandleFree(void *hndl, ub4 type)
{
    auto *h = static_cast<Handle *>(hndl);
    if (type == OCI_HTYPE_ENV) {
        // Sessions end before the statements they made go.
        auto *env = static_cast<StubEnv *>(h);
        for (auto &c : env->children)
            if (c->type == OCI_HTYPE_SVCCTX)
                static_cast<StubSvc *>(c.get())->conn.reset();
        delete env;
        return OCI_SUCCESS;
    }
    auto &kids = h->env->children;
    for (auto it = kids.begin(); it != kids.end(); ++it)
        if (it->get() == h) {
            kids.erase(it);
            return OCI_SUCCESS;
        }
    return OCI_INVALID_HANDLE;
}

__attribute__((visibility("default"))) sword OCIDescriptorAlloc(const void *, void **desc, ub4 type, size_t, void **)
{
    if (type != OCI_DTYPE_LOB)
        return OCI_INVALID_HANDLE;
    *desc = new StubLob;
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIDescriptorFree(void *desc, ub4 type)
{
    if (type == OCI_DTYPE_LOB)
        delete static_cast<StubLob *>(desc);
    else if (type == OCI_DTYPE_PARAM)
        delete static_cast<StubParam *>(desc);
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIAttrSet(void *hndl, ub4 htype, void *attr, ub4 size, ub4 attrtype,
                                                        OCIError *)
{
    if (htype == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_SERVER)
        static_cast<StubSvc *>(hndl)->srv = static_cast<StubSrv *>(attr);
    else if (htype == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_SESSION) {
        static_cast<StubSvc *>(hndl)->ses = static_cast<StubSes *>(attr);
        static_cast<StubSes *>(attr)->svc = static_cast<StubSvc *>(hndl);
    } else if (htype == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_STMTCACHESIZE)
        static_cast<StubSvc *>(hndl)->cacheSize = *static_cast<ub4 *>(attr);
    else if (htype == OCI_HTYPE_SESSION && attrtype == OCI_ATTR_USERNAME)
        static_cast<StubSes *>(hndl)->user = QString::fromUtf8(static_cast<const char *>(attr), size);
    else if (htype == OCI_HTYPE_SESSION && attrtype == OCI_ATTR_PASSWORD)
        static_cast<StubSes *>(hndl)->password = QString::fromUtf8(static_cast<const char *>(attr), size);
    else
        return OCI_ERROR;
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIAttrGet(const void *hndl, ub4 htype, void *attr, ub4 *size,
                                                        ub4 attrtype, OCIError *err)
{
    if (htype == OCI_HTYPE_STMT) {
        auto *s = static_cast<StubStmt *>(static_cast<Handle *>(const_cast<void *>(hndl)));
        switch (attrtype) {
        case OCI_ATTR_STMT_TYPE: put(attr, size, s->stype); return OCI_SUCCESS;
        case OCI_ATTR_ROW_COUNT: put(attr, size, s->rowCount); return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED: put(attr, size, s->rowsFetched); return OCI_SUCCESS;
        case OCI_ATTR_PARSE_ERROR_OFFSET: put(attr, size, s->errorOffset); return OCI_SUCCESS;
        case OCI_ATTR_PARAM_COUNT:
            put(attr, size, ub4(s->cursor ? s->cursor->columns().size() : 0));
            return OCI_SUCCESS;
        }
    } else if (htype == OCI_DTYPE_PARAM) {
        const auto *p = static_cast<const StubParam *>(hndl);
        switch (attrtype) {
        case OCI_ATTR_NAME:
            *static_cast<const char **>(attr) = p->name.constData();
            *size = ub4(p->name.size());
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_TYPE: put(attr, size, p->dty); return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE: put(attr, size, ub2(p->column.size)); return OCI_SUCCESS;
        case OCI_ATTR_PRECISION: put(attr, size, p->precision); return OCI_SUCCESS;
        case OCI_ATTR_SCALE: put(attr, size, p->scale); return OCI_SUCCESS;
        }
    } else if (htype == OCI_HTYPE_SESSION && attrtype == OCI_ATTR_TRANSACTION_IN_PROGRESS) {
        const auto *ses = static_cast<const StubSes *>(static_cast<const Handle *>(hndl));
        if (!ses->svc || !ses->svc->conn)
            return fail(err, 3114, QStringLiteral("not connected to ORACLE"));
        put(attr, size, ub4(ses->svc->conn->inTransaction() ? 1 : 0));
        return OCI_SUCCESS;
    }
    return fail(err, 24315, QStringLiteral("illegal attribute type"));
}

__attribute__((visibility("default"))) sword OCIParamGet(const void *hndl, ub4, OCIError *err, void **param, ub4 pos)
{
    auto *s = static_cast<StubStmt *>(static_cast<Handle *>(const_cast<void *>(hndl)));
    if (!s->cursor || pos < 1 || pos > s->cursor->columns().size())
        return fail(err, 24334, QStringLiteral("no descriptor for this position"));
    *param = describe(s->cursor->columns()[pos - 1]);
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIErrorGet(void *hndl, ub4 recordno, OraText *, sb4 *code,
                                                         OraText *buf, ub4 bufsize, ub4)
{
    auto *err = static_cast<StubErr *>(static_cast<Handle *>(hndl));
    if (recordno != 1 || (err->code == 0 && err->message.isEmpty()))
        return OCI_NO_DATA;
    *code = err->code;
    const size_t n = std::min<size_t>(size_t(err->message.size()), bufsize - 1);
    std::memcpy(buf, err->message.constData(), n);
    buf[n] = 0;
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIServerAttach(OCIServer *srv, OCIError *err, const OraText *db,
                                                             sb4 len, ub4)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(db), len);
    if (!name.startsWith(prefix))
        return fail(err, 12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    reinterpret_cast<StubSrv *>(srv)->database = name.mid(prefix.size());
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIServerDetach(OCIServer *, OCIError *, ub4)
{
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCISessionBegin(OCISvcCtx *svc, OCIError *err, OCISession *ses, ub4,
                                                             ub4 mode)
{
    auto *s = svcOf(svc);
    auto *u = reinterpret_cast<StubSes *>(ses);
    try {
        s->conn = vesk::db::oci::stub::backend(s->srv->database)
                      ->logon(u->user, u->password, s->srv->database,
                              mode == OCI_SYSDBA ? driver::ConnectMode::SysDBA : driver::ConnectMode::Normal);
        u->svc = s;
    } catch (const EOracleError &x) {
        return fail(err, x);
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCISessionEnd(OCISvcCtx *svc, OCIError *, OCISession *, ub4)
{
    StubSvc *c = svcOf(svc);
    for (StubStmt *s : c->cached) {
        --live.idle;
        OCIHandleFree(s, OCI_HTYPE_STMT);
    }
    c->cached.clear();
    c->conn.reset();
    return OCI_SUCCESS;
}

// With a statement cache, a statement released under a key is found again by
// that key (or by its text when no key is given) and is not parsed again.
__attribute__((visibility("default"))) sword OCIStmtPrepare2(OCISvcCtx *svc, OCIStmt **stmt, OCIError *,
                                                             const OraText *text, ub4 len, const OraText *key,
                                                             ub4 keyLen, ub4, ub4)
{
    StubSvc *c = svcOf(svc);
    const QByteArray wanted = key ? QByteArray(reinterpret_cast<const char *>(key), keyLen)
                                  : QByteArray(reinterpret_cast<const char *>(text), len);
    for (auto it = c->cached.begin(); it != c->cached.end(); ++it)
        if ((*it)->key == wanted) {
            StubStmt *s = *it;
            c->cached.erase(it);
            --live.idle;
            *stmt = reinterpret_cast<OCIStmt *>(s);
            return OCI_SUCCESS;
        }
    void *h = nullptr;
    OCIHandleAlloc(c->env, &h, OCI_HTYPE_STMT, 0, nullptr);
    auto *s = static_cast<StubStmt *>(static_cast<Handle *>(h));
    s->sql = QString::fromUtf8(len ? reinterpret_cast<const char *>(text) : wanted.constData(),
                               len ? qsizetype(len) : wanted.size());
    s->stype = statementType(s->sql);
    s->svc = c;
    ++live.prepares;
    *stmt = reinterpret_cast<OCIStmt *>(s);
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIStmtRelease(OCIStmt *stmt, OCIError *, const OraText *key, ub4 keyLen,
                                                            ub4 mode)
{
    auto *s = reinterpret_cast<StubStmt *>(stmt);
    StubSvc *c = s->svc;
    if (!c || c->cacheSize == 0 || (mode & OCI_STRLS_CACHE_DELETE))
        return OCIHandleFree(stmt, OCI_HTYPE_STMT);
    // Back in the cache: its cursor closed, its binds and defines forgotten.
    s->key = key ? QByteArray(reinterpret_cast<const char *>(key), keyLen) : s->sql.toUtf8();
    s->cursor.reset();
    s->binds.clear();
    s->defs.clear();
    c->cached.push_front(s);
    ++live.idle;
    while (c->cached.size() > c->cacheSize) {
        --live.idle;
        OCIHandleFree(c->cached.back(), OCI_HTYPE_STMT);
        c->cached.pop_back();
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIBindByName2(OCIStmt *stmt, OCIBind **bind, OCIError *,
                                                            const OraText *name, sb4 nameLen, void *value, sb8 size,
                                                            ub2 dty, void *ind, ub4 *alen, ub2 *, ub4, ub4 *, ub4)
{
    auto *s = reinterpret_cast<StubStmt *>(stmt);
    QString n = QString::fromUtf8(reinterpret_cast<const char *>(name), nameLen);
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    s->binds.push_back({n.toUpper(), value, size, dty, static_cast<sb2 *>(ind), alen});
    *bind = reinterpret_cast<OCIBind *>(&s->binds.back());
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIDefineByPos2(OCIStmt *stmt, OCIDefine **def, OCIError *, ub4 pos,
                                                             void *value, sb8 size, ub2 dty, void *ind, ub4 *rlen,
                                                             ub2 *rcode, ub4)
{
    auto *s = reinterpret_cast<StubStmt *>(stmt);
    s->defs[pos] = {value, size, dty, static_cast<sb2 *>(ind), rlen, rcode};
    *def = reinterpret_cast<OCIDefine *>(&s->defs[pos]);
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIStmtExecute(OCISvcCtx *svc, OCIStmt *stmt, OCIError *err, ub4,
                                                            ub4, const OCISnapshot *, OCISnapshot *, ub4)
{
    auto *s = reinterpret_cast<StubStmt *>(stmt);
    auto *c = svcOf(svc);
    if (!c->conn)
        return fail(err, 3114, QStringLiteral("not connected to ORACLE"));
    ++live.executes;
    std::vector<driver::Bind> binds;
    for (const auto &b : s->binds) {
        driver::Bind d;
        d.name = b.name;
        d.type = typeOf(b.dty);
        if (b.dty != SQLT_RSET)
            d.value = readValue(b.value, b.dty, b.ind, b.alen ? *b.alen : 0);
        binds.push_back(d);
    }
    int rows = 0;
    s->errorOffset = 0;
    try {
        auto cursor = c->conn->execute(s->sql, binds, rows);
        s->cursor = std::move(cursor);
    } catch (const EOracleError &x) {
        s->errorOffset = offsetOf(s->sql, x.ErrorLine(), x.ErrorPosition());
        return fail(err, x);
    }
    s->rowCount = ub4(rows);
    for (size_t i = 0; i < binds.size(); ++i) {
        const BindRec &b = s->binds[i];
        if (b.dty == SQLT_RSET) {
            auto *target = *static_cast<StubStmt **>(b.value);
            target->cursor = binds[i].cursor;
            target->stype = OCI_STMT_SELECT;
        } else if (!writeValue(binds[i].value, b.value, b.size, b.dty, b.ind, b.alen)) {
            return fail(err, 6502, QStringLiteral("PL/SQL: numeric or value error: character string buffer too small"));
        }
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIStmtFetch2(OCIStmt *stmt, OCIError *err, ub4 nrows, ub2, sb4, ub4)
{
    auto *s = reinterpret_cast<StubStmt *>(stmt);
    s->rowsFetched = 0;
    if (!s->cursor)
        return fail(err, 1002, QStringLiteral("fetch out of sequence"));
    bool cut = false;
    try {
        for (ub4 r = 0; r < nrows; ++r) {
            if (!s->cursor->next())
                return OCI_NO_DATA; // also after cut values: the return codes tell those
            for (auto &[pos, d] : s->defs) {
                const QVariant v = s->cursor->value(int(pos) - 1);
                char *slot = static_cast<char *>(d.value) + size_t(r) * size_t(d.size);
                const bool whole = writeValue(v, slot, d.size, d.dty, d.ind ? d.ind + r : nullptr,
                                              d.rlen ? d.rlen + r : nullptr);
                if (d.rcode)
                    d.rcode[r] = whole ? 0 : 1406;
                cut = cut || !whole;
            }
            ++s->rowsFetched;
            ++s->rowCount;
        }
    } catch (const EOracleError &x) {
        return fail(err, x);
    }
    if (cut) {
        fail(err, 24345, QStringLiteral("A Truncation or null fetch error occurred"));
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCITransCommit(OCISvcCtx *svc, OCIError *err, ub4)
{
    try {
        svcOf(svc)->conn->commit();
    } catch (const EOracleError &x) {
        return fail(err, x);
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCITransRollback(OCISvcCtx *svc, OCIError *err, ub4)
{
    try {
        svcOf(svc)->conn->rollback();
    } catch (const EOracleError &x) {
        return fail(err, x);
    }
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIBreak(void *hndl, OCIError *)
{
    if (auto *c = static_cast<StubSvc *>(static_cast<Handle *>(hndl)); c->conn)
        c->conn->breakExecution();
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCIReset(void *, OCIError *)
{
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCILobGetLength2(OCISvcCtx *, OCIError *, OCILobLocator *loc, ub8 *len)
{
    // The driver reads a CLOB's length in characters.
    const QByteArray &d = reinterpret_cast<StubLob *>(loc)->data;
    *len = ub8(QString::fromUtf8(d).size());
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCILobRead2(OCISvcCtx *, OCIError *err, OCILobLocator *loc,
                                                         ub8 *byteAmt, ub8 *charAmt, ub8 offset, void *buf,
                                                         ub8 bufLen, ub1, void *, void *, ub2, ub1)
{
    const QByteArray &d = reinterpret_cast<StubLob *>(loc)->data;
    if (offset != 1 || ub8(d.size()) > bufLen)
        return fail(err, 22923, QStringLiteral("amount of data specified in streaming LOB write is 0"));
    std::memcpy(buf, d.constData(), size_t(d.size()));
    *byteAmt = ub8(d.size());
    *charAmt = ub8(QString::fromUtf8(d).size());
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCILobWrite2(OCISvcCtx *, OCIError *, OCILobLocator *loc, ub8 *byteAmt,
                                                          ub8 *, ub8 offset, void *buf, ub8 bufLen, ub1, void *,
                                                          void *, ub2, ub1)
{
    QByteArray &d = reinterpret_cast<StubLob *>(loc)->data;
    d.truncate(qsizetype(offset - 1));
    d.append(static_cast<const char *>(buf), qsizetype(std::min(*byteAmt, bufLen)));
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCILobCreateTemporary(OCISvcCtx *, OCIError *, OCILobLocator *loc, ub2,
                                                                   ub1, ub1, boolean, ub2)
{
    reinterpret_cast<StubLob *>(loc)->data.clear();
    return OCI_SUCCESS;
}

__attribute__((visibility("default"))) sword OCILobFreeTemporary(OCISvcCtx *, OCIError *, OCILobLocator *)
{
    return OCI_SUCCESS;
}

} // extern "C"
