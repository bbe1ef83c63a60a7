/*
 * The compiler's driver: the command line, the run-time data bases, the
 * list of sources, the C file and header, and the translation pipeline up
 * to the resolved program and its table of operations invocable by name,
 * then the C build of the program and its optional run.
 */
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/alloc.h"
#include "common/filenames.h"
#include "common/logfile.h"
#include "compiler/cbuild.h"
#include "compiler/cgen.h"
#include "compiler/classanal.h"
#include "compiler/codegen.h"
#include "compiler/ctree.h"
#include "compiler/database.h"
#include "compiler/options.h"
#include "compiler/symbols.h"
#include "compiler/typinfer.h"
#include "grammar.hpp"
#include "translator/driver.h"
#include "translator/lexer.h"
#include "translator/parsebuild.h"
#include "translator/preproc.h"
#include "translator/tree.h"

namespace qc {

// Runs the compiler from command line to finished program. compiler_main turns the options into
// the globals below, loads the data bases, gathers source_list, has the C files written and
// compiled, and may at last replace itself with the new program. translate_program parses the
// listed sources, which can add more through link_file, and then resolves, analyses and generates
// code. The order matters: options choose the run-time path, the bases can clear an option, and
// both must be settled before parsing. Files made on the way are recorded in made_files and
// made_dir for removal at exit.
int verbosity = 1;
int enable_type_inference = 1;
int enable_inline = 1;
int enable_control_flow_opt = 1;
int enable_switch_opt = 1;
int enable_hc_opts = 1;
int enable_class_analysis = 1;
int flag_debugging;
int flag_error_conversion;
// Set by -fl or -fa, but load_database clears it again, with a warning, when a base says that its
// run time lacks the support.
int flag_large_integers;
int flag_line_numbers;
int flag_string_invocation;
int flag_tracing;
int flag_warn_undeclared;
int flag_debug_symbols;
int flag_preprocess_only;
int flag_type_trace_only;
int flag_m4;
// 0 without -V, VQ_Ambig when the option's word begins with "a", otherwise 1. Any value but 0 also
// stops ".qnt" from being added to the source names.
int veqent_mode;
int flag_c_compiler_given;
std::string c_compiler_name = "gcc";
std::string c_compiler_options;
std::string runtime_path;
// A set of bits: 1 for -wb and 2 for -wf, so -wbf gives 3.
int deref_options;
const char *const prog_name = "qentc";

FILE *c_file;
FILE *h_file;
int warning_count;
int dynamic_record_count;
std::vector<std::string> link_libraries;

// Holds each name once, in the order of parsing, and can grow while translate_program walks it.
static std::vector<std::string> source_list;
// Filled by translate_program before the first parse; link_file and the preprocessor both search
// it.
static std::string link_search_path;

int error_count() { return tfatals; }

// The place reported is that of the current token, and the file is left out before any source has
// been opened. Warnings have their own count and do not add to error_count.
void twarn(const char *msg, const char *name)
{
    if (tok_loc.file != nullptr)
        std::fprintf(stderr, "File %s; ", tok_loc.file);
    std::fprintf(stderr, "Line %d # ", tok_loc.line);
    if (name != nullptr)
        std::fprintf(stderr, "\"%s\": ", name);
    std::fprintf(stderr, "%s\n", msg);
    warning_count++;
}

void report(const char *text) { std::fprintf(stderr, "%s:\n", text); }

std::string version_text(const char *name)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s Version %s   %s (", name, "13.3", "December 09, 2026");
    return std::string(buf) + "c3e91f8" + ")";
}

// The format must hold exactly one %s, for arg. Leaving through std::exit runs remove_made, so
// callers need not clean up first.
[[noreturn]] static void quit1(const char *fmt, const char *arg)
{
    std::fprintf(stderr, "%s: ", prog_name);
    std::fprintf(stderr, fmt, arg);
    std::fputc('\n', stderr);
    std::exit(1);
}

[[noreturn]] static void usage()
{
    std::fprintf(stderr, "usage: %s %s file ... [-x args]\n", prog_name,
                 "[-C C-comp] [-E] [-T] [-c] [-f{adelns}] [-n{acest}]\n [-o ofile] [-p C-opts] [-r runtime] [-s] [-t] "
                 "[-u] [-v i]");
    std::fprintf(stderr, "%s -help       for full listing of options\n", prog_name);
    std::exit(1);
}

/* The full listing: one line per option with a help text; the letters of
   -f and -n are indented under their option. */
static void help()
{
    struct line {
        const char *opt;
        const char *text;
        bool letter;
    };
    static const line lines[] = {
        {"-c", "produce C file(s) only; do not compile", false},
        {"-C comp", "the C compiler is called comp", false},
        {"-e efile", "redirect standard error output to efile", false},
        {"-E", "preprocess only; do not compile", false},
        {"-fa", "enable all features (-fd -fe -fl -fn -fs)", false},
        {"-fd", "  enable debugging", true},
        {"-fe", "  enable error conversion", true},
        {"-fl", "  enable support for large integers", true},
        {"-fn", "  enable line numbering", true},
        {"-fs", "  enable full string invocation", true},
        {"-g", "emit debugging symbols", false},
        {"-help", "produce this information", false},
        {"-m", "preprocess using m4", false},
        {"-na", "disable all optimizations (-nc -ne -ns -nt)", false},
        {"-nc", "  disable control flow optimizations", true},
        {"-ne", "  disable in-line expansion", true},
        {"-ns", "  disable switch optimizations", true},
        {"-nt", "  disable type inference", true},
        {"-p opt", "pass opt through to C compiler (or linker)", false},
        {"-r path", "path is the location of the runtime system", false},
        {"-K", "keep temporary files", false},
        {"-s", "work silently", false},
        {"-t", "turn on tracing", false},
        {"-T", "type trace only", false},
        {"-u", "warn of undeclared variables", false},
        {"-V word", "indicate the source file(s) were produced by Veqent", false},
        {"-v i", "set diagnostic verbosity level to i", false},
        {"-version", "report the build version", false},
        {"-wb", "optimize argument dereferences", false},
        {"-wf", "optimize field dereferences", false},
        {"-x args", "execute immediately", false},
    };
    std::printf("Usage: %s [-cEgmstTuV] [-help] [-version] [-C comp]\n", prog_name);
    std::puts("       [-e efile] [-f[adelns]] [-n[acest]] [-o ofile]");
    std::puts("       [-p opt] [-r path] [-v i] [-w[bf]] file ... [-x args]");
    std::puts("options may be one of:");
    // Both formats put the colon in the same column: 5 blanks and a field of 10, or 3 blanks and a
    // field of 12.
    for (const line &l : lines)
        if (l.letter)
            std::printf("     %-10s: %s\n", l.opt, l.text);
        else
            std::printf("   %-12s: %s\n", l.opt, l.text);
    std::puts("");
}

/* ---- Option words ------------------------------------------------------ */

/*
 * The option parser: letters one by one, an option word after the letter or
 * as the next argument.  It stops at the first word that is not an option,
 * at "-" alone, and at a word beginning with "--", which it consumes so that
 * the word after it is the first source even when it begins with "-".
 */
static int opt_index = 1;
// The letters of the current word still to be read; empty means that the next call starts on
// argv[opt_index].
static const char *opt_place = "";
// Points into argv and is set only for a letter followed by ":" in the option string.
static const char *opt_arg;

// Returns the next option letter, '?' for a bad one, or -1 at the end, when opt_index is the first
// word left over. For "-cfds" it returns 'c', then 'f' with opt_arg "ds", because a letter that
// takes a word claims the rest of its own.
static int next_option(int argc, char **argv, const char *optstring)
{
    if (*opt_place == '\0') {
        if (opt_index >= argc)
            return -1;
        const char *w = argv[opt_index];
        if (w[0] != '-' || w[1] == '\0')
            return -1;
        if (w[1] == '-') {
            opt_index++;
            return -1;
        }
        opt_place = w + 1;
    }
    int c = static_cast<unsigned char>(*opt_place++);
    // A ":" in optstring is a marker and not an option, so it is kept away from strchr, which
    // would find it.
    const char *p = c == ':' ? nullptr : std::strchr(optstring, c);
    if (p == nullptr) {
        if (*opt_place == '\0')
            opt_index++;
        return '?';
    }
    if (p[1] != ':') {
        if (*opt_place == '\0')
            opt_index++;
        return c;
    }
    // "-oprog" uses up one word and "-o prog" two. With nothing after "-o" the result is '?'. An
    // empty next argument is accepted as an empty word, which -p relies on.
    if (*opt_place != '\0') {
        opt_arg = opt_place;
        opt_index++;
    } else if (opt_index + 1 < argc) {
        opt_arg = argv[opt_index + 1];
        opt_index += 2;
    } else {
        opt_index++;
        opt_place = "";
        return '?';
    }
    opt_place = "";
    return c;
}

/* ---- Output files -------------------------------------------------------- */

/*
 * The files and the directory that this run made and does not keep.  They
 * go at exit whichever way the compiler ends (a fatal message exits at
 * once), so that a failed run leaves nothing behind; a run that keeps its
 * files empties the list first.
 */
static std::vector<std::string> made_files;
// Empty when no directory was made, as with -c and -K.
static std::string made_dir;

/* Whether a path is free or holds a file this compiler wrote (its marker
   line, or nothing yet). */
static bool written_by_us(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return errno == ENOENT;
    char head[9];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return std::memcmp(head, "/*QENTC*/", n) == 0;
}

// The files go before the directory, since rmdir removes only an empty one. Clearing both records
// makes a second call do nothing, which matters because this is called directly and again at exit.
static void remove_made()
{
    for (const std::string &f : made_files)
        std::remove(f.c_str());
    made_files.clear();
    if (!made_dir.empty())
        rmdir(made_dir.c_str());
    made_dir.clear();
}

/* The time of the run, once: SOURCE_DATE_EPOCH when set, so that a build
   can be reproduced byte for byte. */
static const char *run_time_text()
{
    static std::string text;
    if (text.empty()) {
        const char *sde = std::getenv("SOURCE_DATE_EPOCH");
        char *end = nullptr;
        long long v = sde != nullptr ? std::strtoll(sde, &end, 10) : 0;
        char buf[64];
        // The variable counts only if the whole of it is a number of 0 or more; anything else
        // falls back to the clock. The given time is written in UTC, so the text does not depend
        // on the time zone of the machine.
        if (sde != nullptr && *sde != '\0' && *end == '\0' && v >= 0) {
            std::time_t t = static_cast<std::time_t>(v);
            struct tm tmv;
            gmtime_r(&t, &tmv);
            asctime_r(&tmv, buf);
        } else {
            std::time_t t = std::time(nullptr);
            ctime_r(&t, buf);
        }
        text = buf;
    }
    return text.c_str();
}

void c_file_header(FILE *f)
{
    std::fputs("/*\n", f);
    // The time text ends with its own newline, as asctime_r and ctime_r write it, so the format
    // adds none.
    std::fprintf(f, " * %s", run_time_text());
    std::fputs(" * This file was produced by\n", f);
    std::fprintf(f, " *   %s: %s\n", prog_name, "Veqent Version 13.3 (qentc).  December 09, 2026");
    std::fputs(" */\n", f);
}

// Checks the old file before opening it for writing, since mode "w" empties it at once. A file
// shorter than the marker passes if what it has agrees. The marker goes out first and is flushed,
// so that a later run recognises the file even if this one stops early.
FILE *open_c_file(const char *path)
{
    if (FILE *old = std::fopen(path, "rb")) {
        static const char marker[] = "/*QENTC*/";
        for (int i = 0; i < 9; i++) {
            int c = std::fgetc(old);
            if (c == EOF)
                break;
            if (c != marker[i]) {
                std::fclose(old);
                quit1("%s not in qentc format; rename or delete, and rerun", path);
            }
        }
        std::fclose(old);
    }
    FILE *f = std::fopen(path, "w");
    if (f == nullptr)
        quit1("cannot create %s", path);
    std::fputs("/*QENTC*/\n", f);
    c_file_header(f);
    std::fflush(f);
    return f;
}

void out_comment_text(FILE *f, const char *text)
{
    for (const char *p = text; *p; p++) {
        std::fputc(*p, f);
        // "*" then "/" would end the comment: a blank keeps them apart.
        if (*p == '*' && p[1] == '/')
            std::fputc(' ', f);
    }
}

/* ---- Sources ------------------------------------------------------------ */

static bool add_source(const std::string &name)
{
    // A name already listed is not added again. This is what lets two sources link each other
    // without being parsed for ever.
    for (const std::string &s : source_list)
        if (s == name)
            return false;
    source_list.push_back(name);
    return true;
}

void link_file(const char *name)
{
    char buf[MaxPath];
    // The lookup needs link_search_path, which translate_program sets. A name not found is
    // reported and the parse goes on.
    if (pathfind(buf, link_search_path.c_str(), name, ".qnt") == nullptr) {
        tfatal("cannot resolve reference to file name", name);
        return;
    }
    add_source(buf);
}

static void parse_source_file(const std::string &path)
{
    // The lexer's position and its character of lookahead are globals, so what the last file left
    // in them is reset before the next is opened.
    in_line = 1;
    incol = 0;
    peekc = 0;
    if (!ppinit(path.c_str(), link_search_path.c_str(), flag_m4)) {
        node_error(nullptr, "cannot open source file", path.c_str());
        return;
    }
    // Looks at the flag as load_database left it, not as the command line gave it.
    if (!flag_large_integers)
        ppdef("_LARGE_INTEGERS", nullptr);
    for (const char *s : {"_MULTITASKING", "_EVENT_MONITOR", "_OVLD", "_MEMORY_MONITOR", "_VISUALIZATION"})
        ppdef(s, nullptr);
    // tok_loc keeps the bare pointer after this call has ended, so the name is interned and not
    // taken from the caller's string.
    const char *dname = path == "-" ? "stdin" : str_intern(path.c_str());
    // A path with both "/veq" and "-qentc" in it counts as a library file and is announced only at
    // verbosity 2 or more; other sources are announced from 1.
    bool library = path.find("/veq") != std::string::npos && path.find("-qentc") != std::string::npos;
    if (verbosity > (library ? 1 : 0))
        std::fprintf(stderr, "%s:\n", dname);
    tok_loc.file = dname;
    tok_loc.line = 1;
    if (flag_preprocess_only) {
        ppecho();
        return;
    }
    yyparse();
    // The tokens are the translator's leaves; the compiler's tree has copied
    // what it needs from them.
    treefree_all();
}

// Looks for a reference to the named built-in in every procedure's local table. translate_program
// asks only after resolve_locals has gone over all procedures. The link is read as a global_sym
// only when the flags are exactly F_Global.
static int proc_uses_builtin(const char *name)
{
    for (proc_sym *p = procedure_list; p != nullptr; p = p->next)
        for (local_sym *bucket : p->buckets)
            for (local_sym *l = bucket; l != nullptr; l = l->next)
                if (l->flags == F_Global && l->link != nullptr) {
                    auto *g = static_cast<global_sym *>(l->link);
                    if ((g->flags & F_Builtin) && std::strcmp(g->name, name) == 0)
                        return 1;
                }
    return 0;
}

int translate_program(const char *argv0)
{
    char *lp = libpath(argv0, "LPATH");
    link_search_path = lp;
    std::free(lp);
    // Must be in place before the first parse, because the parser builds its trees through it.
    cur_builder = &compiler_builder;
    // Link declarations append to the list while it is walked.
    size_t i = 0;
    if (ca_active()) {
        // The sources before the first library file, then the library
        // files the program reaches, then what their links added.
        ca_set_parser(parse_source_file);
        std::string first = ca_first_perifile();
        // The length is taken before any parsing, as links make the list grow. With a.qnt, b.qnt
        // and lib.qnt given and lib as the first library file, the loop parses two, ca_resolve
        // takes over, and the walk below resumes at index 3.
        size_t given = source_list.size();
        for (; i < given && source_list[i] != first && source_list[i] != first + ".qnt"; i++) {
            ca_parse_before(source_list[i].c_str());
            ca_mark_parsed(source_list[i].c_str());
        }
        ca_resolve();
        i = given;
    }
    // The size is read anew on each turn to take in files linked meanwhile. The name is copied
    // because such an addition can move the strings of the vector while the parse still uses its
    // path.
    for (; i < source_list.size(); i++)
        parse_source_file(std::string(source_list[i]));
    if (flag_preprocess_only)
        return error_count();

    for (proc_sym *p = procedure_list; p != nullptr; p = p->next)
        resolve_locals(p);
    // One use of either built-in anywhere turns inference off for the whole program, so this waits
    // until all procedures are resolved and comes before infer_types.
    if (enable_type_inference && (proc_uses_builtin("spawn") || proc_uses_builtin("trap"))) {
        enable_type_inference = 0;
        if (verbosity > 1)
            std::fputs("spawn() or trap() is used: type inference is off\n", stderr);
    }
    if (error_count() == 0) {
        gen_op_tbl();
        // Counted again because gen_op_tbl can report errors of its own.
        if (error_count() == 0)
            analyze_procs();
    }
    infer_types();
    if (!flag_type_trace_only)
        gen_program();

    // The summary is one line made of two parts. With one error, no warnings and verbosity 1 it
    // reads "1 error; no warnings"; at verbosity 0 the second part is dropped and only the newline
    // is written.
    if (!flag_type_trace_only) {
        int e = error_count();
        if (e > 0)
            std::fprintf(stderr, e == 1 ? "1 error; " : "%d errors; ", e);
        else if (verbosity > 0)
            std::fputs("No errors; ", stderr);
        if (warning_count > 0)
            std::fprintf(stderr, warning_count == 1 ? "1 warning\n" : "%d warnings\n", warning_count);
        else if (verbosity > 0)
            std::fputs("no warnings\n", stderr);
        else if (e > 0)
            std::fputc('\n', stderr);
    }
    return error_count();
}

/* ---- The run -------------------------------------------------------------- */

static void scan_f(const char *word)
{
    // Letters add up, so -fdl sets debugging, line numbers and large integers. Debugging brings
    // line numbers with it, both here and under -t.
    for (const char *p = word; *p; p++)
        switch (*p) {
        case 'a':
            flag_debugging = flag_error_conversion = flag_large_integers = flag_line_numbers = 1;
            flag_string_invocation = 1;
            break;
        case 'd': flag_debugging = flag_line_numbers = 1; break;
        case 'e': flag_error_conversion = 1; break;
        case 'l': flag_large_integers = 1; break;
        case 'n': flag_line_numbers = 1; break;
        case 's': flag_string_invocation = 1; break;
        default: quit1("-f option must be a, d, e, l, n, or s. found: %s", word);
        }
}

static void scan_n(const char *word)
{
    for (const char *p = word; *p; p++)
        switch (*p) {
        // "a" covers the four optimizations named in the help; class analysis and enable_hc_opts
        // stay on unless "A" and "O" are given.
        case 'a': enable_control_flow_opt = enable_inline = enable_switch_opt = enable_type_inference = 0; break;
        case 'c': enable_control_flow_opt = 0; break;
        case 'e': enable_inline = 0; break;
        case 's': enable_switch_opt = 0; break;
        case 't': enable_type_inference = 0; break;
        case 'A': enable_class_analysis = 0; break;
        case 'O':
            enable_hc_opts = 0;
            std::puts("opt-hc-opts: 0");
            break;
        default: usage();
        }
}

int compiler_main(int argc, char **argv)
{
    progname = prog_name;   // the translator's diagnostics name this program
    // Registered before anything can exit, so that the fatal paths through std::exit clean up as
    // well.
    std::atexit(remove_made);

    // Looks for the help and version words ahead of the option parser, which would read "-version"
    // as -v with the word "ersion". It stops at the first word without a "-", so in "-o prog
    // -help" the last word is left to the parser, which rejects it.
    for (int i = 1; i < argc && argv[i][0] == '-'; i++) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0 || std::strcmp(a, "-x") == 0)
            break;
        if (std::strncmp(a, "-help", 5) == 0 || std::strncmp(a, "--help", 6) == 0) {
            help();
            return 0;
        }
        if (std::strncmp(a, "-version", 8) == 0) {
            std::printf("%s\n", version_text(prog_name).c_str());
            return 0;
        }
    }

    {
        // Only the default location; a later -r replaces it, which is why the run-time base is
        // loaded after the options have been read.
        char *root = veqrootfile(argv[0], "/../..");
        runtime_path = root;
        std::free(root);
    }
    std::string ofile_name;
    const char *efile = nullptr;
    int c;
    bool c_only = false;
    bool keep_files = false;
    const char *bundle_path = nullptr;
    while ((c = next_option(argc, argv, "A:C:EL:S:KTV:ce:f:gmn:o:p:r:stuv:w:x")) != -1)
        switch (c) {
        case 'A':
            bundle_path = opt_arg;
            // Sees only a -v that stands before -A on the command line.
            if (verbosity >= 4)
                std::printf("tzv: ca-first-perifile: \"%s\"\n", opt_arg);
            break;
        case 'C':
            c_compiler_name = opt_arg;
            flag_c_compiler_given = 1;
            break;
        case 'E':
            flag_preprocess_only = 1;
            c_only = true;
            break;
        case 'K': keep_files = true; break;
        // Takes a word and ignores it, so command lines that contain the option are accepted.
        case 'S': break;
        case 'T': flag_type_trace_only = 1; break;
        case 'V': veqent_mode = opt_arg[0] == 'a' ? VQ_Ambig : 1; break;
        case 'c': c_only = true; break;
        case 'e': efile = opt_arg; break;
        case 'f': scan_f(opt_arg); break;
        case 'g': flag_debug_symbols = 1; break;
        case 'm': flag_m4 = 1; break;
        case 'n': scan_n(opt_arg); break;
        case 'o': ofile_name = opt_arg; break;
        case 'p':
            // Each -p appends its word after a blank, so "-p -O2 -p -g" gives " -O2 -g". An empty
            // word discards what was collected so far.
            if (*opt_arg == '\0')
                c_compiler_options.clear();
            else
                c_compiler_options += std::string(" ") + opt_arg;
            break;
        case 'r': runtime_path = opt_arg; break;
        case 's': verbosity = 0; break;
        case 't': flag_tracing = flag_line_numbers = flag_debugging = 1; break;
        case 'u': flag_warn_undeclared = 1; break;
        case 'v': {
            char *end;
            errno = 0;
            long v = std::strtol(opt_arg, &end, 10);
            // The whole word must be a number within the limits, so "3x" and an empty word are
            // refused. The limits also make the cast to int exact.
            if (*opt_arg == '\0' || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
                quit1("bad operand to -v option: %s", opt_arg);
            verbosity = static_cast<int>(v);
            break;
        }
        case 'w':
            for (const char *p = opt_arg; *p; p++)
                if (*p == 'b')
                    deref_options |= 1;
                else if (*p == 'f')
                    deref_options |= 2;
                else
                    usage();
            break;
        default: usage();   // -L, -x, unknown letters, missing words
        }

    init_tables();
    // These bases are loaded before the run-time one, and the first record of a name is the one
    // kept, so they can override its functions, operators and keywords. Their libraries likewise
    // come before rt.a in link_libraries.
    if (const char *dblist = std::getenv("DBLIST")) {
        std::string all(dblist);
        size_t i = 0;
        while (i < all.size()) {
            while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i])))
                i++;
            size_t j = i;
            while (j < all.size() && !std::isspace(static_cast<unsigned char>(all[j])))
                j++;
            if (j > i) {
                std::string w = all.substr(i, j - i);
                load_database(w.c_str());
                char a[MaxPath];
                link_libraries.push_back(makename(a, nullptr, w.c_str(), ".a"));
            }
            i = j;
        }
    }
    {
        std::string db = runtime_path + "/rt/lib/rt.db";
        load_database(db.c_str());
        link_libraries.push_back(runtime_path + "/rt/lib/rt.a");
#ifdef VQRT_LINK_LIBS
        // What rt.a needs after it, as the build that made it named them.
        std::istringstream rt_libs(VQRT_LINK_LIBS);
        for (std::string w; rt_libs >> w;)
            link_libraries.push_back(w);
#endif
    }

    // Splits the rest of the command line: sources before the first "-x", arguments for the
    // program after it. A value of argc means that no run was asked for.
    int x_index = opt_index;
    while (x_index < argc && std::strcmp(argv[x_index], "-x") != 0)
        x_index++;
    for (int i = opt_index; i < x_index; i++) {
        const char *w = argv[i];
        if (std::strcmp(w, "-") == 0) {
            add_source("-");
            continue;
        }
        const char *ext = fparse(w)->ext;
        // Any other extension is refused, with or without -V.
        if (*ext != '\0' && !smatch(ext, ".qnt"))
            quit1("bad argument %s", w);
        char buf[MaxPath];
        add_source(makename(buf, nullptr, w, veqent_mode ? "" : ".qnt"));
    }
    if (source_list.empty())
        usage();
    // -nA, wherever it stands, leaves the bundle unread.
    if (bundle_path != nullptr && enable_class_analysis)
        read_bndl_class(bundle_path, x_index, argv);

    // Returns before a directory or C file is made, so preprocessing leaves nothing to remove.
    if (flag_preprocess_only)
        return translate_program(argv[0]) > 0 ? 1 : 0;

    std::string base = !ofile_name.empty() ? ofile_name : source_list[0] == "-" ? "stdin" : source_list[0];
    // A name from -o is used as given, directory included. Without one the executable takes the
    // base name stripped of directory and extension, so "src/a.qnt" gives "a" in the current
    // directory.
    std::string exe = ofile_name;
    if (exe.empty()) {
        char buf[MaxPath];
        exe = makename(buf, "", base.c_str(), "");
    }
    // An ordinary build writes its C file and header into a directory of its
    // own, so that it neither refuses nor overwrites a user's files of those
    // names; -c and -K leave them for the user in the current directory.
    bool build = !c_only;
    std::string dir;
    if (build && !keep_files) {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qentc.XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable copy that ends in a
        // null byte.
        std::vector<char> t(templ.begin(), templ.end());
        t.push_back('\0');
        if (mkdtemp(t.data()) == nullptr)
            quit1("cannot create a directory for the C files: %s", std::strerror(errno));
        dir = t.data();
        // Recorded at once, so that a failure in any later step still removes the directory.
        made_dir = dir;
    }
    char plain[MaxPath];
    makename(plain, "", base.c_str(), "");
    std::string stem = dir.empty() ? plain : dir + "/" + plain;
    std::string cname = stem + ".c";
    // A file of that name that this compiler did not write is refused, not
    // overwritten, and so must not be removed when the run ends either.
    for (const std::string &f : {cname, stem + ".h"})
        if (written_by_us(f.c_str()))
            made_files.push_back(f);
    if (!write_c_files(dir.empty() ? "." : dir, plain, argc, argv))
        return 1;
    // Tested before c_only while made_files is still full, so the files of a type trace go at exit
    // even when -c or -K is given.
    if (flag_type_trace_only)
        return 0;
    if (c_only) {
        // Emptying the list is what keeps the files; no directory was made in this case.
        made_files.clear();
        return 0;
    }

    if (verbosity > 0)
        report("Compiling and linking C code");
    // A failed build removes the executable only when this run made it: a
    // compile that fails before the link leaves a user's file alone.
    struct stat before;
    // lstat looks at the name itself, so a symbolic link is judged as a link and not by its
    // target.
    bool existed = lstat(exe.c_str(), &before) == 0;
    if (compile_c(cname, exe) != 0) {
        std::fputs("*** C compile and link failed ***\n", stderr);
        struct stat after;
        // The executable is removed if there was none before or if its inode, device or
        // modification time has changed. When all of these are as they were, the failed build did
        // not touch the file.
        if (lstat(exe.c_str(), &after) == 0 &&
            (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev ||
             after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
            std::remove(exe.c_str());
        return 1;
    }
    if (verbosity > 0)
        std::fputs("Succeeded\n", stderr);
    if (keep_files)
        made_files.clear();
    // Done here and not left to exit, because a successful execv replaces the process without
    // running the atexit functions. After -K the list is empty and nothing is removed.
    remove_made();

    if (x_index >= argc)
        return 0;
    if (verbosity > 0)
        report("Executing");
    // The program just built, never one of that name along PATH.
    std::string path = exe.find('/') == std::string::npos ? "./" + exe : exe;
    std::vector<char *> args;
    // The program sees its name as given by -o or derived above, while the path with "./" serves
    // only to find it. The pointers refer to exe and argv, which stay alive until the call.
    args.push_back(exe.data());
    for (int i = x_index + 1; i < argc; i++)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // Takes effect only now, so messages from the compiler and the C build still go to the
    // original standard error. A failed redirection is reported and the program runs anyway.
    if (efile != nullptr && !redirect_stderr(efile))
        std::fputs("Unable to redirect &errout\n", stderr);
    // Text still in the stdio buffers would be lost when execv replaces the process image.
    std::fflush(stdout);
    std::fflush(stderr);
    execv(path.c_str(), args.data());
    // Reached only if execv fails, as it does not return otherwise.
    quit1("could not run %s", exe.c_str());
}

}  // namespace qc
