/* refresh_peer DBF DATABASE RESULTFILE : the refresh of bench_qmt written
 * directly against shapelib and the SQLite C API, as a yardstick. Same
 * protocol per record: read the record, look the row up by its key, compare
 * the updated columns, insert a new row (number from max()+1, then counted
 * on) or update a differing one, each write committed on its own, a result
 * line per new or changed row. Same journal settings as the local database.
 * Prints: read, new, changed, inserted, updated. */
#include <shapefil.h>
#include <sqlite3.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static sqlite3 *db;

static void die(const char *what)
{
    fprintf(stderr, "refresh_peer: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    exit(1);
}

static sqlite3_stmt *prepare(const char *sql)
{
    sqlite3_stmt *st = NULL;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, NULL) != SQLITE_OK)
        die(sql);
    return st;
}

static void run(sqlite3_stmt *st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        die(sqlite3_sql(st));
    sqlite3_reset(st);
}

/* The upper half of windows-1250, the code page of the DBF set. */
static const unsigned short kCp1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

/* The field text without its trailing blanks, as UTF-8, in a buffer of the caller. */
static const char *fieldUtf8(const char *s, char *buf, size_t size)
{
    size_t n = strlen(s), o = 0;
    while (n && s[n - 1] == ' ')
        --n;
    for (size_t i = 0; i < n && o + 4 < size; ++i) {
        unsigned c = (unsigned char)s[i];
        if (c >= 0x80)
            c = kCp1250[c - 0x80];
        if (c < 0x80) {
            buf[o++] = (char)c;
        } else if (c < 0x800) {
            buf[o++] = (char)(0xC0 | c >> 6);
            buf[o++] = (char)(0x80 | (c & 0x3F));
        } else {
            buf[o++] = (char)(0xE0 | c >> 12);
            buf[o++] = (char)(0x80 | (c >> 6 & 0x3F));
            buf[o++] = (char)(0x80 | (c & 0x3F));
        }
    }
    buf[o] = 0;
    return buf;
}

static long jdn(int y, int m, int d)
{
    long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

/* "DD.MM.YYYY[ HH:MI:SS]" as the database holds it: days and the fraction of the day. */
static int toDays(const char *s, double *days)
{
    int d, m, y, hh = 0, mi = 0, ss = 0;
    int n = sscanf(s, "%d.%d.%d %d:%d:%d", &d, &m, &y, &hh, &mi, &ss);
    if (n != 3 && n != 6)
        return 0;
    *days = (double)jdn(y, m, d) + (hh * 3600 + mi * 60 + ss) / 86400.0;
    return 1;
}

static void bindNumber(sqlite3_stmt *st, int i, const char *text)
{
    char *end;
    double v = strtod(text, &end);
    if (end == text)
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_double(st, i, v);
}

/* A date as the database keeps it: 0xD7 0xA7, then the Julian second as a
 * big-endian 64-bit integer with its sign bit flipped. */
static void dateBlob(double days, unsigned char out[10])
{
    const unsigned long long u = (unsigned long long)llround(days * 86400.0) ^ 0x8000000000000000ULL;
    out[0] = 0xD7;
    out[1] = 0xA7;
    for (int i = 0; i < 8; ++i)
        out[2 + i] = (unsigned char)(u >> (56 - 8 * i));
}

static void bindDate(sqlite3_stmt *st, int i, const char *text)
{
    double v;
    unsigned char blob[10];
    if (toDays(text, &v)) {
        dateBlob(v, blob);
        sqlite3_bind_blob(st, i, blob, sizeof blob, SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(st, i);
    }
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: refresh_peer DBF DATABASE RESULTFILE\n");
        return 2;
    }
    DBFHandle h = DBFOpen(argv[1], "rb");
    if (!h)
        die("cannot open the DBF");
    FILE *rez = fopen(argv[3], "w");
    if (!rez)
        die("cannot create the result file");
    const int fPopravi = DBFGetFieldIndex(h, "POPRAVI"), fCode = DBFGetFieldIndex(h, "CODE_100"),
              fOpis = DBFGetFieldIndex(h, "OPIS_100"), fCena = DBFGetFieldIndex(h, "CENA_100"),
              fDatum = DBFGetFieldIndex(h, "DATUMIPL");
    if (fPopravi < 0 || fCode < 0 || fOpis < 0 || fCena < 0 || fDatum < 0)
        die("a field is missing from the DBF");
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        die("cannot open the database");
    sqlite3_exec(db, "pragma journal_mode=wal; pragma synchronous=normal; pragma foreign_keys=on", NULL, NULL, NULL);

    sqlite3_stmt *find = prepare("select OPIS_100, CENA_100, DATUMIPL from KA100X where CODE_100=?1");
    sqlite3_stmt *ins = prepare("insert into KA100X (SIFRA100, CODE_100, OPIS_100, CENA_100, DATUMIPL) "
                                "values (?1, ?2, ?3, ?4, ?5)");
    sqlite3_stmt *upd = prepare("update KA100X set OPIS_100=?1, CENA_100=?2, DATUMIPL=?3 where CODE_100=?4");
    sqlite3_stmt *begin = prepare("begin"), *commit = prepare("commit");
    sqlite3_stmt *next = prepare("select max(SIFRA100)+1 from KA100X");
    if (sqlite3_step(next) != SQLITE_ROW)
        die("max");
    sqlite3_int64 held = sqlite3_column_int64(next, 0);
    sqlite3_finalize(next);

    int read = 0, found = 0, changed = 0, inserted = 0, updated = 0;
    const int n = DBFGetRecordCount(h);
    char code[64], opis[256], cena[64], datum[64];
    for (int i = 0; i < n; ++i) {
        ++read;
        const int marked = strcmp(DBFReadStringAttribute(h, i, fPopravi), "*") == 0;
        fieldUtf8(DBFReadStringAttribute(h, i, fCode), code, sizeof code);
        fieldUtf8(DBFReadStringAttribute(h, i, fOpis), opis, sizeof opis);
        fieldUtf8(DBFReadStringAttribute(h, i, fCena), cena, sizeof cena);
        fieldUtf8(DBFReadStringAttribute(h, i, fDatum), datum, sizeof datum);

        sqlite3_bind_text(find, 1, code, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(find);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            die("look-up");
        if (rc == SQLITE_DONE) {
            sqlite3_reset(find);
            ++found;
            fprintf(rez, "NOVO:  CODE_100  %s\n", code);
            if (!marked)
                continue;
            run(begin);
            sqlite3_bind_int64(ins, 1, held);
            sqlite3_bind_text(ins, 2, code, -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, opis, -1, SQLITE_STATIC);
            bindNumber(ins, 4, cena);
            bindDate(ins, 5, datum);
            run(ins);
            run(commit);
            ++held;
            ++inserted;
            continue;
        }
        /* Compare what the row holds with what the record says. */
        double days = 0, price = strtod(cena, NULL);
        const int hasDate = toDays(datum, &days);
        unsigned char blob[10];
        dateBlob(days, blob);
        const char *rowOpis = (const char *)sqlite3_column_text(find, 0);
        int differs = strcmp(rowOpis ? rowOpis : "", opis) != 0;
        if (sqlite3_column_type(find, 1) == SQLITE_NULL ? cena[0] != 0 : sqlite3_column_double(find, 1) != price)
            differs = 1;
        if (sqlite3_column_type(find, 2) == SQLITE_NULL
                ? hasDate
                : !hasDate || sqlite3_column_bytes(find, 2) != (int)sizeof blob ||
                      memcmp(sqlite3_column_blob(find, 2), blob, sizeof blob) != 0)
            differs = 1;
        if (differs)
            fprintf(rez, "POPR:  CODE_100  %s\n             OPIS_100  staro:%s  novo:%s\n\n", code,
                    rowOpis ? rowOpis : "", opis);
        sqlite3_reset(find);
        if (!differs)
            continue;
        ++changed;
        if (!marked)
            continue;
        run(begin);
        sqlite3_bind_text(upd, 1, opis, -1, SQLITE_STATIC);
        bindNumber(upd, 2, cena);
        bindDate(upd, 3, datum);
        sqlite3_bind_text(upd, 4, code, -1, SQLITE_STATIC);
        run(upd);
        run(commit);
        ++updated;
    }
    sqlite3_finalize(find);
    sqlite3_finalize(ins);
    sqlite3_finalize(upd);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    fclose(rez);
    DBFClose(h);
    if (sqlite3_close(db) != SQLITE_OK)
        die("close");
    printf("read %d, new %d, changed %d, inserted %d, updated %d\n", read, found, changed, inserted, updated);
    return 0;
}
