/*
 * The reader of the run-time data bases: the file layout, the sections and
 * the record heads and bodies.  A base is read once, front to back; every
 * error in it is fatal (the compiler cannot guess what the run time
 * provides), except an operator the lexer's table has no place for and a
 * failed close, which are warnings.
 */
#include "compiler/dbread.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/filenames.h"
#include "compiler/options.h"
#include "translator/lexer.h"

namespace qc {
namespace dbr {

// Loads a text data base into the compiler's tables of functions, operators and keywords.
// load_database copies the whole file into db_text, and the small readers then move db_pos forward
// over it, so the calls must follow the order of the file: version, options, types, components,
// functions, operators, keywords. A record passes through db_record_head and then either
// db_record_body and put_in or, when it is not wanted, db_skip_record. Text, position and name are
// globals, so one base is read at a time; the words kept from it are interned and outlive the
// text.
std::string db_text;
// Must stay at or below db_text.size(): db_expect passes it to std::string::compare, which throws
// for a start beyond the end.
size_t db_pos;
const char *db_name;

// Recounts the newlines before db_pos on each call. That costs nothing in a normal run, since only
// the diagnostics ask for it. Just after a word is read the position is still before its newline,
// so the line given is the word's own.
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

void db_fatal(const char *msg, const char *arg)
{
    db_error2(true, msg, arg);
    // Not reached, as db_error2 has already exited, but it keeps the [[noreturn]] promise in a
    // form the compiler can see.
    std::exit(1);
}

// The cast to unsigned char keeps bytes from 0x80 up positive, so that none of them is taken for
// the -1 that marks the end, and makes the result a valid argument for std::isdigit and
// std::isalnum.
int db_peek() { return db_pos < db_text.size() ? static_cast<unsigned char>(db_text[db_pos]) : -1; }
int db_getc() { return db_pos < db_text.size() ? static_cast<unsigned char>(db_text[db_pos++]) : -1; }
bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void skip_white()
{
    // The end of the text reads as -1, which is not white, so the loop stops there without a test
    // of its own.
    while (is_white(db_peek()))
        db_pos++;
}

/* The next word, interned; null (the "$" consumed) for one beginning with
   "$". */
const char *db_word()
{
    skip_white();
    if (db_peek() < 0)
        db_fatal("unexpected EOF");
    if (db_peek() == '$') {
        // Only the "$" is consumed. The rest of the mark, such as "endsect", is left for the
        // caller to check with db_expect("$", "endsect").
        db_pos++;
        return nullptr;
    }
    size_t start = db_pos;
    while (db_peek() >= 0 && !is_white(db_peek()))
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
    // The view points into db_text and is good only until that string changes. Leading white space
    // has been consumed, so db_pos stands on the first byte of the word.
    return std::string_view(db_text).substr(db_pos, e - db_pos);
}

// Matches a whole word: "end" does not match the start of "endsect", because white space or the
// end of the text must follow. The prefix is not matched; it only completes the message with the
// "$" that the caller has consumed already.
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
    if (!std::isdigit(db_peek()))
        return -1;
    long v = 0;
    while (std::isdigit(db_peek())) {
        // Digits are added only while v is below 100000000, so the result has at most nine digits
        // and cannot overflow. Further digits are consumed and dropped: 1234567890 reads as
        // 123456789.
        if (v < 100000000)
            v = v * 10 + (db_getc() - '0');
        else
            db_getc();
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
        int c = db_getc();
        if (!std::isalnum(c))
            db_fatal("invalid prefix for", name);
        op->prefix[i] = static_cast<char>(c);
    }
    skip_white();
    if (!std::isdigit(db_peek()))
        db_fatal("number of parameters missing for", name);
    long n = 0;
    while (std::isdigit(db_peek())) {
        n = n * 10 + (db_getc() - '0');
        // Tested after each digit, so n never grows far enough to overflow, however many digits
        // follow.
        if (n > 1000)
            db_fatal("invalid parameter flag list for", name);
    }
    op->nparams = static_cast<int>(n);
    if (db_getc() != '(')
        db_fatal("parameter flags missing for", name);
    if (n == 0) {
        if (db_getc() != ')')
            db_fatal("invalid parameter flag list for", name);
    } else {
        // Each turn reads one parameter's flags up to a comma or the closing parenthesis. A
        // parameter needs at least one letter, and letters combine by or. The two tests on i + 1
        // make the list exactly n long: a ")" too early and a "," after the last one are both
        // fatal.
        for (long i = 0;; i++) {
            int flags = 0;
            int c;
            bool any = false;
            while ((c = db_getc()) == 'u' || c == 'v' || c == 'd') {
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
    if (db_getc() != '{')
        db_fatal("result sequence missing for", name);
    if (db_peek() == '}') {
        db_pos++;
        // The empty sequence "{}" sets both bounds to -1, which keeps it distinct from "{0,0}".
        op->min_result = op->max_result = -1;
    } else {
        if (!std::isdigit(db_peek()))
            db_fatal("invalid result sequence for", name);
        op->min_result = static_cast<int>(db_number());
        if (db_getc() != ',')
            db_fatal("invalid result sequence for", name);
        if (db_peek() == '*') {
            db_pos++;
            // -2 stands for "*", an upper bound without a number, so code that compares max_result
            // must treat the negative values apart.
            op->max_result = -2;
        } else if (std::isdigit(db_peek())) {
            op->max_result = static_cast<int>(db_number());
        } else {
            db_fatal("invalid result sequence for", name);
        }
        if (db_peek() == '+') {
            db_pos++;
            op->resumable = 1;
        }
        if (db_getc() != '}')
            db_fatal("invalid result sequence for", name);
    }
    skip_white();
    op->return_flags = db_return_flags("invalid return indicator", name);
    skip_white();
    int u = db_getc();
    if (u != 't' && u != 'f')
        db_fatal("invalid 'result' use indicator for", name);
    op->result_used = u == 't';
    return op;
}

void db_record_body(op_impl *op)
{
    skip_white();
    if (db_getc() != '"')
        db_fatal("operation description expected");
    std::string d;
    for (;;) {
        int c = db_getc();
        if (c < 0 || c == '\n')
            db_fatal("expected '\"'");
        if (c == '"')
            break;
        // The backslash is stored along with the character after it, so the description keeps its
        // escapes as written. Reading the pair together keeps an escaped quote from ending the
        // string.
        d += static_cast<char>(c);
        if (c == '\\') {
            c = db_getc();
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
        // Kind 3 is the one kind that carries a block name. A "*" in its place is stored as null,
        // so null there does not mean that the name was missing, which is fatal.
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
    // Consumes just the "$" of the closing "$end"; the caller then matches the "end" with
    // db_expect.
    skip_white();
    if (db_getc() != '$')
        db_fatal("expected $end");
}

/* Skips the rest of a record that is not used, up to its "$end". */
void db_skip_record(op_impl *op)
{
    // The caller's pointer is dead from here on, so the record must not yet be in a table or an
    // operator slot.
    delete op;
    for (;;) {
        size_t p = db_text.find("$end", db_pos);
        if (p == std::string::npos) {
            db_pos = db_text.size();
            db_fatal("unexpected EOF");
        }
        db_pos = p + 4;
        // "$end" counts only as a whole word. At a "$endsect" the test fails and the search goes
        // on behind it.
        if (db_pos >= db_text.size() || is_white(static_cast<unsigned char>(db_text[db_pos])))
            return;
    }
}

// Adds the record at the head of its hash chain without looking for a duplicate, which is up to
// the caller. Functions and keywords are keyed by name, operators by their symbol.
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
        // The first record of a name wins. A base loaded earlier therefore overrides one loaded
        // later, and the later record is skipped unread.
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

// Files the operators whose syntax gives them fixed slots; "..." has two, slot 0 with two
// parameters and slot 1 otherwise. Returns 0 both for a symbol not listed here and for a slot
// already filled, so the caller has to tell the two apart.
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
        // The cursor only moves forward, so both optab and the base must list their symbols in
        // ascending byte order; a symbol out of order would miss its row. It stops on an equal row
        // and stays there, which lets the unary and the binary record of one symbol both find it.
        // Rows of arity 0 are passed over.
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
            // A special symbol that was not taken has its slot filled already and is dropped
            // silently. Only a symbol or arity with no slot at all earns the warning.
            if (!taken && !(s == "..." || s == "[:]" || s == "[]" || s == "[...]"))
                db_error2(false, "unexpected operator (or arity),", sym);
        }
        if (!taken) {
            db_skip_record(op);
            continue;
        }
        db_record_body(op);
        db_expect("$", "end");
        // Operators are also chained in db_operators, whichever slot they took, so that a pass
        // over that table reaches the special ones too.
        put_in(op, db_operators, op->op);
    }
    db_expect("$", "endsect");
}

/*
 * The entries of the types or the components section, "T3:string" or
 * "C3:lst_elem": each maps the code that data base gave a name to the row this
 * compiler keeps for that name, so a data base built with another
 * numbering still reads.  The two sections differ only in their letter,
 * their table of names and their messages.
 */
static void db_code_entries(char letter, const char *const *names, int count, int *map, const char *no_code,
                            const char *unknown)
{
    while (peek_word().size() > 0 && peek_word()[0] == letter) {
        // peek_word has left db_pos on the letter, so one step brings it to the number. The
        // closing "$endsect" begins with "$" and so ends the loop.
        db_pos++;
        if (!std::isdigit(db_peek()))
            db_fatal(no_code);
        long n = db_number();
        // Keeps the store into map within its count entries; n cannot be negative, as a digit was
        // seen first.
        if (n >= count)
            db_fatal("data base inconsistant with program, rebuild data base");
        skip_white();
        if (db_getc() != ':')
            db_fatal("expected ':'");
        const char *name = db_word();
        int row = -1;
        for (int i = 0; name != nullptr && i < count; i++)
            if (std::strcmp(name, names[i]) == 0)
                row = i;
        if (row < 0)
            db_fatal(unknown, name != nullptr ? name : "$");
        // If "T3:string" is read and names[5] is "string", map[3] becomes 5.
        map[n] = row;
    }
}

void db_types_sections()
{
    db_expect("", "types");
    // Clears what an earlier base left, so that a code this base does not define maps to -1 and
    // not to a row of the other numbering.
    for (int i = 0; i < 22; i++)
        db_type_map[i] = -1;
    db_code_entries('T', builtin_type_names, 22, db_type_map, "expected type code", "unknown type:");
    db_expect("", "$endsect");
    db_expect("", "components");
    db_code_entries('C', type_component_names, 9, db_component_map, "expected type component code",
                    "unknown type component:");
    db_expect("", "$endsect");
}

// Lowers the least number of results to 0 for each record with bit 8 in its return flags.
// load_database calls it after every base when error conversion is on; running it again over
// earlier records changes nothing.
void clear_results_for_conversion(op_impl **table)
{
    for (int i = 0; i < DbHashSize; i++)
        for (op_impl *p = table[i]; p != nullptr; p = p->next)
            if (p->return_flags & 8)
                p->min_result = 0;
}

}  // namespace dbr

using namespace dbr;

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
    // Clearing the flag here reaches the later stages, so the bases must be loaded before anything
    // acts on it.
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
    // Errors exit on the spot, so a return means that the base was read through to the end of its
    // keywords.
    return 0;
}

}  // namespace qc
