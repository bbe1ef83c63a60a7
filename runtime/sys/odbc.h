/*
 * Database connections through the ODBC driver manager: the connection
 * record a file of the letter o holds, and what open, close, fetch, the
 * size operator and the catalogue builtins share.
 *
 * The process has one ODBC environment and a list of the connections still
 * open, newest first, so that the end of the program can close them all.
 * Both are guarded by one lock while the program is concurrent.  Calls that
 * may wait for a database server run outside the running count and touch
 * no string or block meanwhile: their arguments are copied into C memory
 * first.
 */
#ifndef VEQENT_RUNTIME_SYS_ODBC_H
#define VEQENT_RUNTIME_SYS_ODBC_H

#include <sql.h>
#include <sqlext.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"

static_assert(sizeof(SQLLEN) == 8, "the driver manager must use 64-bit lengths");

struct odbc_conn {
    SQLHDBC hdbc;              /* the connection */
    SQLHSTMT hstmt;            /* the statement sql runs and fetch reads */
    void *colcache;            /* reserved: always null */
    word ncolcache;            /* reserved: always 0 */
    char *table;               /* default table of dbcolumns and dbkeys, or null */
    struct b_proc *rowcons;    /* constructor of the current result's rows, or null */
    int32_t flag;              /* 1 once open */
    struct odbc_conn *newer;   /* the connection list, newest at its head */
    struct odbc_conn *older;
};

/* The lock over the environment and the connection list: taken only while
   the program is concurrent, and never across a call that waits. */
struct OdbcLock {
    bool held;
    OdbcLock();
    ~OdbcLock();
    OdbcLock(const OdbcLock &) = delete;
    OdbcLock &operator=(const OdbcLock &) = delete;
};

/* Set &errornumber to n and &errortext to the driver's message about the
   statement (given, or the connection's), the connection or the
   environment, or else to the text of n. */
void odbc_error(struct odbc_conn *c, int n, SQLHSTMT stmt = nullptr);

/* The open of a file with the letter o: the file block, or null after
   the failure is set (or a run-time error &error converted). */
struct b_file *open_odbc(dptr name, word status, int nargs, dptr argv);

/* 0, or -1 with &errornumber and &errortext set and the record still
   listed (a later close, or the end of the program, tries again). */
int odbc_close(struct odbc_conn *c);

/* The next row as a record in *result: -7, -5 at the end of the rows or
   on a driver error (&errornumber set), -8 with a run-time error
   pending. */
int odbc_fetch(struct odbc_conn *c, dptr result);

/* fetch(d, k) of a connection. */
int odbc_fetch_builtin(dptr argv);

/* The connection of a file value; null after raising 105 or 1100. */
struct odbc_conn *odbc_arg(dptr f);

/* The outcome of a call that may wait for the server, made outside the
   running count. */
template <typename Call>
SQLRETURN odbc_waiting(Call call)
{
    leave_running();
    SQLRETURN rc = call();
    enter_running();
    return rc;
}

inline bool sql_ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

#endif
