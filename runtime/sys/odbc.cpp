/*
 * ODBC connections: open and close, the process-wide environment and
 * connection list, the error texts, sql, fetch of rows as records, the
 * row count that * reports, and the closing of every connection at exit.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/monitor.h"
#include "runtime/lookup.h"
#include "runtime/threads.h"
#include "runtime/sys/odbc.h"
#include "runtime/hooks.h"

static SQLHENV odbc_environment = SQL_NULL_HENV;
static struct odbc_conn *odbc_connections = nullptr;   /* newest first */
static pthread_mutex_t odbc_mutex = PTHREAD_MUTEX_INITIALIZER;
/* Set once the program ends: the other threads are stopped for good, so
   the closes no longer leave the running count. */
static bool exiting = false;

OdbcLock::OdbcLock() : held(is_concurrent != 0)
{
    if (held)
        lock_controlled(&odbc_mutex);
}

OdbcLock::~OdbcLock()
{
    if (held)
        pthread_mutex_unlock(&odbc_mutex);
}

/* The texts of &errornumber 1100 to 1118. */
static constexpr const char *odbc_texts[] = {
    "file is not ODBC",
    "cannot release statement",
    "cannot disconnect from database",
    "cannot release connection",
    "cannot allocate statement",
    "cannot allocate environment",
    "cannot allocate connection",
    "cannot connect to database",
    "cannot exec SQL command",
    "cannot close cursor",
    "cannot get table columns",
    "cannot get table primary keys",
    "cannot determine number result columns",
    "cannot get columns description",
    "cannot fetch data",
    "cannot get tables information",
    "row has no key definition",
    "row has too many keys defined",
    "row is missing one or more table keys",
};
static_assert(sizeof odbc_texts / sizeof odbc_texts[0] == 19);

/* The first diagnostic message of a handle, or empty. */
static std::string diagnostic(SQLSMALLINT type, SQLHANDLE h)
{
    if (h == SQL_NULL_HANDLE)
        return {};
    SQLCHAR state[6], msg[512];
    SQLINTEGER native;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len);
    if (!sql_ok(rc))
        return {};
    size_t n = size_t(len) < sizeof msg ? size_t(len) : sizeof msg - 1;
    return std::string(reinterpret_cast<char *>(msg), n);
}

void odbc_error(struct odbc_conn *c, int n, SQLHSTMT stmt)
{
    struct threadstate *ts = get_curtstate();
    ts->k_errornumber = n;
    std::string text;
    if (c != nullptr) {
        text = diagnostic(SQL_HANDLE_STMT, stmt != nullptr ? stmt : c->hstmt);
        if (text.empty())
            text = diagnostic(SQL_HANDLE_DBC, c->hdbc);
        if (text.empty()) {
            OdbcLock lock;
            text = diagnostic(SQL_HANDLE_ENV, odbc_environment);
        }
    }
    if (!text.empty()) {
        char *s = alcstr(text.data(), word(text.size()));
        if (s != nullptr) {
            MakeStr(s, word(text.size()), &ts->k_errortext);
            return;
        }
    }
    const char *t = n >= 1100 && n <= 1118 ? odbc_texts[n - 1100] : "unidentified odbc error";
    MakeStr(const_cast<char *>(t), word(std::strlen(t)), &ts->k_errortext);
}

struct odbc_conn *odbc_arg(dptr f)
{
    if (f->dword != D_File) {
        err_msg(105, f);
        return nullptr;
    }
    if (!(BlkLoc(*f)->file.status & Fs_ODBC)) {
        err_msg(1100, f);
        return nullptr;
    }
    return static_cast<struct odbc_conn *>(BlkLoc(*f)->file.fd.fp);
}

/* ------------------------------------------------------ open and close */

static void release_conn(struct odbc_conn *c)
{
    if (c->hdbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, c->hdbc);
    std::free(c->table);
    std::free(c);
}

/* The connection, or null with the failure set.  The names are C strings
   already, since the connect waits outside the running count. */
static struct odbc_conn *odbc_open(const std::string &dsn, const char *table, const std::string &user,
                                   const std::string &password, bool *pending)
{
    *pending = false;
    struct odbc_conn *c = static_cast<struct odbc_conn *>(std::calloc(1, sizeof *c));
    if (c == nullptr) {
        set_pending_error(305);
        *pending = true;
        return nullptr;
    }
    c->flag = 1;
    SQLRETURN rc;
    {
        OdbcLock lock;
        if (odbc_environment == SQL_NULL_HENV) {
            if (!sql_ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &odbc_environment))) {
                odbc_environment = SQL_NULL_HENV;
                std::free(c);
                odbc_error(nullptr, 1105);
                return nullptr;
            }
            SQLSetEnvAttr(odbc_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        rc = SQLAllocHandle(SQL_HANDLE_DBC, odbc_environment, &c->hdbc);
    }
    if (!sql_ok(rc)) {
        c->hdbc = SQL_NULL_HDBC;
        odbc_error(nullptr, 1106);
        release_conn(c);
        return nullptr;
    }
    auto cs = [](const std::string &s) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(s.c_str())); };
    auto len = [](const std::string &s) { return SQLSMALLINT(s.size() > 32767 ? 32767 : s.size()); };
    rc = odbc_waiting([&] {
        return SQLConnect(c->hdbc, cs(dsn), len(dsn), cs(user), len(user), cs(password), len(password));
    });
    if (rc == SQL_ERROR) {
        odbc_error(c, 1107);
        release_conn(c);
        return nullptr;
    }
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_STMT, c->hdbc, &c->hstmt))) {
        c->hstmt = SQL_NULL_HSTMT;
        odbc_error(c, 1104);
        SQLDisconnect(c->hdbc);
        release_conn(c);
        return nullptr;
    }
    if (table != nullptr && (c->table = strdup(table)) == nullptr) {
        if (!sql_ok(SQLFreeHandle(SQL_HANDLE_STMT, c->hstmt)))
            odbc_error(c, 1101);
        SQLDisconnect(c->hdbc);
        release_conn(c);
        set_pending_error(305);
        *pending = true;
        return nullptr;
    }
    OdbcLock lock;
    c->older = odbc_connections;
    if (odbc_connections != nullptr)
        odbc_connections->newer = c;
    odbc_connections = c;
    return c;
}

/* Text of an argument that must be a string: false after 103. */
static bool string_arg(dptr a, std::string *out)
{
    if (!cnv_str(a, a)) {
        err_msg(103, a);
        return false;
    }
    out->assign(StrLoc(*a), size_t(StrLen(*a)));
    return true;
}

/*
 * open(dsn, "o", user, password) or open(dsn, "o", table, user, password).
 * A name holding a NUL byte would reach the driver as a shorter one, so it
 * fails as an unknown data source does.
 */
struct b_file *open_odbc(dptr name, word status, int nargs, dptr argv)
{
    if (nargs < 4) {
        err_msg(103, nullptr);
        return nullptr;
    }
    std::string a[3];
    int given = nargs >= 5 ? 3 : 2;
    for (int i = 0; i < given; i++)
        if (!string_arg(&argv[3 + i], &a[i]))
            return nullptr;
    std::string dsn(StrLoc(*name), size_t(StrLen(*name)));
    std::string table = given == 3 ? a[0] : std::string();
    const std::string &user = a[given - 2], &password = a[given - 1];
    for (const std::string *s : {&dsn, &table, &a[0], &a[1], &a[2]}) {
        if (std::memchr(s->data(), '\0', s->size()) != nullptr) {
            odbc_error(nullptr, 1107);
            return nullptr;
        }
    }
    errno = 0;
    bool pending;
    struct odbc_conn *c = odbc_open(dsn, given == 3 ? table.c_str() : nullptr, user, password, &pending);
    if (c == nullptr) {
        struct threadstate *ts = get_curtstate();
        if (pending) {
            err_msg(0, nullptr);
            return nullptr;
        }
        MakeInt(errno, &ts->k_errno);
        return nullptr;
    }
    struct b_file *fb = alcfile(c, status, name);
    if (fb == nullptr) {
        odbc_close(c);
        err_msg(0, nullptr);
    }
    return fb;
}

int odbc_close(struct odbc_conn *c)
{
    if (c->hstmt != SQL_NULL_HSTMT) {
        if (!sql_ok(SQLFreeHandle(SQL_HANDLE_STMT, c->hstmt))) {
            odbc_error(c, 1101);
            return -1;
        }
        c->hstmt = SQL_NULL_HSTMT;
    }
    if (c->flag) {
        SQLRETURN rc = exiting ? SQLDisconnect(c->hdbc) : odbc_waiting([c] { return SQLDisconnect(c->hdbc); });
        if (!sql_ok(rc)) {
            odbc_error(c, 1102);
            return -1;
        }
        c->flag = 0;
    }
    if (!sql_ok(SQLFreeHandle(SQL_HANDLE_DBC, c->hdbc))) {
        odbc_error(c, 1103);
        return -1;
    }
    c->hdbc = SQL_NULL_HDBC;
    OdbcLock lock;
    if (c->newer != nullptr)
        c->newer->older = c->older;
    else
        odbc_connections = c->older;
    if (c->older != nullptr)
        c->older->newer = c->newer;
    std::free(c->colcache);
    std::free(c->table);
    std::free(c);
    return 0;
}

/* At the end of the program: one attempt for each connection still open,
   newest first, then the environment. */
void close_odbc_connections()
{
    exiting = true;
    struct odbc_conn *c = odbc_connections;
    while (c != nullptr) {
        struct odbc_conn *older = c->older;
        odbc_close(c);
        c = older;
    }
    OdbcLock lock;
    if (odbc_environment != SQL_NULL_HENV && odbc_connections == nullptr) {
        SQLFreeHandle(SQL_HANDLE_ENV, odbc_environment);
        odbc_environment = SQL_NULL_HENV;
    }
}

/* ---------------------------------------------------------------- sql */

/*
 * sql(f, s): the statement's answer as an integer.  A statement the driver
 * ran with a warning has run: it succeeds with 1, the warning in
 * &errortext, so that a program does not apply it twice.
 */
int Zsql(dptr argv)
{
    struct odbc_conn *c = odbc_arg(&argv[1]);
    if (c == nullptr)
        return A_Resume;
    if (!Qual(argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    std::string stmt(StrLoc(argv[2]), size_t(StrLen(argv[2])));
    c->rowcons = nullptr;
    SQLFreeStmt(c->hstmt, SQL_CLOSE);
    SQLRETURN rc = odbc_waiting([&] {
        return SQLExecDirect(c->hstmt, reinterpret_cast<SQLCHAR *>(stmt.data()), SQLINTEGER(stmt.size()));
    });
    if (rc == SQL_ERROR) {
        odbc_error(c, 1108);
        return A_Resume;
    }
    if (rc == SQL_SUCCESS_WITH_INFO) {
        struct threadstate *ts = get_curtstate();
        std::string text = diagnostic(SQL_HANDLE_STMT, c->hstmt);
        char *s = text.empty() ? nullptr : alcstr(text.data(), word(text.size()));
        if (s != nullptr)
            MakeStr(s, word(text.size()), &ts->k_errortext);
    }
    MakeInt(word(rc), &argv[0]);
    return A_Continue;
}

/* -------------------------------------------------------------- fetch */

/* The constructor of the current result's rows, named by its columns;
   null with &errornumber set (answer) -5, or a pending error (-8). */
static struct b_proc *row_constructor(struct odbc_conn *c, SQLSMALLINT n, int *answer)
{
    std::vector<std::string> names(static_cast<size_t>(n));
    for (SQLSMALLINT i = 0; i < n; i++) {
        SQLCHAR name[128];
        SQLSMALLINT len = 0, type, digits, nullable;
        SQLULEN size;
        if (!sql_ok(SQLDescribeCol(c->hstmt, SQLUSMALLINT(i + 1), name, sizeof name, &len, &type, &size,
                                   &digits, &nullable))) {
            odbc_error(c, 1113);
            *answer = -5;
            return nullptr;
        }
        if (len > 126)
            std::fputs("column name size exceeded\n", stderr);
        names[size_t(i)].assign(reinterpret_cast<char *>(name), len > 127 ? 127 : size_t(len));
    }
    std::vector<descrip> fields(static_cast<size_t>(n) + 1);
    for (SQLSMALLINT i = 0; i < n; i++)
        MakeStr(names[size_t(i)].data(), word(names[size_t(i)].size()), &fields[size_t(i)]);
    descrip empty;
    MakeStr(const_cast<char *>(""), 0, &empty);
    struct b_proc *bp = dynrecord(&empty, fields.data(), n);
    if (bp == nullptr) {
        set_pending_error(305);
        *answer = -8;
    }
    return bp;
}

/*
 * Column i of the current row as character data, gathered in pieces of
 * at most 32767 bytes whatever the driver says of the length (it may not
 * know it).  1 with the text, 0 for SQL NULL, -1 on a driver error.
 */
static int column_text(SQLHSTMT h, SQLUSMALLINT i, std::string *out)
{
    static constexpr SQLLEN Piece = 32768;
    std::vector<char> buf(static_cast<size_t>(Piece));
    out->clear();
    for (bool first = true;; first = false) {
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(h, i, SQL_C_CHAR, buf.data(), Piece, &ind);
        if (rc == SQL_NO_DATA)
            return first ? 0 : 1;
        if (!sql_ok(rc))
            return -1;
        if (ind == SQL_NULL_DATA)
            return 0;
        /* A piece that filled the buffer holds Piece - 1 bytes and its
           terminating NUL; a last piece holds what the indicator says. */
        bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= Piece);
        size_t got = more ? size_t(Piece - 1)
                          : ind == SQL_NO_TOTAL ? std::strlen(buf.data()) : size_t(ind < Piece ? ind : Piece - 1);
        out->append(buf.data(), got);
        if (!more)
            return 1;
    }
}

int odbc_fetch(struct odbc_conn *c, dptr result)
{
    SQLSMALLINT n = 0;
    if (!sql_ok(SQLNumResultCols(c->hstmt, &n))) {
        odbc_error(c, 1112);
        return -5;
    }
    if (c->rowcons == nullptr) {
        int answer;
        if ((c->rowcons = row_constructor(c, n, &answer)) == nullptr)
            return answer;
    }
    struct b_record *r = alcrecd(n, reinterpret_cast<union block *>(c->rowcons));
    if (r == nullptr) {
        set_pending_error(307);
        return -8;
    }
    MakeDesc(D_Record, reinterpret_cast<union block *>(r), result);
    /* A row fetched with a warning is a row. */
    if (!sql_ok(odbc_waiting([c] { return SQLFetch(c->hstmt); }))) {
        odbc_error(c, 1114);
        return -5;
    }
    std::string text;
    for (SQLSMALLINT i = 0; i < n; i++) {
        SQLCHAR name[128];
        SQLSMALLINT len, type = SQL_UNKNOWN_TYPE, digits, nullable;
        SQLULEN size;
        SQLDescribeCol(c->hstmt, SQLUSMALLINT(i + 1), name, sizeof name, &len, &type, &size, &digits, &nullable);
        int got = column_text(c->hstmt, SQLUSMALLINT(i + 1), &text);
        if (got < 0) {
            odbc_error(c, 1114);
            return -5;
        }
        descrip v = nulldesc;
        if (got == 0) {
            /* SQL NULL stays &null whatever the column's type. */
        } else if (type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_BIT || type == SQL_TINYINT) {
            MakeInt(word(std::strtoll(text.c_str(), nullptr, 10)), &v);
        } else if (type == SQL_FLOAT || type == SQL_REAL || type == SQL_DOUBLE) {
            MakeReal(std::strtod(text.c_str(), nullptr), &v);
        } else if (text.empty()) {
            v = emptystr;
        } else {
            char *s = alcstr(text.data(), word(text.size()));
            if (s == nullptr) {
                set_pending_error(306);
                return -8;
            }
            MakeStr(s, word(text.size()), &v);
        }
        BlkLoc(*result)->record.fields[i] = v;
    }
    return -7;
}

/*
 * fetch(d, k): the next row, or with k the variable that is its field k.
 * An unknown field name fails with the row consumed.
 */
int odbc_fetch_builtin(dptr argv)
{
    struct odbc_conn *c = static_cast<struct odbc_conn *>(BlkLoc(argv[1])->file.fd.fp);
    if (argv[2].dword != D_Null && !cnv_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    Tended<1> row;
    switch (odbc_fetch(c, &row[0])) {
    case -7: break;
    case -8: err_msg(0, nullptr); return A_Resume;
    default: return A_Resume;
    }
    if (argv[2].dword == D_Null) {
        argv[0] = row[0];
        return A_Continue;
    }
    struct b_proc *bp = &BlkLoc(row[0])->record.recdesc->proc;
    for (word i = 0; i < bp->nparam; i++) {
        if (StrLen(bp->lnames[i]) != StrLen(argv[2]) ||
            std::memcmp(StrLoc(bp->lnames[i]), StrLoc(argv[2]), size_t(StrLen(argv[2]))) != 0)
            continue;
        if (curpstate->eventmask.dword != D_Null) {
            report_event(205, &row[0]);
            report_event_int(206, i + 1);
        }
        argv[0].dword = D_Var | uword(offsetof(b_record, fields) / 8 + 2 * i);
        argv[0].vword.bptr = BlkLoc(row[0]);
        return A_Continue;
    }
    return A_Resume;
}

/* *f of a connection: the rows the last statement changed, as the driver
   counts them (-1 when it cannot tell). */
word odbc_row_count(struct b_file *f)
{
    struct odbc_conn *c = static_cast<struct odbc_conn *>(f->fd.fp);
    SQLLEN n = -1;
    if (!sql_ok(SQLRowCount(c->hstmt, &n)))
        n = -1;
    return word(n);
}

/* Every end of the program closes the connections through the hook table. */
static const vq_hook_filler fill_odbc([] { vq_hooks.close_odbc_connections = close_odbc_connections; });
