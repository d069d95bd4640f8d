// The part of the Oracle Call Interface this driver uses, declared from the
// published OCI reference, and the table of entry points loaded at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::db::oci {

using sword = int;
using sb1 = int8_t;
using ub1 = uint8_t;
using sb2 = int16_t;
using ub2 = uint16_t;
using sb4 = int32_t;
using ub4 = uint32_t;
using sb8 = int64_t;
using ub8 = uint64_t;
using OraText = unsigned char;
using boolean = int;

// Opaque handles: the client allocates them, we only pass pointers around.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCILobLocator;
struct OCISnapshot;

// Return codes.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_STILL_EXECUTING = -3123;

// Modes.
constexpr ub4 OCI_DEFAULT = 0x0;
constexpr ub4 OCI_THREADED = 0x1;
constexpr ub4 OCI_OBJECT = 0x2;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_SYSDBA = 0x2;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub2 OCI_FETCH_NEXT = 0x02;
constexpr ub4 OCI_STRLS_CACHE_DELETE = 0x0010;

// Handle and descriptor types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attributes.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_STMTCACHESIZE = 176;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_TRANSACTION_IN_PROGRESS = 484;

// Statement types.
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_CALL = 10;

// External and internal data types.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_RID = 11;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// LOBs.
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_TEMP_BLOB = 1;
constexpr ub1 OCI_TEMP_CLOB = 2;
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub2 OCI_DURATION_SESSION = 10;

// Character set ids for OCIEnvNlsCreate: we talk UTF-8 both ways.
constexpr ub2 OCI_AL32UTF8 = 873;

using OCIMallocFp = void *(*)(void *ctx, size_t size);
using OCIReallocFp = void *(*)(void *ctx, void *mem, size_t size);
using OCIFreeFp = void (*)(void *ctx, void *mem);

// The entry points, resolved from the client library.
struct Api {
    sword (*EnvNlsCreate)(OCIEnv **envp, ub4 mode, void *ctxp, OCIMallocFp, OCIReallocFp, OCIFreeFp,
                          size_t xtramem, void **usrmem, ub2 charset, ub2 ncharset);
    sword (*HandleAlloc)(const void *parent, void **hndl, ub4 type, size_t xtramem, void **usrmem);
    sword (*HandleFree)(void *hndl, ub4 type);
    sword (*DescriptorAlloc)(const void *parent, void **desc, ub4 type, size_t xtramem, void **usrmem);
    sword (*DescriptorFree)(void *desc, ub4 type);
    sword (*AttrSet)(void *hndl, ub4 htype, void *attr, ub4 size, ub4 attrtype, OCIError *err);
    sword (*AttrGet)(const void *hndl, ub4 htype, void *attr, ub4 *size, ub4 attrtype, OCIError *err);
    sword (*ParamGet)(const void *hndl, ub4 htype, OCIError *err, void **param, ub4 pos);
    sword (*ErrorGet)(void *hndl, ub4 recordno, OraText *sqlstate, sb4 *errcode, OraText *buf, ub4 bufsize,
                      ub4 type);
    sword (*ServerAttach)(OCIServer *srv, OCIError *err, const OraText *dblink, sb4 dblinkLen, ub4 mode);
    sword (*ServerDetach)(OCIServer *srv, OCIError *err, ub4 mode);
    sword (*SessionBegin)(OCISvcCtx *svc, OCIError *err, OCISession *usr, ub4 credt, ub4 mode);
    sword (*SessionEnd)(OCISvcCtx *svc, OCIError *err, OCISession *usr, ub4 mode);
    sword (*StmtPrepare2)(OCISvcCtx *svc, OCIStmt **stmt, OCIError *err, const OraText *text, ub4 textLen,
                          const OraText *key, ub4 keyLen, ub4 language, ub4 mode);
    sword (*StmtRelease)(OCIStmt *stmt, OCIError *err, const OraText *key, ub4 keyLen, ub4 mode);
    sword (*StmtExecute)(OCISvcCtx *svc, OCIStmt *stmt, OCIError *err, ub4 iters, ub4 rowoff,
                         const OCISnapshot *snapIn, OCISnapshot *snapOut, ub4 mode);
    sword (*StmtFetch2)(OCIStmt *stmt, OCIError *err, ub4 nrows, ub2 orientation, sb4 offset, ub4 mode);
    sword (*BindByName2)(OCIStmt *stmt, OCIBind **bind, OCIError *err, const OraText *name, sb4 nameLen,
                         void *value, sb8 valueSize, ub2 dty, void *ind, ub4 *alen, ub2 *rcode, ub4 maxarr,
                         ub4 *curele, ub4 mode);
    sword (*DefineByPos2)(OCIStmt *stmt, OCIDefine **def, OCIError *err, ub4 position, void *value,
                          sb8 valueSize, ub2 dty, void *ind, ub4 *rlen, ub2 *rcode, ub4 mode);
    sword (*TransCommit)(OCISvcCtx *svc, OCIError *err, ub4 flags);
    sword (*TransRollback)(OCISvcCtx *svc, OCIError *err, ub4 flags);
    sword (*Break)(void *hndl, OCIError *err);
    sword (*Reset)(void *hndl, OCIError *err);
    sword (*LobGetLength2)(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, ub8 *len);
    sword (*LobRead2)(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, ub8 *byteAmt, ub8 *charAmt, ub8 offset,
                      void *buf, ub8 bufLen, ub1 piece, void *ctx, void *cb, ub2 csid, ub1 csfrm);
    sword (*LobWrite2)(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, ub8 *byteAmt, ub8 *charAmt, ub8 offset,
                       void *buf, ub8 bufLen, ub1 piece, void *ctx, void *cb, ub2 csid, ub1 csfrm);
    sword (*LobCreateTemporary)(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc, ub2 csid, ub1 csfrm,
                                ub1 lobtype, boolean cache, ub2 duration);
    sword (*LobFreeTemporary)(OCISvcCtx *svc, OCIError *err, OCILobLocator *loc);
};

// Loads the client library once per process. Returns nullptr and fills
// `error` when no usable client is found; later calls retry the search, so a
// client installed while the program runs is found at the next logon.
const Api *loadApi(std::string &error);

// Where the library was looked for, in order: VESK_OCI_LIB, ORACLE_HOME/lib,
// then the default search (LD_LIBRARY_PATH and the system's).
std::string libraryCandidatesText();

} // namespace vesk::db::oci
