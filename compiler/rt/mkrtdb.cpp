/*
 * Writes the run-time data base rt.db and the adapters of compiled
 * programs (one C entry per operation) from the three lists of the
 * virtual machine (builtins, operators, keywords) and the description
 * table beside this file.  Both outputs come from the same rows, so the
 * compiler can never be told of an operation the library lacks, nor the
 * library hold one the compiler does not know.
 *
 *   mkrtdb builtins.def operators.def keywords.def rtdesc.def rt.db entries.cpp
 *
 * The lists are read as text rather than compiled in, so that a list with
 * a row nobody described fails here, naming the row, instead of producing
 * a data base with a hole in it.  Types, components and the operator
 * order are the compiler's own tables.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/database.h"
#include "compiler/dbread.h"
#include "translator/lexer.h"

namespace {

const char *prog = "mkrtdb";

[[noreturn]] void fail(const std::string &msg)
{
    std::fprintf(stderr, "%s: %s\n", prog, msg.c_str());
    std::exit(1);
}

/* The arguments of every line "MACRO(...)" of a list, comment lines and
   the list's own default definition left out. */
std::vector<std::vector<std::string>> read_rows(const char *path, const char *macro)
{
    std::ifstream in(path);
    if (!in)
        fail(std::string("cannot open ") + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::string head = std::string(macro) + "(";
    while (std::getline(in, line)) {
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line.compare(b, head.size(), head) != 0)
            continue;
        std::vector<std::string> args;
        std::string cur;
        bool quoted = false;
        size_t i = b + head.size();
        for (; i < line.size(); i++) {
            char c = line[i];
            if (quoted) {
                cur += c;
                if (c == '\\' && i + 1 < line.size())
                    cur += line[++i];
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
                cur += c;
            } else if (c == ',' || c == ')') {
                size_t s = cur.find_first_not_of(" \t"), e = cur.find_last_not_of(" \t");
                args.push_back(s == std::string::npos ? "" : cur.substr(s, e - s + 1));
                cur.clear();
                if (c == ')')
                    break;
            } else {
                cur += c;
            }
        }
        if (i >= line.size())
            fail(std::string(path) + ": unterminated row: " + line);
        rows.push_back(args);
    }
    return rows;
}

/* The text of a C string literal. */
std::string unquote(const std::string &s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        fail("string expected: " + s);
    std::string r;
    for (size_t i = 1; i + 1 < s.size(); i++) {
        if (s[i] == '\\' && i + 2 < s.size()) {
            i++;
            r += s[i] == 'n' ? '\n' : s[i];
        } else {
            r += s[i];
        }
    }
    return r;
}

long number(const std::string &s, const std::string &row)
{
    char *end;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0')
        fail("not a number in row " + row + ": " + s);
    return v;
}

/* One operation as both outputs need it. */
struct op {
    char kind;                 /* F, O, K */
    std::string name;          /* name, or the operator's stem */
    std::string symbol;        /* operators */
    int nparams;               /* counted parameters, the variable one included */
    bool variable;
    bool underef;
    std::string call;          /* the adapter's body */
    std::string opcode;        /* the instruction tracebacks show it as */
    /* from the description */
    bool described = false;
    std::string flags, results, returns, use, text;
    std::string clause;        /* the abstract clause, from the CLAUSE rows */
    bool inline_body = false;  /* the clause is a body the compiler may expand */
    char prefix[3] = {0, 0, 0};
};

std::string key(char kind, const std::string &name) { return std::string(1, kind) + ":" + name; }

/* Base 36, digits first: "00", "01", ... "0z", "10", ... */
void next_prefix(int n, char *p)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (n >= 36 * 36)
        fail("out of prefixes");
    p[0] = digits[n / 36];
    p[1] = digits[n % 36];
}

std::string param_list(const op &o)
{
    if (o.nparams == 0)
        return "0()";
    std::vector<std::string> f;
    if (!o.flags.empty()) {
        std::stringstream ss(o.flags);
        std::string x;
        while (std::getline(ss, x, ','))
            f.push_back(x);
        if (int(f.size()) != o.nparams)
            fail("flags of " + o.name + " do not match its " + std::to_string(o.nparams) + " parameters");
    } else {
        for (int i = 0; i < o.nparams; i++)
            f.push_back(o.variable && i == o.nparams - 1 ? "v" : o.underef ? "u" : "d");
    }
    std::string s = std::to_string(o.nparams) + "(";
    for (size_t i = 0; i < f.size(); i++)
        s += (i ? "," : "") + f[i];
    return s + ")";
}

/* A description as the data base quotes it: backslashes and quotes
   escaped, the reader keeping the escapes. */
std::string db_quote(const std::string &s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

std::string c_quote(const std::string &s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

int return_bits(const std::string &r)
{
    static const char letters[] = "frset";
    static const int bits[] = {2, 1, 4, 8, 16};
    int b = 0;
    for (int i = 0; i < 5 && i < int(r.size()); i++)
        if (r[i] == letters[i])
            b |= bits[i];
    return b;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 7)
        fail("usage: mkrtdb builtins.def operators.def keywords.def rtdesc.def rt.db entries.cpp");

    std::vector<op> ops;
    for (auto &r : read_rows(argv[1], "BUILTIN")) {
        if (r.size() != 3)
            fail("builtin row with " + std::to_string(r.size()) + " fields");
        long np = number(r[1], r[0]);
        op o{};
        o.kind = 'F';
        o.name = r[0];
        o.variable = np < 0;
        o.nparams = np < 0 ? int(-np) : int(np);
        o.underef = r[2] == "1";
        o.opcode = "Op_Invoke";
        /* Record types made at run time are numbered after the program's. */
        if (r[0] == "constructor")
            o.call = "rt_call_var(rt_constructor, " + std::to_string(np);
        else if (o.variable)
            o.call = "rt_call_var(Z" + r[0] + ", " + std::to_string(np);
        else
            o.call = "rt_call_fixed(Z" + r[0] + ", " + std::to_string(np);
        ops.push_back(o);
    }
    for (auto &r : read_rows(argv[2], "OPERATOR")) {
        if (r.size() != 5)
            fail("operator row with " + std::to_string(r.size()) + " fields");
        op o{};
        o.kind = 'O';
        o.name = r[1];
        o.symbol = unquote(r[2]);
        o.nparams = int(number(r[3], r[1]));
        o.underef = r[4] == "1";
        o.call = "rt_call_fixed(operator_" + r[1] + ", " + r[3];
        o.opcode = "Op_" + r[0];
        ops.push_back(o);
    }
    /* Forms the virtual machine runs without an operator row of its own. */
    {
        op to{};
        to.kind = 'O', to.name = "to", to.symbol = "...", to.nparams = 2;
        to.call = "rt_call_fixed(rt_to, 2";
        to.opcode = "Op_Toby";
        op ll{};
        ll.kind = 'O', ll.name = "llist", ll.symbol = "[...]", ll.nparams = 1, ll.variable = true;
        ll.call = "rt_call_var(operator_llist, -1";
        ll.opcode = "Op_Llist";
        op cj{};
        cj.kind = 'O', cj.name = "conj", cj.symbol = "&", cj.nparams = 2;
        /* x & y produces y itself, a variable when y is one. */
        cj.underef = true;
        cj.call = "rt_call_fixed(rt_conj, 2";
        cj.opcode = "0";
        ops.push_back(to), ops.push_back(ll), ops.push_back(cj);
    }
    for (auto &r : read_rows(argv[3], "KEYWORD")) {
        if (r.size() != 2)
            fail("keyword row with " + std::to_string(r.size()) + " fields");
        op o{};
        o.kind = 'K';
        o.name = r[0];
        o.nparams = 0;
        o.call = "rt_call_fixed(keyword_functions[" + r[1] + "], 0";
        o.opcode = "Op_Keywd";
        ops.push_back(o);
    }

    std::map<std::string, size_t> index;
    for (size_t i = 0; i < ops.size(); i++) {
        std::string k = key(ops[i].kind, ops[i].name);
        if (ops[i].kind == 'O' && (ops[i].name == "to" || ops[i].name == "llist" || ops[i].name == "conj"))
            k = key('X', ops[i].name);
        if (index.count(k))
            fail("operation listed twice: " + ops[i].name);
        index[k] = i;
    }
    static const char *const kind_names[] = {"builtin", "operator", "keyword", "operation"};
    auto kind_name = [](char k) { return kind_names[k == 'F' ? 0 : k == 'O' ? 1 : k == 'K' ? 2 : 3]; };
    for (auto &r : read_rows(argv[4], "DESC")) {
        if (r.size() != 7)
            fail("description row with " + std::to_string(r.size()) + " fields");
        if (r[0].size() != 1)
            fail("bad kind in description of " + r[1]);
        auto it = index.find(key(r[0][0], r[1]));
        if (it == index.end())
            fail(std::string("description without a row: ") + kind_name(r[0][0]) + " \"" + r[1] + "\"");
        op &o = ops[it->second];
        if (o.described)
            fail("described twice: " + r[1]);
        o.described = true;
        o.flags = unquote(r[2]);
        o.results = unquote(r[3]);
        o.returns = unquote(r[4]);
        o.use = r[5];
        o.text = unquote(r[6]);
        if (o.returns.size() != 5 || (o.use != "t" && o.use != "f"))
            fail("bad return or result-use indicator for " + r[1]);
    }
    for (auto &o : ops)
        if (!o.described)
            fail(std::string(kind_name(o.kind)) + " \"" + o.name + "\" has no description");

    /* Every operator the grammar can build must have a record of its arity. */
    for (int row = 0; row < qc::optab_rows(); row++) {
        int a = qc::optab_arity(row);
        for (int want : {qc::ArUnary, qc::ArBinary}) {
            if (!(a & want))
                continue;
            int n = want == qc::ArUnary ? 1 : 2;
            bool found = false;
            for (auto &o : ops)
                found |= o.kind == 'O' && o.symbol == optab[row].t_word && o.nparams == n;
            if (!found)
                fail(std::string("operator \"") + optab[row].t_word + "\" of " + std::to_string(n) +
                     " operand(s) has no row");
        }
    }

    for (auto &r : read_rows(argv[4], "CLAUSE")) {
        if (r.size() != 3 || r[0].size() != 1)
            fail("clause row of " + std::to_string(r.size()) + " fields");
        auto it = index.find(key(r[0][0], r[1]));
        if (it == index.end())
            fail(std::string("clause without a row: ") + kind_name(r[0][0]) + " \"" + r[1] + "\"");
        op &o = ops[it->second];
        if (!o.clause.empty())
            fail("two clauses for " + r[1]);
        o.clause = unquote(r[2]);
        /* The catch-all is the one body inference takes as "anything may
           happen". */
        if (o.clause == "any")
            o.clause = "abstr nil ++ typ a typ v";
    }
    for (auto &o : ops)
        if (o.clause.empty())
            fail(std::string(kind_name(o.kind)) + " \"" + o.name + "\" has no clause");
    /* A body the compiler may expand in place of the call takes the place
       of the clause: its abstract parts say the same to type inference. */
    for (auto &r : read_rows(argv[4], "INLINE")) {
        if (r.size() != 3 || r[0].size() != 1)
            fail("in-line row of " + std::to_string(r.size()) + " fields");
        auto it = index.find(key(r[0][0], r[1]));
        if (it == index.end())
            fail(std::string("in-line body without a row: ") + kind_name(r[0][0]) + " \"" + r[1] + "\"");
        op &o = ops[it->second];
        if (o.inline_body)
            fail("two in-line bodies for " + r[1]);
        if (o.variable)
            fail("in-line body for the variable arity operation " + r[1]);
        o.inline_body = true;
        o.clause = unquote(r[2]);
    }

    int counter = 0;
    for (auto &o : ops)
        next_prefix(counter++, o.prefix);

    /* ---- rt.db */
    std::ostringstream db;
    db << "12.1.00\nL\ntypes\n";
    for (int i = 0; i < 22; i++)
        db << "T" << i << " : " << qc::builtin_type_names[i] << "\n";
    db << "$endsect\ncomponents\n";
    for (int i = 0; i < 9; i++)
        db << "C" << i << " : " << qc::type_component_names[i] << "\n";
    db << "$endsect\n";
    auto record = [&](const op &o) {
        if (o.kind == 'O')
            db << o.symbol << " ";
        db << o.name << " " << o.prefix << " " << param_list(o) << " " << o.results << " " << o.returns << " "
           << o.use << "\n"
           << db_quote(o.text) << "\n0\n0\n"
           << o.clause << "\n$end\n";
    };
    db << "functions\n";
    for (auto &o : ops)
        if (o.kind == 'F')
            record(o);
    db << "$endsect\noperators\n";
    std::vector<const op *> sorted;
    for (auto &o : ops)
        if (o.kind == 'O')
            sorted.push_back(&o);
    /* The reader walks the lexer's table in its order, which is byte
       order of the symbols. */
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const op *a, const op *b) { return a->symbol < b->symbol; });
    for (const op *o : sorted)
        record(*o);
    db << "$endsect\nkeywords\n";
    for (auto &o : ops)
        if (o.kind == 'K')
            record(o);
    db << "$endsect\n";

    /* ---- the adapters */
    std::ostringstream c;
    c << "/* Written by mkrtdb from the operation lists: one C entry per operation. */\n"
         "#include \"compiler/rt/rt_adapt.h\"\n\n";
    for (auto &o : ops) {
        c << "extern \"C\" int " << o.kind << o.prefix << "_" << o.name
          << "(int r_nargs, dptr r_args, dptr r_rslt, rt_continuation r_s_cont)\n{\n"
          << "    static const rt_row row = {" << c_quote(o.kind == 'O' ? o.symbol : o.name) << ", "
          << (o.underef ? 1 : 0) << ", " << return_bits(o.returns) << ", "
          << (o.kind == 'F' ? "&B" + o.name : std::string("nullptr")) << ", " << o.opcode << "};\n"
          << "    return " << o.call << ", &row, r_nargs, r_args, r_rslt, r_s_cont);\n}\n\n";
        /* The path an expanded body leaves by when it meets a case it does
           not handle itself: the same entry, its arguments passed apart. */
        if (o.inline_body) {
            c << "extern \"C\" int " << o.kind << o.prefix << "x_" << o.name << "(";
            for (int i = 0; i < o.nparams; i++)
                c << "dptr a" << i << ", ";
            c << "dptr r_rslt)\n{\n    struct descrip v[" << (o.nparams > 0 ? o.nparams : 1) << "] = {";
            for (int i = 0; i < o.nparams; i++)
                c << (i ? ", " : "") << "*a" << i;
            c << "};\n    return " << o.kind << o.prefix << "_" << o.name << "(" << o.nparams
              << ", v, r_rslt, nullptr);\n}\n\n";
            /* Called by an expanded body just before it raises an error
               itself: the traceback then names this operation and its
               arguments, as it does when the routine raises the error. */
            c << "extern \"C\" void " << o.kind << o.prefix << "e_" << o.name << "(";
            for (int i = 0; i < o.nparams; i++)
                c << (i ? ", " : "") << "dptr a" << i;
            if (o.nparams == 0)
                c << "void";
            c << ")\n{\n    static const rt_row row = {" << c_quote(o.kind == 'O' ? o.symbol : o.name) << ", "
              << (o.underef ? 1 : 0) << ", " << return_bits(o.returns) << ", "
              << (o.kind == 'F' ? "&B" + o.name : std::string("nullptr")) << ", " << o.opcode << "};\n"
              << "    struct descrip v[" << (o.nparams > 0 ? o.nparams : 1) << "] = {";
            for (int i = 0; i < o.nparams; i++)
                c << (i ? ", " : "") << "*a" << i;
            c << "};\n    rt_error_op(&row, " << o.nparams << ", v);\n}\n\n";
        }
    }

    auto write = [](const char *path, const std::string &text) {
        /* Only when changed, so that the library is not rebuilt for nothing. */
        std::ifstream old(path, std::ios::binary);
        std::stringstream buf;
        buf << old.rdbuf();
        if (old && buf.str() == text)
            return;
        old.close();
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out)
            fail(std::string("cannot write ") + path);
    };
    write(argv[5], db.str());
    write(argv[6], c.str());
    return 0;
}
