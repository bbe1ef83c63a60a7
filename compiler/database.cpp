/*
 * The reader of the run-time data bases.  A base is read once, front to
 * back; every error in it is fatal (the compiler cannot guess what the run
 * time provides), except an operator the lexer's table has no place for and
 * a failed close, which are warnings.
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

static const char *const type_component_names[9] = {
    "str_var", "trpd_tbl", "trpd_monitored", "lst_elem", "tbl_key", "tbl_val", "tbl_dflt", "pat_elem", "set_elem",
};
static int db_component_map[9];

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

/* ---- The reader ----------------------------------------------------------- */

namespace {

std::string db_text;       // the whole base
size_t db_pos;
const char *db_name;

int db_line()
{
    int n = 1;
    for (size_t i = 0; i < db_pos && i < db_text.size(); i++)
        n += db_text[i] == '\n';
    return n;
}

void db_error2(bool fatal, const char *msg, const char *arg)
{
    std::fputs(fatal ? "error, " : "warning, ", stderr);
    if (arg != nullptr)
        std::fprintf(stderr, "data base \"%s\", line %d - %s %s\n", db_name, db_line(), msg, arg);
    else
        std::fprintf(stderr, "data base \"%s\", line %d - %s\n", db_name, db_line(), msg);
    if (fatal)
        std::exit(1);
}

[[noreturn]] void db_fatal(const char *msg, const char *arg = nullptr)
{
    db_error2(true, msg, arg);
    std::exit(1);
}

int peekc() { return db_pos < db_text.size() ? static_cast<unsigned char>(db_text[db_pos]) : -1; }
int getc_() { return db_pos < db_text.size() ? static_cast<unsigned char>(db_text[db_pos++]) : -1; }
bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void skip_white()
{
    while (is_white(peekc()))
        db_pos++;
}

/* The next word, interned; null (the "$" consumed) for one beginning with
   "$". */
const char *db_word()
{
    skip_white();
    if (peekc() < 0)
        db_fatal("unexpected EOF");
    if (peekc() == '$') {
        db_pos++;
        return nullptr;
    }
    size_t start = db_pos;
    while (peekc() >= 0 && !is_white(peekc()))
        db_pos++;
    return str_intern(db_text.substr(start, db_pos - start).c_str());
}

/* The next word without interning or consuming it ("" at the end). */
std::string_view peek_word()
{
    skip_white();
    size_t e = db_pos;
    while (e < db_text.size() && !is_white(static_cast<unsigned char>(db_text[e])))
        e++;
    return std::string_view(db_text).substr(db_pos, e - db_pos);
}

void db_expect(const char *prefix, const char *word)
{
    skip_white();
    size_t n = std::strlen(word);
    if (db_text.compare(db_pos, n, word) == 0 && (db_pos + n >= db_text.size() ||
                                                  is_white(static_cast<unsigned char>(db_text[db_pos + n])))) {
        db_pos += n;
        return;
    }
    std::string m = std::string("expected: ") + prefix + word;
    db_fatal(m.c_str());
}

/* A decimal number; -1 when there is none. */
long db_number()
{
    skip_white();
    if (!std::isdigit(peekc()))
        return -1;
    long v = 0;
    while (std::isdigit(peekc())) {
        if (v < 100000000)
            v = v * 10 + (getc_() - '0');
        else
            getc_();
    }
    return v;
}

long db_count(const char *what)
{
    long n = db_number();
    if (n < 0)
        db_fatal(what);
    return n;
}

/* A counted list's length: a missing count reads as 0.  Every element
   takes at least a byte, so a count beyond the rest of the file cannot be
   met; refusing it keeps a damaged count from driving a long loop. */
long db_opt_count()
{
    long n = db_number();
    if (n > static_cast<long>(db_text.size() - db_pos))
        db_fatal("unexpected EOF");
    return n < 0 ? 0 : n;
}

db_node *new_node(int kind)
{
    auto *n = new db_node{};
    n->kind = kind;
    return n;
}

long db_type_code()
{
    const char *w = db_word();
    if (w == nullptr)
        db_fatal("invalid type code");
    if (w[0] == 'T' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        char *end;
        long n = std::strtol(w + 1, &end, 10);
        if (*end != '\0' || n < 0 || n >= 22)
            db_fatal("invalid type code");
        return db_type_map[n];
    }
    static const char *const pseudo[] = {"a", "e", "v", "ci", "cd", "cs", "ei", "eci", "ts", "tc", "d", "nv", "sv", "rn"};
    for (int i = 0; i < 14; i++)
        if (std::strcmp(w, pseudo[i]) == 0)
            return -(i + 1);
    db_fatal("invalid type code");
}

db_node *db_symbol_ref()
{
    skip_white();
    if (peekc() == '[') {
        db_pos++;
        db_node *n = new_node(18);
        n->nums.push_back(db_count("expected symbol table index or '['"));
        n->nums.push_back(db_count("expected symbol table index or '['"));
        skip_white();
        if (getc_() != ']')
            db_fatal("expected symbol table index or '['");
        return n;
    }
    if (!std::isdigit(peekc()))
        db_fatal("expected symbol table index or '['");
    db_node *n = new_node(17);
    n->nums.push_back(db_number());
    return n;
}

/* A quoted literal copied with its quotes and escapes. */
std::string db_quoted_literal(int q)
{
    std::string s(1, static_cast<char>(q));
    for (;;) {
        int c = getc_();
        if (c < 0)
            db_fatal("unexpected EOF in quoted literal");
        s += static_cast<char>(c);
        if (c == '\\') {
            c = getc_();
            if (c < 0)
                db_fatal("unexpected EOF in quoted literal");
            s += static_cast<char>(c);
        } else if (c == q) {
            return s;
        }
    }
}

db_node *db_c_code();

int db_tended_kind()
{
    const char *w = db_word();
    if (w != nullptr) {
        if (std::strcmp(w, "desc") == 0)
            return 1;
        if (std::strcmp(w, "str") == 0)
            return 2;
        if (std::strcmp(w, "blkptr") == 0)
            return 3;
    }
    db_fatal("expected blkptr, desc, or str");
}

/* The escape after a "$" inside C code; null for "$e", the end. */
bool db_code_escape(db_node **tail, bool *end)
{
    auto add = [&](db_node *n) {
        *tail = n;
        return &n->next;
    };
    int c = peekc();
    *end = false;
    if (c == '{' || c == '}') {
        db_pos++;
        tail = add(new_node(c == '{' ? 12 : 13));
        return true;
    }
    std::string name;
    while (std::isalpha(peekc()))
        name += static_cast<char>(getc_());
    auto digits_after = [&](const char *msg, bool white) {
        if (white)
            skip_white();
        if (!std::isdigit(peekc()))
            db_fatal(msg);
        return db_number();
    };
    db_node *n = nullptr;
    if (name == "e") {
        *end = true;
        return true;
    } else if (name == "efail") {
        n = new_node(15);
    } else if (name == "r" || name == "rd" || name == "m" || name == "md") {
        n = new_node(name[0] == 'r' ? 1 : 2);
        n->nums.push_back(digits_after(name[0] == 'r' ? "invalid $ escape in C code" : "$m: expected symbol table index", false));
        n->strs.push_back(name.size() == 2 ? "d" : nullptr);
    } else if (name == "rr" || name == "mr") {
        n = new_node(name[0] == 'r' ? 1 : 2);
        n->nums.push_back(-1);
        n->strs.push_back(nullptr);
    } else if (name == "t") {
        n = new_node(3);
        n->nums.push_back(digits_after("$t: expected index", false));
    } else if (name == "sb") {
        n = new_node(4);
    } else if (name == "cb") {
        n = new_node(5);
    } else if (name == "ret" || name == "susp") {
        n = new_node(name == "ret" ? 6 : 7);
        n->nums.push_back(db_type_code());
        long k = db_opt_count();
        for (long i = 0; i < k; i++)
            n->kids.push_back(db_c_code());
    } else if (name == "fail") {
        n = new_node(8);
    } else if (name == "goto") {
        n = new_node(9);
        n->nums.push_back(digits_after("$goto: expected label number", true));
    } else if (name == "cgoto") {
        n = new_node(10);
        n->kids.push_back(db_c_code());
        n->nums.push_back(digits_after("$cgoto: expected label number", true));
    } else if (name == "lbl") {
        n = new_node(11);
        n->nums.push_back(digits_after("$lbl: expected label number", true));
    } else if (!name.empty() && name[0] == 'c') {
        db_fatal("expected $cb or $cgoto");
    } else if (!name.empty() && name[0] == 's') {
        db_fatal("expected $sb or $susp");
    } else if (!name.empty() && name[0] == 'r') {
        db_fatal("expected $ret");
    } else {
        db_fatal("invalid $ escape in C code");
    }
    add(n);
    return true;
}

/* "nil" or "$c" text and escapes "$e": a chain of code items. */
db_node *db_c_code()
{
    skip_white();
    if (db_text.compare(db_pos, 3, "nil") == 0 && (db_pos + 3 >= db_text.size() || is_white(db_text[db_pos + 3]))) {
        db_pos += 3;
        return nullptr;
    }
    if (db_text.compare(db_pos, 2, "$c") != 0)
        db_fatal("expected C code of the form $c ... $e or nil");
    db_pos += 2;
    skip_white();
    db_node *first = nullptr, **tail = &first;
    std::string text;
    for (;;) {
        int c = getc_();
        if (c < 0)
            db_fatal("unexpected EOF in C code");
        if (c == '$') {
            db_node *t = new_node(14);
            t->strs.push_back(str_intern(text.c_str()));
            *tail = t;
            tail = &t->next;
            text.clear();
            bool end;
            db_code_escape(tail, &end);
            if (end)
                return first;
            while (*tail != nullptr)
                tail = &(*tail)->next;
            skip_white();
        } else if (c == '"' || c == '\'') {
            text += db_quoted_literal(c);
        } else if (c == ' ' || c == '\t') {
            text += ' ';
            while (peekc() == ' ' || peekc() == '\t')
                db_pos++;
        } else {
            text += static_cast<char>(c);
        }
    }
}

db_node *db_body();

db_node *db_type_expr()
{
    std::string_view w = peek_word();
    static constexpr std::string_view forms[] = {"abstr", "vartyp", "store", ".", "=", "++", "**", "new", "typ", "nil"};
    bool known = false;
    for (std::string_view f : forms)
        known |= f == w;
    if (!known)
        return nullptr;   // the expression ends as none
    const char *word = db_word();
    db_node *n;
    if (std::strcmp(word, "nil") == 0)
        return nullptr;
    if (std::strcmp(word, "abstr") == 0) {
        n = new_node(21);
        n->kids = {db_type_expr(), db_type_expr()};
    } else if (std::strcmp(word, "vartyp") == 0) {
        n = new_node(22);
        n->kids = {db_symbol_ref()};
    } else if (std::strcmp(word, "store") == 0) {
        n = new_node(23);
        n->kids = {db_type_expr()};
    } else if (std::strcmp(word, ".") == 0) {
        n = new_node(24);
        n->kids = {db_type_expr()};
        const char *c = db_word();
        if (c != nullptr && std::strcmp(c, "f") == 0) {
            n->nums.push_back(-1);
        } else if (c != nullptr && c[0] == 'C' && std::isdigit(static_cast<unsigned char>(c[1]))) {
            long k = std::strtol(c + 1, nullptr, 10);
            if (k < 0 || k >= 9)
                db_fatal("expected component code");
            n->nums.push_back(db_component_map[k]);
        } else {
            db_fatal("expected component code");
        }
    } else if (std::strcmp(word, "new") == 0) {
        n = new_node(28);
        n->nums.push_back(db_type_code());
        long k = db_opt_count();
        for (long i = 0; i < k; i++)
            n->kids.push_back(db_type_expr());
    } else if (std::strcmp(word, "typ") == 0) {
        n = new_node(29);
        n->nums.push_back(db_type_code());
    } else {
        n = new_node(std::strcmp(word, "=") == 0 ? 25 : std::strcmp(word, "++") == 0 ? 26 : 27);
        n->kids = {db_type_expr(), db_type_expr()};
    }
    return n;
}

int db_return_flags(const char *msg, const char *name = nullptr)
{
    static const char letters[] = "frset";
    static const int bits[] = {2, 1, 4, 8, 16};
    int flags = 0;
    for (int i = 0; i < 5; i++) {
        int c = getc_();
        if (c == letters[i])
            flags |= bits[i];
        else if (!(c == '_' || (i == 4 && c == ' ')))
            db_fatal(msg, name);
    }
    return flags;
}

/* A body: nil, or one of the forms of the node table. */
db_node *db_body()
{
    const char *w = db_word();
    if (w == nullptr)
        db_fatal("syntax error");
    std::string_view s(w);
    db_node *n;
    auto B = [&]() { n->kids.push_back(db_body()); };
    auto S = [&]() { n->kids.push_back(db_symbol_ref()); };
    auto C = [&]() { n->kids.push_back(db_c_code()); };
    auto T = [&]() { n->nums.push_back(db_type_code()); };
    auto N = [&]() { n->nums.push_back(db_opt_count()); return n->nums.back(); };
    auto V = [&]() { long v = db_number(); n->nums.push_back(v < 0 ? 0 : v); };
    if (s == "nil")
        return nullptr;
    if (s == "if1" || s == "if2") {
        n = new_node(s == "if1" ? 1 : 2);
        B(), B();
        if (s == "if2")
            B();
    } else if (s == "tcase1" || s == "tcase2") {
        n = new_node(s == "tcase1" ? 3 : 4);
        S();
        long arms = N();
        for (long a = 0; a < arms; a++) {
            long k = N();
            for (long i = 0; i < k; i++)
                T();
            B();
        }
        if (s == "tcase2")
            B();
    } else if (s == "lcase") {
        n = new_node(5);
        long k = N();
        for (long i = 0; i < k; i++)
            V(), B();
        B();
    } else if (s == "runerr1" || s == "runerr2") {
        n = new_node(s == "runerr1" ? 6 : 7);
        V();
        if (s == "runerr2")
            S();
    } else if (s == "lst") {
        n = new_node(8);
        B(), B();
    } else if (s == "const") {
        n = new_node(9);
        T();
        skip_white();
        int q = peekc();
        if (q == '"' || q == '\'') {
            db_pos++;
            n->strs.push_back(str_intern(db_quoted_literal(q).c_str()));
        } else {
            const char *lit = db_word();
            if (lit == nullptr)
                db_fatal("expected call, const, cnv1, or cnv2");
            n->strs.push_back(lit);
        }
    } else if (s == "!") {
        n = new_node(10);
        B();
    } else if (s == "&&") {
        n = new_node(11);
        B(), B();
    } else if (s == "cnv1" || s == "cnv2") {
        n = new_node(s == "cnv1" ? 12 : 13);
        T(), S();
        if (s == "cnv2")
            C();
    } else if (s == "def1" || s == "def2") {
        n = new_node(s == "def1" ? 14 : 15);
        T(), S(), C();
        if (s == "def2")
            C();
    } else if (s == "is") {
        n = new_node(16);
        T(), S();
    } else if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) {
        n = new_node(17);
        n->nums.push_back(std::strtol(w, nullptr, 10));
    } else if (s == "block") {
        n = new_node(19);
        const char *x = db_word();
        n->nums.push_back(x != nullptr && std::strcmp(x, "t") == 0);
        long k = N();
        for (long i = 0; i < k; i++)
            n->nums.push_back(db_tended_kind());
        C();
    } else if (s == "call") {
        n = new_node(20);
        skip_white();
        n->nums.push_back(getc_());
        int r = getc_();
        n->nums.push_back(r == 'i' ? 1 : r == 'd' ? 2 : r == 'n' ? 8 : r == 's' ? 16 : 0);
        if (n->nums.back() == 0)
            db_fatal("invalid indicator for type of return value");
        getc_();
        n->nums.push_back(db_return_flags("invalid return indicator"));
        const char *tf = db_word();
        if (tf == nullptr || (std::strcmp(tf, "t") != 0 && std::strcmp(tf, "f") != 0))
            db_fatal("t or f expected");
        n->nums.push_back(tf[0] == 't');
        V(), V();
        long m = N();
        for (long i = 0; i < m; i++)
            C(), C();
    } else if (s == "abstr") {
        n = new_node(21);
        n->kids = {db_type_expr(), db_type_expr()};
    } else if (s == "acase") {
        n = new_node(30);
        S(), S(), B(), B(), B();
    } else {
        // A word that begins like a form but is none names what was meant.
        static const struct {
            char first;
            const char *msg;
        } near[] = {
            {'a', "expected abstr or acase"},     {'c', "expected call, const, cnv1, or cnv2"},
            {'d', "expected def1 or def2"},       {'i', "expected if1, if2, or is"},
            {'l', "expected lcase or lst"},       {'r', "expected runerr1 or runerr2"},
            {'t', "expected tcase1 or tcase2"},   {'&', "expected &&"},
            {'n', "expected nil"},
        };
        for (const auto &m : near)
            if (s[0] == m.first)
                db_fatal(m.msg);
        db_fatal("syntax error");
    }
    return n;
}

/* The record's head; null at the end of the section. */
op_impl *db_record_head(char kind)
{
    const char *name = db_word();
    if (name == nullptr)
        return nullptr;
    auto *op = new op_impl{};
    op->kind = kind;
    op->name = name;
    skip_white();
    for (int i = 0; i < 2; i++) {
        int c = getc_();
        if (!std::isalnum(c))
            db_fatal("invalid prefix for", name);
        op->prefix[i] = static_cast<char>(c);
    }
    skip_white();
    if (!std::isdigit(peekc()))
        db_fatal("number of parameters missing for", name);
    long n = 0;
    while (std::isdigit(peekc())) {
        n = n * 10 + (getc_() - '0');
        if (n > 1000)
            db_fatal("invalid parameter flag list for", name);
    }
    op->nparams = static_cast<int>(n);
    if (getc_() != '(')
        db_fatal("parameter flags missing for", name);
    if (n == 0) {
        if (getc_() != ')')
            db_fatal("invalid parameter flag list for", name);
    } else {
        for (long i = 0;; i++) {
            int flags = 0;
            int c;
            bool any = false;
            while ((c = getc_()) == 'u' || c == 'v' || c == 'd') {
                flags |= c == 'u' ? 0x10 : c == 'd' ? 0x20 : 0x40;
                any = true;
            }
            if (c != ',' && c != ')')
                db_fatal("invalid parameter flag for", name);
            if (!any)
                db_fatal("parameter flag missing for", name);
            op->param_flags.push_back(flags);
            if (c == ')') {
                if (i + 1 < n)
                    db_fatal("parameter flag missing for", name);
                break;
            }
            if (i + 1 >= n)
                db_fatal("invalid parameter flag list for", name);
        }
    }
    skip_white();
    if (getc_() != '{')
        db_fatal("result sequence missing for", name);
    if (peekc() == '}') {
        db_pos++;
        op->min_result = op->max_result = -1;
    } else {
        if (!std::isdigit(peekc()))
            db_fatal("invalid result sequence for", name);
        op->min_result = static_cast<int>(db_number());
        if (getc_() != ',')
            db_fatal("invalid result sequence for", name);
        if (peekc() == '*') {
            db_pos++;
            op->max_result = -2;
        } else if (std::isdigit(peekc())) {
            op->max_result = static_cast<int>(db_number());
        } else {
            db_fatal("invalid result sequence for", name);
        }
        if (peekc() == '+') {
            db_pos++;
            op->resumable = 1;
        }
        if (getc_() != '}')
            db_fatal("invalid result sequence for", name);
    }
    skip_white();
    op->return_flags = db_return_flags("invalid return indicator", name);
    skip_white();
    int u = getc_();
    if (u != 't' && u != 'f')
        db_fatal("invalid 'result' use indicator for", name);
    op->result_used = u == 't';
    return op;
}

void db_record_body(op_impl *op)
{
    skip_white();
    if (getc_() != '"')
        db_fatal("operation description expected");
    std::string d;
    for (;;) {
        int c = getc_();
        if (c < 0 || c == '\n')
            db_fatal("expected '\"'");
        if (c == '"')
            break;
        d += static_cast<char>(c);
        if (c == '\\') {
            c = getc_();
            if (c < 0 || c == '\n')
                db_fatal("expected '\"'");
            d += static_cast<char>(c);
        }
    }
    op->description = str_intern(d.c_str());
    long nt = db_opt_count();
    for (long i = 0; i < nt; i++) {
        tended_decl t{};
        t.kind = db_tended_kind();
        if (t.kind == 3) {
            const char *b = db_word();
            if (b == nullptr)
                db_fatal("block name expected");
            t.block_name = std::strcmp(b, "*") == 0 ? nullptr : b;
        }
        t.init = db_c_code();
        op->tended.push_back(t);
    }
    long nv = db_opt_count();
    for (long i = 0; i < nv; i++) {
        var_decl v{};
        v.name = db_word();
        if (v.name == nullptr)
            db_fatal("variable name expected");
        v.init = db_c_code();
        op->vars.push_back(v);
    }
    op->body = db_body();
    skip_white();
    if (getc_() != '$')
        db_fatal("expected $end");
}

/* Skips the rest of a record that is not used, up to its "$end". */
void db_skip_record(op_impl *op)
{
    delete op;
    for (;;) {
        size_t p = db_text.find("$end", db_pos);
        if (p == std::string::npos) {
            db_pos = db_text.size();
            db_fatal("unexpected EOF");
        }
        db_pos = p + 4;
        if (db_pos >= db_text.size() || is_white(static_cast<unsigned char>(db_text[db_pos])))
            return;
    }
}

void put_in(op_impl *op, op_impl **table, const char *key)
{
    unsigned h = name_hash(key);
    op->next = table[h];
    table[h] = op;
}

int db_section(char kind, op_impl **table)
{
    int n = 0;
    while (op_impl *op = db_record_head(kind)) {
        if (db_lookup(op->name, table) != nullptr) {
            db_skip_record(op);
            continue;
        }
        db_record_body(op);
        db_expect("$", "end");
        put_in(op, table, op->name);
        n++;
    }
    db_expect("$", "endsect");
    return n;
}

int special_operator(op_impl *op)
{
    int slot = -1;
    if (std::strcmp(op->op, "...") == 0)
        slot = op->nparams == 2 ? 0 : 1;
    else if (std::strcmp(op->op, "[:]") == 0)
        slot = 2;
    else if (std::strcmp(op->op, "[]") == 0)
        slot = 3;
    else if (std::strcmp(op->op, "[...]") == 0)
        slot = 4;
    if (slot < 0 || special_ops[slot] != nullptr)
        return 0;
    special_ops[slot] = op;
    return 1;
}

void db_operators_section()
{
    int cursor = 0;
    const int rows = optab_rows();
    for (;;) {
        const char *sym = db_word();
        if (sym == nullptr)
            break;
        op_impl *op = db_record_head('O');
        if (op == nullptr)
            db_fatal("no implementation information for operator", sym);
        op->op = sym;
        std::string_view s(sym);
        while (cursor < rows && (optab_arity(cursor) == 0 || std::string_view(optab[cursor].t_word) < s))
            cursor++;
        op_impl **slot = nullptr;
        if (cursor < rows && std::string_view(optab[cursor].t_word) == s) {
            int a = optab_arity(cursor);
            if (op->nparams == 1 && (a & ArUnary))
                slot = &optab_unary[cursor];
            else if (op->nparams == 2 && (a & ArBinary))
                slot = &optab_binary[cursor];
        }
        bool taken;
        if (slot != nullptr) {
            taken = *slot == nullptr;
            if (taken)
                *slot = op;
        } else {
            taken = special_operator(op) != 0;
            if (!taken && !(s == "..." || s == "[:]" || s == "[]" || s == "[...]"))
                db_error2(false, "unexpected operator (or arity),", sym);
        }
        if (!taken) {
            db_skip_record(op);
            continue;
        }
        db_record_body(op);
        db_expect("$", "end");
        put_in(op, db_operators, op->op);
    }
    db_expect("$", "endsect");
}

void db_types_sections()
{
    db_expect("", "types");
    for (int i = 0; i < 22; i++)
        db_type_map[i] = -1;
    while (peek_word().size() > 0 && peek_word()[0] == 'T') {
        db_pos++;
        if (!std::isdigit(peekc()))
            db_fatal("expected type code");
        long n = db_number();
        if (n >= 22)
            db_fatal("data base inconsistant with program, rebuild data base");
        skip_white();
        if (getc_() != ':')
            db_fatal("expected ':'");
        const char *name = db_word();
        int row = -1;
        for (int i = 0; name != nullptr && i < 22; i++)
            if (std::strcmp(name, builtin_type_names[i]) == 0)
                row = i;
        if (row < 0)
            db_fatal("unknown type:", name != nullptr ? name : "$");
        db_type_map[n] = row;
    }
    db_expect("", "$endsect");
    db_expect("", "components");
    while (peek_word().size() > 0 && peek_word()[0] == 'C') {
        db_pos++;
        if (!std::isdigit(peekc()))
            db_fatal("expected type component code");
        long n = db_number();
        if (n >= 9)
            db_fatal("data base inconsistant with program, rebuild data base");
        skip_white();
        if (getc_() != ':')
            db_fatal("expected ':'");
        const char *name = db_word();
        int row = -1;
        for (int i = 0; name != nullptr && i < 9; i++)
            if (std::strcmp(name, type_component_names[i]) == 0)
                row = i;
        if (row < 0)
            db_fatal("unknown type component:", name != nullptr ? name : "$");
        db_component_map[n] = row;
    }
    db_expect("", "$endsect");
}

void clear_results_for_conversion(op_impl **table)
{
    for (int i = 0; i < DbHashSize; i++)
        for (op_impl *p = table[i]; p != nullptr; p = p->next)
            if (p->return_flags & 8)
                p->min_result = 0;
}

}  // namespace

int load_database(const char *name)
{
    char path[MaxPath];
    struct fileparts *fp = fparse(name);
    if (*fp->ext == '\0')
        makename(path, nullptr, name, ".db");
    else if (smatch(fp->ext, ".db"))
        makename(path, nullptr, name, nullptr);
    else {
        std::fprintf(stderr, "%s: bad data base name: %s\n", prog_name, name);
        std::exit(1);
    }
    db_name = str_intern(path);
    db_text.clear();
    db_pos = 0;
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        db_fatal("cannot open data base");
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        db_text.append(buf, n);
    if (std::fclose(f) != 0)
        db_error2(false, "cannot close", db_name);
    // A NUL would end the words early and desynchronise the reader: the
    // format is text, so it is refused outright.
    if (db_text.find('\0') != std::string::npos)
        db_fatal("syntax error");

    const char *version = db_word();
    if (version == nullptr || std::strcmp(version, "12.1.00") != 0) {
        std::string m = std::string("found version ") + (version ? version : "$") + ", " + prog_name +
                        " requires version 12.1.00";
        db_fatal(m.c_str());
    }
    const char *opts = db_word();
    if (opts == nullptr)
        db_fatal("unexpected EOF");
    if (flag_large_integers && opts[0] == 'N') {
        twarn("Warning, run-time system does not support large integers", nullptr);
        flag_large_integers = 0;
    }
    db_types_sections();
    db_expect("", "functions");
    db_section('F', db_functions);
    db_expect("", "operators");
    db_operators_section();
    db_expect("", "keywords");
    db_section('K', db_keywords);
    if (flag_error_conversion) {
        clear_results_for_conversion(db_functions);
        clear_results_for_conversion(db_operators);
        clear_results_for_conversion(db_keywords);
    }
    return 0;
}

}  // namespace qc
