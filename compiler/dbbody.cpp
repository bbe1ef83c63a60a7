/*
 * The readers of an operation's body, its type expressions, type codes and
 * C code lists, by the node tables of the data base format.
 */
#include "compiler/dbread.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "translator/lexer.h"

namespace qc {
namespace dbr {

db_node *new_node(int kind)
{
    // The braces zero every field, so next, which ends a code list, starts as null and the vectors
    // start empty. None of the readers in this file frees a node.
    auto *n = new db_node{};
    n->kind = kind;
    return n;
}

// Reads one type code. A numbered code such as T5 becomes db_type_map[5], so the map has to be
// filled before any body is read. A symbolic code becomes a negative number by its place in the
// list: "a" gives -1 and "rn" gives -14.
long db_type_code()
{
    const char *w = db_word();
    if (w == nullptr)
        db_fatal("invalid type code");
    // The digit test after the T lets words like "ts" fall through to the symbolic codes, and the
    // end check turns down trailing characters such as T5x.
    if (w[0] == 'T' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        char *end;
        long n = std::strtol(w + 1, &end, 10);
        if (*end != '\0' || n < 0 || n >= 22)
            db_fatal("invalid type code");
        return db_type_map[n];
    }
    // The order of this list is part of the result, since "cd" at index 4 is stored as -5.
    // Inserting a name in the middle would renumber all that follow it.
    static const char *const pseudo[] = {"a", "e", "v", "ci", "cd", "cs", "ei", "eci", "ts", "tc", "d", "nv", "sv", "rn"};
    for (int i = 0; i < 14; i++)
        if (std::strcmp(w, pseudo[i]) == 0)
            return -(i + 1);
    // db_fatal must not return: this function has no value to give after it, and the readers use
    // their words and numbers unchecked once such a test has passed.
    db_fatal("invalid type code");
}

// Reads a symbol reference in one of two shapes. A bare index makes a kind 17 node with one
// number; a bracketed pair makes a kind 18 node with both numbers in the order read.
db_node *db_symbol_ref()
{
    skip_white();
    if (db_peek() == '[') {
        db_pos++;
        db_node *n = new_node(18);
        n->nums.push_back(db_count("expected symbol table index or '['"));
        n->nums.push_back(db_count("expected symbol table index or '['"));
        skip_white();
        if (db_getc() != ']')
            db_fatal("expected symbol table index or '['");
        return n;
    }
    if (!std::isdigit(db_peek()))
        db_fatal("expected symbol table index or '['");
    db_node *n = new_node(17);
    n->nums.push_back(db_number());
    return n;
}

/* A quoted literal copied with its quotes and escapes. */
std::string db_quoted_literal(int q)
{
    // The caller has already consumed the opening quote, so it is put back here. The result can
    // then go into C text unchanged.
    std::string s(1, static_cast<char>(q));
    for (;;) {
        int c = db_getc();
        if (c < 0)
            db_fatal("unexpected EOF in quoted literal");
        s += static_cast<char>(c);
        // The character after a backslash is taken without looking at it, so an escaped quote does
        // not end the literal and a doubled backslash does not hide the closing quote.
        if (c == '\\') {
            c = db_getc();
            if (c < 0)
                db_fatal("unexpected EOF in quoted literal");
            s += static_cast<char>(c);
        } else if (c == q) {
            return s;
        }
    }
}

// Declared early because code lists nest: an escape such as $ret or $cgoto holds complete lists of
// its own, each closed by its own $e.
db_node *db_c_code();

// The result uses the numbering of tended_decl::kind. The "block" form appends one such number to
// nums for each of its declarations.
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
    // Stores the node at the end of the caller's list. The tail pointer was passed by value, so
    // the caller has to walk forward to find the new end itself.
    auto add = [&](db_node *n) {
        *tail = n;
        return &n->next;
    };
    int c = db_peek();
    *end = false;
    // Braces are tested before the name is read, because they are no letters and would leave the
    // name empty. Kinds here number code items, so 12 and 13 are unrelated to the 12 and 13 of
    // bodies.
    if (c == '{' || c == '}') {
        db_pos++;
        tail = add(new_node(c == '{' ? 12 : 13));
        return true;
    }
    // The name is the longest run of letters, so an index has to follow it directly: $r2 reads as
    // "r" and then 2, while $rd2 reads as "rd" and then 2.
    std::string name;
    while (std::isalpha(db_peek()))
        name += static_cast<char>(db_getc());
    // The flag tells whether blanks may stand before the number. Label numbers allow them; the
    // indexes of $r, $m and $t do not.
    auto digits_after = [&](const char *msg, bool white) {
        if (white)
            skip_white();
        if (!std::isdigit(db_peek()))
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
        // Kind 1 is for the r forms and kind 2 for the m forms. $rd3 gives nums {3} and strs
        // {"d"}, while $r3 gives nums {3} and a null string.
        n = new_node(name[0] == 'r' ? 1 : 2);
        n->nums.push_back(digits_after(name[0] == 'r' ? "invalid $ escape in C code" : "$m: expected symbol table index", false));
        n->strs.push_back(name.size() == 2 ? "d" : nullptr);
    } else if (name == "rr" || name == "mr") {
        n = new_node(name[0] == 'r' ? 1 : 2);
        // $rr and $mr carry no index, so -1 fills the place where the other r and m forms keep
        // theirs.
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
        // The type code is followed by a count and that many code lists, which become the kids in
        // reading order.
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
        // The nested code list comes before the label number in the input, so these two reads
        // cannot be swapped.
        n->kids.push_back(db_c_code());
        n->nums.push_back(digits_after("$cgoto: expected label number", true));
    } else if (name == "lbl") {
        n = new_node(11);
        // The tests from here down only choose a message. They go by the first letter and so must
        // stay after every exact name.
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
    // "nil" counts only when white space or the end of the text follows. It is the sole way to get
    // a null list, since a $c list holds at least one text item.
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
        int c = db_getc();
        if (c < 0)
            db_fatal("unexpected EOF in C code");
        if (c == '$') {
            // The text gathered so far becomes a kind 14 item before each escape, even when it is
            // empty. "$c x = $r0; $e" therefore gives text, kind 1, text. Interning comes before
            // the clear because the node keeps only a pointer.
            db_node *t = new_node(14);
            t->strs.push_back(str_intern(text.c_str()));
            *tail = t;
            tail = &t->next;
            text.clear();
            bool end;
            db_code_escape(tail, &end);
            if (end)
                return first;
            // Moves tail past whatever the escape appended. Without this the next text item would
            // overwrite the link to that node.
            while (*tail != nullptr)
                tail = &(*tail)->next;
            skip_white();
        } else if (c == '"' || c == '\'') {
            // Literals are copied whole, so a dollar sign inside one starts no escape and its
            // blanks are not squeezed.
            text += db_quoted_literal(c);
        } else if (c == ' ' || c == '\t') {
            // A run of spaces and tabs outside literals shrinks to one space. Newlines take the
            // branch below and are kept.
            text += ' ';
            while (db_peek() == ' ' || db_peek() == '\t')
                db_pos++;
        } else {
            text += static_cast<char>(c);
        }
    }
}

db_node *db_body();

db_node *db_type_expr()
{
    // The word is only peeked at until it is known to be a form, so that one belonging to whatever
    // follows is still there for the caller.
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
        // Elements of a braced list are evaluated left to right, so the first kid is the first
        // operand in the input. Ordinary function arguments would not promise that order.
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
            // "f" is stored as -1, apart from the numbered components: C3 is stored as
            // db_component_map[3], and the index must be below 9.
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
        // Only "=", "++" and "**" can reach this branch, so the last kind, 27, needs no test.
        n = new_node(std::strcmp(word, "=") == 0 ? 25 : std::strcmp(word, "++") == 0 ? 26 : 27);
        n->kids = {db_type_expr(), db_type_expr()};
    }
    return n;
}

// Reads exactly five characters, one place per letter in the order f, r, s, e, t. An underscore
// marks an absent flag and the last place may also be a space. "_rs__" gives 1 + 4 = 5.
int db_return_flags(const char *msg, const char *name)
{
    static const char letters[] = "frset";
    static const int bits[] = {2, 1, 4, 8, 16};
    int flags = 0;
    for (int i = 0; i < 5; i++) {
        int c = db_getc();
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
    // These helpers append to the current node, so n must be set before one is called. Their call
    // order is the order of the input and fixes each operand's index. A nil body or code list is
    // pushed as null, which keeps later kids in place.
    auto B = [&]() { n->kids.push_back(db_body()); };
    auto S = [&]() { n->kids.push_back(db_symbol_ref()); };
    auto C = [&]() { n->kids.push_back(db_c_code()); };
    auto T = [&]() { n->nums.push_back(db_type_code()); };
    // The count is stored in nums as well as returned, so that a later reader of the node can tell
    // where variable parts end.
    auto N = [&]() { n->nums.push_back(db_opt_count()); return n->nums.back(); };
    // A negative result from db_number is stored as 0.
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
        // nums holds the arm count, then for each arm its number of types and the types: arms of
        // one and two types give {2, 1, a, 2, b, c}. kids holds the symbol, one body per arm and,
        // for tcase2, one more body.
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
        // nums is the count followed by the case values, so the body of the value at nums[i + 1]
        // is kids[i]. The body after the last case is always present.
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
        // A quoted value may contain blanks, so it is read by the literal reader and keeps its
        // quotes; anything else is a single word.
        int q = db_peek();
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
        // The word has already been consumed, so the index is converted from it here. The node has
        // the same shape as a bare index from db_symbol_ref.
        n->nums.push_back(std::strtol(w, nullptr, 10));
    } else if (s == "block") {
        n = new_node(19);
        const char *x = db_word();
        // nums[0] is 1 for "t" and 0 for any other word, nums[1] is the declaration count, and the
        // kinds follow from nums[2].
        n->nums.push_back(x != nullptr && std::strcmp(x, "t") == 0);
        long k = N();
        for (long i = 0; i < k; i++)
            n->nums.push_back(db_tended_kind());
        C();
    } else if (s == "call") {
        n = new_node(20);
        skip_white();
        // This part is read by character, not by word, so the position matters: one character kept
        // as its code, one for the return type, one skipped, then the five flag places.
        n->nums.push_back(db_getc());
        int r = db_getc();
        n->nums.push_back(r == 'i' ? 1 : r == 'd' ? 2 : r == 'n' ? 8 : r == 's' ? 16 : 0);
        if (n->nums.back() == 0)
            db_fatal("invalid indicator for type of return value");
        db_getc();
        n->nums.push_back(db_return_flags("invalid return indicator"));
        const char *tf = db_word();
        if (tf == nullptr || (std::strcmp(tf, "t") != 0 && std::strcmp(tf, "f") != 0))
            db_fatal("t or f expected");
        n->nums.push_back(tf[0] == 't');
        // With these two numbers and the count after them, nums has seven entries. Each counted
        // argument adds two code lists, so argument i owns kids[2i] and kids[2i + 1].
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
        // Reached only when no form matched, so "cnv3" reports the forms that begin with c. A
        // first letter not in the table falls through to the general message.
        for (const auto &m : near)
            if (s[0] == m.first)
                db_fatal(m.msg);
        db_fatal("syntax error");
    }
    return n;
}

}  // namespace dbr
}  // namespace qc
