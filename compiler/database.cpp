/*
 * The tables the run-time data bases fill: the operation records by name
 * or symbol, the special forms, the operator table's implementation slots,
 * and the counter of the prefixes that keep generated C names apart.
 */
#include "compiler/database.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/filenames.h"
#include "compiler/dbread.h"
#include "compiler/options.h"
#include "translator/lexer.h"

namespace qc {

op_impl *db_functions[DbHashSize];
op_impl *db_operators[DbHashSize];
op_impl *db_keywords[DbHashSize];
op_impl *special_ops[5];
prefix_counter_t prefix_counter = {{'0', '0', '0', '\0'}};

const char *const builtin_type_names[22] = {
    "string", "integer", "record", "proc", "coexpr", "tvsubs", "tvtbl", "tvmonitored", "null", "cset", "real",
    "list", "table", "file", "pattern", "set", "kywdint", "kywdsubj", "kywdpos", "kywdevent", "kywdwin", "kywdstr",
};
int db_type_map[22];

const char *const type_component_names[9] = {
    "str_var", "trpd_tbl", "trpd_monitored", "lst_elem", "tbl_key", "tbl_val", "tbl_dflt", "pat_elem", "set_elem",
};
int db_component_map[9];

/* ---- The operator table's implementation slots ---------------------------- */

/*
 * Which rows of the lexer's optab the grammar hands to binop_node (binary)
 * and to unop_node (unary).  Operator tokens of several characters in prefix
 * position are split into one-character unary operators, so only those
 * rows are unary; an augmented assignment takes the binary row before it.
 */
static int arity_of(std::string_view s)
{
    static constexpr std::string_view binary[] = {
        ":=", ":=:", "<-", "<->", "==", ">>=", ">>", "<<=", "<<", "~==", "=", ">=", ">", "<=", "<", "~=",
        "===", "~===", "||", "|||", "+", "--", "++", "-", "*", "**", "/", "%", "^", "@>", "@>>", "<@", "<<@",
        "&",
    };
    static constexpr std::string_view unary[] = {".", "!", "+", "*", "/", "^", "~", "-", "=", "?", "\\"};
    int a = 0;
    for (std::string_view b : binary)
        if (b == s)
            a |= ArBinary;
    for (std::string_view u : unary)
        if (u == s)
            a |= ArUnary;
    return a;
}

static int noptab()
{
    int n = 0;
    while (optab[n].t_word != nullptr)
        n++;
    return n;
}

int optab_rows()
{
    static const int n = noptab();
    return n;
}

int optab_arity(int row)
{
    if (row < 0 || row >= optab_rows())
        return 0;
    return arity_of(optab[row].t_word);
}

op_impl *optab_unary[128];
op_impl *optab_binary[128];

int optab_row_of_token(int token)
{
    for (int i = 0; optab[i].t_word != nullptr; i++)
        if (optab[i].t_type == token)
            return i;
    return -1;
}

/* ---- Hashing and prefixes ------------------------------------------------- */

unsigned name_hash(const char *name)
{
    unsigned h = 2166136261u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = (h ^ *p) * 16777619u;
    return h & (DbHashSize - 1);
}

op_impl *db_lookup(const char *name, op_impl **table)
{
    for (op_impl *p = table[name_hash(name)]; p != nullptr; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

static int digit36(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
static char char36(int d) { return static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10); }

/*
 * The counter counts in base 36 (digits before letters, so the order is
 * that of the characters) and skips every value without a digit, which
 * could be mistaken for a name: 000 to zz9, 29,080 values in all.
 */
void unique_prefix(char *dest, prefix_counter_t *counter)
{
    if (counter->c[0] == '\0') {
        std::fputs("out of unique prefixes\n", stderr);
        std::exit(1);
    }
    std::memcpy(dest, counter->c, 3);
    dest[3] = '\0';
    for (;;) {
        int i = 2;
        for (; i >= 0; i--) {
            int d = digit36(counter->c[i]);
            if (d < 35) {
                counter->c[i] = char36(d + 1);
                break;
            }
            counter->c[i] = '0';
        }
        if (i < 0) {
            counter->c[0] = '\0';
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(counter->c[0])) ||
            std::isdigit(static_cast<unsigned char>(counter->c[1])) ||
            std::isdigit(static_cast<unsigned char>(counter->c[2])))
            return;
    }
}

void builtin_proto(op_impl *op)
{
    if (op->status & 1)
        return;
    std::fprintf(h_file, "int %c%c%c_%s ", op->kind, op->prefix[0], op->prefix[1], op->name);
    std::fputs("(int r_nargs, dptr r_args, dptr r_rslt, ", h_file);
    std::fputs("continuation r_s_cont);\n", h_file);
    op->status |= 1;
}

void db_clear_tables()
{
    for (int i = 0; i < DbHashSize; i++)
        db_functions[i] = db_operators[i] = db_keywords[i] = nullptr;
    for (op_impl *&s : special_ops)
        s = nullptr;
    for (op_impl *&s : optab_unary)
        s = nullptr;
    for (op_impl *&s : optab_binary)
        s = nullptr;
}

}  // namespace qc
