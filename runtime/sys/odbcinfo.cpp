/*
 * What a database connection says of itself: its tables, a table's
 * columns and primary keys (lists of records, each query on a statement
 * of its own so that the rows of sql stay where they are), and the
 * driver's, the product's and the limits' records.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "runtime/sys/odbc.h"

/* The record constructor with the empty name and these fields: dynrecord
   makes it on first use and finds it again afterwards. */
static struct b_proc *info_constructor(std::initializer_list<const char *> names)
{
    std::vector<descrip> fields;
    for (const char *n : names) {
        descrip d;
        MakeStr(const_cast<char *>(n), word(std::strlen(n)), &d);
        fields.push_back(d);
    }
    descrip empty;
    MakeStr(const_cast<char *>(""), 0, &empty);
    struct b_proc *bp = dynrecord(&empty, fields.data(), int(fields.size()));
    if (bp == nullptr)
        syserr("failed to create a database record constructor");
    return bp;
}

/* A string of n bytes of C memory into *d: false after raising 306. */
static bool text_field(const char *s, SQLLEN n, dptr d)
{
    if (n <= 0) {
        *d = emptystr;
        return true;
    }
    char *p = alcstr(s, word(n));
    if (p == nullptr) {
        err_msg(306, nullptr);
        return false;
    }
    MakeStr(p, word(n), d);
    return true;
}

/* ------------------------------------------------ catalogue queries */

/* One bound column of a catalogue query: text or a small integer. */
struct bound_col {
    SQLUSMALLINT col;
    enum { Text, Short, Long } kind;
    char text[257];
    SQLSMALLINT s;
    SQLINTEGER l;
    SQLLEN ind;
};

/*
 * The rows of a catalogue statement whose columns are bound: a list of
 * records, appended in order; the statement is released at the end.
 * `fail` is the number a failed query sets.
 */
template <typename Query>
static int catalogue(dptr argv, struct odbc_conn *c, struct b_proc *cons, std::vector<bound_col> &cols,
                     int fail, Query query)
{
    SQLHSTMT h = SQL_NULL_HSTMT;
    c->rowcons = nullptr;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_STMT, c->hdbc, &h))) {
        odbc_error(c, 1104);
        return A_Resume;
    }
    for (bound_col &b : cols) {
        if (b.kind == bound_col::Text)
            SQLBindCol(h, b.col, SQL_C_CHAR, b.text, sizeof b.text, &b.ind);
        else if (b.kind == bound_col::Short)
            SQLBindCol(h, b.col, SQL_C_SSHORT, &b.s, 0, &b.ind);
        else
            SQLBindCol(h, b.col, SQL_C_SLONG, &b.l, 0, &b.ind);
    }
    if (!sql_ok(odbc_waiting([&] { return query(h); }))) {
        odbc_error(c, fail, h);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        return A_Resume;
    }
    Tended<2> t;
    struct b_list *l = alclist(0, 8);
    if (l == nullptr) {
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[0]);
    while (sql_ok(odbc_waiting([h] { return SQLFetch(h); }))) {
        struct b_record *r = alcrecd(word(cols.size()), reinterpret_cast<union block *>(cons));
        if (r == nullptr) {
            SQLFreeHandle(SQL_HANDLE_STMT, h);
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_Record, reinterpret_cast<union block *>(r), &t[1]);
        for (size_t i = 0; i < cols.size(); i++) {
            bound_col &b = cols[i];
            descrip v = nulldesc;
            if (b.kind == bound_col::Text) {
                SQLLEN n = b.ind < SQLLEN(sizeof b.text) ? b.ind : SQLLEN(sizeof b.text - 1);
                if (!text_field(b.text, n, &v)) {
                    SQLFreeHandle(SQL_HANDLE_STMT, h);
                    return A_Resume;
                }
            } else if (b.ind != SQL_NULL_DATA) {
                /* A NULL leaves the bound integer unwritten: &null then. */
                MakeInt(b.kind == bound_col::Short ? word(b.s) : word(b.l), &v);
            }
            BlkLoc(t[1])->record.fields[i] = v;
        }
        c_put(&t[0], &t[1]);
    }
    if (!sql_ok(SQLFreeHandle(SQL_HANDLE_STMT, h))) {
        odbc_error(c, 1101);
        return A_Resume;
    }
    argv[0] = t[0];
    return A_Continue;
}

static std::vector<bound_col> columns(std::initializer_list<std::pair<int, int>> spec)
{
    std::vector<bound_col> v(spec.size());
    size_t i = 0;
    for (auto [col, kind] : spec) {
        v[i].col = SQLUSMALLINT(col);
        v[i].kind = kind == 0 ? bound_col::Text : kind == 1 ? bound_col::Short : bound_col::Long;
        v[i].ind = 0;
        i++;
    }
    return v;
}

int Zdbtables(dptr argv)
{
    struct odbc_conn *c = odbc_arg(&argv[1]);
    if (c == nullptr)
        return A_Resume;
    struct b_proc *cons = info_constructor({"qualifier", "owner", "name", "type", "remarks"});
    auto cols = columns({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    return catalogue(argv, c, cons, cols, 1115, [](SQLHSTMT h) {
        return SQLTables(h, nullptr, 0, nullptr, 0, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
    });
}

/* The table argument of dbcolumns and dbkeys: the given string, or the
   connection's table for &null; false after 103. */
static bool table_arg(dptr t, struct odbc_conn *c, std::string *out)
{
    if (t->dword == D_Null && c->table != nullptr) {
        out->assign(c->table);
        return true;
    }
    if (!Qual(*t)) {
        err_msg(103, t);
        return false;
    }
    out->assign(StrLoc(*t), size_t(StrLen(*t)));
    return true;
}

int Zdbcolumns(dptr argv)
{
    struct odbc_conn *c = odbc_arg(&argv[1]);
    std::string table;
    if (c == nullptr || !table_arg(&argv[2], c, &table))
        return A_Resume;
    struct b_proc *cons = info_constructor({"catalog", "schema", "tablename", "colname", "datatype", "typename", "colsize",
                                 "buflen", "decdigits", "numprecradix", "nullable", "remarks"});
    auto cols = columns({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 0}, {7, 2}, {8, 2}, {9, 1}, {10, 1},
                         {11, 1}, {12, 0}});
    return catalogue(argv, c, cons, cols, 1110, [&table](SQLHSTMT h) {
        return SQLColumns(h, nullptr, 0, nullptr, 0, (SQLCHAR *)table.data(), SQLSMALLINT(table.size()),
                          nullptr, 0);
    });
}

int Zdbkeys(dptr argv)
{
    struct odbc_conn *c = odbc_arg(&argv[1]);
    std::string table;
    if (c == nullptr || !table_arg(&argv[2], c, &table))
        return A_Resume;
    struct b_proc *cons = info_constructor({"col", "seq"});
    auto cols = columns({{4, 0}, {5, 1}});
    return catalogue(argv, c, cons, cols, 1111, [&table](SQLHSTMT h) {
        return SQLPrimaryKeys(h, nullptr, 0, nullptr, 0, (SQLCHAR *)table.data(), SQLSMALLINT(table.size()));
    });
}

/* --------------------------------------------------- driver information */

/* One SQLGetInfo item: a text, or an unsigned integer of 16 or 32 bits. */
struct info_item {
    SQLUSMALLINT type;
    int width;   /* 0 text, 16 or 32 */
};

/* A record of the items, in order; a value the driver does not give is
   &null. */
static int info_record(dptr argv, struct b_proc *cons, std::initializer_list<info_item> items)
{
    struct odbc_conn *c = odbc_arg(&argv[1]);
    if (c == nullptr)
        return A_Resume;
    Tended<1> t;
    struct b_record *r = alcrecd(word(items.size()), reinterpret_cast<union block *>(cons));
    if (r == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_Record, reinterpret_cast<union block *>(r), &t[0]);
    word i = 0;
    for (const info_item &it : items) {
        descrip v = nulldesc;
        if (it.width == 0) {
            char buf[256];
            SQLSMALLINT len = 0;
            if (sql_ok(SQLGetInfo(c->hdbc, it.type, buf, sizeof buf - 1, &len))) {
                buf[sizeof buf - 1] = '\0';
                if (!text_field(buf, SQLLEN(std::strlen(buf)), &v))
                    return A_Resume;
            }
        } else if (it.width == 16) {
            SQLUSMALLINT n = 0;
            if (sql_ok(SQLGetInfo(c->hdbc, it.type, &n, sizeof n, nullptr)))
                MakeInt(word(n), &v);
        } else {
            SQLUINTEGER n = 0;
            if (sql_ok(SQLGetInfo(c->hdbc, it.type, &n, sizeof n, nullptr)))
                MakeInt(word(n), &v);
        }
        BlkLoc(t[0])->record.fields[i++] = v;
    }
    argv[0] = t[0];
    return A_Continue;
}

int Zdbdriver(dptr argv)
{
    struct b_proc *cons = info_constructor({"name", "ver", "odbcver", "connections", "statements", "dsn"});
    return info_record(argv, cons,
                       {{SQL_DRIVER_NAME, 0}, {SQL_DRIVER_VER, 0}, {SQL_DRIVER_ODBC_VER, 0},
                        {SQL_MAX_DRIVER_CONNECTIONS, 16}, {SQL_MAX_CONCURRENT_ACTIVITIES, 16},
                        {SQL_DATA_SOURCE_NAME, 0}});
}

int Zdbproduct(dptr argv)
{
    struct b_proc *cons = info_constructor({"name", "ver"});
    return info_record(argv, cons, {{SQL_DBMS_NAME, 0}, {SQL_DBMS_VER, 0}});
}

int Zdblimits(dptr argv)
{
    struct b_proc *cons = info_constructor({"maxbinlitlen", "maxcharlitlen", "maxcolnamelen", "maxgroupbycols",
                                 "maxorderbycols", "maxindexcols", "maxselectcols", "maxtblcols",
                                 "maxcursnamelen", "maxindexsize", "maxownnamelen", "maxprocnamelen",
                                 "maxqualnamelen", "maxrowsize", "maxrowsizelong", "maxstmtlen",
                                 "maxtblnamelen", "maxselecttbls", "maxusernamelen"});
    return info_record(argv, cons,
                       {{SQL_MAX_BINARY_LITERAL_LEN, 32}, {SQL_MAX_CHAR_LITERAL_LEN, 32},
                        {SQL_MAX_COLUMN_NAME_LEN, 16}, {SQL_MAX_COLUMNS_IN_GROUP_BY, 16},
                        {SQL_MAX_COLUMNS_IN_ORDER_BY, 16}, {SQL_MAX_COLUMNS_IN_INDEX, 16},
                        {SQL_MAX_COLUMNS_IN_SELECT, 16}, {SQL_MAX_COLUMNS_IN_TABLE, 16},
                        {SQL_MAX_CURSOR_NAME_LEN, 16}, {SQL_MAX_INDEX_SIZE, 32}, {SQL_MAX_SCHEMA_NAME_LEN, 16},
                        {SQL_MAX_PROCEDURE_NAME_LEN, 16}, {SQL_MAX_CATALOG_NAME_LEN, 16},
                        {SQL_MAX_ROW_SIZE, 32}, {SQL_MAX_ROW_SIZE_INCLUDES_LONG, 0},
                        {SQL_MAX_STATEMENT_LEN, 32}, {SQL_MAX_TABLE_NAME_LEN, 16},
                        {SQL_MAX_TABLES_IN_SELECT, 16}, {SQL_MAX_USER_NAME_LEN, 16}});
}
