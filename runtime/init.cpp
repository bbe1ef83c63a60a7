/*
 * Start-up of the virtual machine: the command line, the environment, and
 * the bootstrap that calls the program's `main`.
 *
 * The virtual machine decides by its own name where the icode is: a name
 * ending in "entx" (veqentx) takes the icode file from its first argument
 * and reads its own options before it; any other name is a bound program,
 * whose executable holds the icode and whose arguments all belong to the
 * program.
 */
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "common/alloc.h"
#include "common/logfile.h"
#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"
#include "runtime/sys/signals.h"

int vm_version_only = 0;
int vm_icode_is_self = 0;
word vm_nprocessors = 0;
int vm_noerrbuf = 0;
word vm_mstk_words = 50000;
word vm_coexp_words = 2000;

/* ------------------------------------------------------ the environment */

/*
 * One numeric environment variable.  An unset, empty or over-long value
 * leaves the setting alone; anything else must be a decimal number within
 * the limit, or start-up ends: a storage setting nobody can trust is worse
 * than none.
 */
void env_integer(const char *name, word *variable, int nonneg, uword limit)
{
    const char *v = std::getenv(name);
    if (v == nullptr || *v == 0 || std::strlen(v) > 256)
        return;
    auto fail = [&](const char *why) {
        char text[100];
        std::snprintf(text, sizeof text, "%s: %s=%s", why, name, v);
        startup_error("", text);
    };
    const char *s = v;
    word sign = 1;
    if (*s == '-') {
        if (nonneg)
            fail("environment variable out of range");
        sign = -1;
        s++;
    } else if (*s == '+') {
        s++;
    }
    uword n = 0;
    for (; *s; s++) {
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            fail("environment variable not numeric");
        unsigned d = unsigned(*s - '0');
        if (limit != 0 && (n > limit / 10 || 10 * n + d > limit))
            fail("environment variable out of range");
        if (n > (uword(INT64_MAX) - d) / 10)
            fail("environment variable out of range");
        n = 10 * n + d;
    }
    *variable = sign * word(n);
}

/* The storage settings and switches, in the order the later ones win. */
void read_env_settings()
{
    if (std::getenv("NOERRBUF") != nullptr)
        vm_noerrbuf = 1;
    word t = IntVal(rootpstate.k_trace);
    env_integer("TRACE", &t, 0, 0);
    MakeInt(t, &rootpstate.k_trace);
    env_integer("COEXPSIZE", &vm_coexp_words, 1, 4294967295u);
    env_integer("STRSIZE", &ssize, 1, 4294967295u);
    env_integer("HEAPSIZE", &abrsize, 1, 4294967295u);
    env_integer("BLOCKSIZE", &abrsize, 1, 4294967295u);
    env_integer("BLKSIZE", &abrsize, 1, 4294967295u);
    env_integer("MSTKSIZE", &vm_mstk_words, 1, 4294967295u);
    env_integer("QLSIZE", &qualsize, 1, 4294967295u);
    env_integer("IXCUSHION", &memcushion, 1, 100);
    env_integer("IXGROWTH", &memgrowth, 1, 10000);
    const char *core = std::getenv("QENTCORE");
    if (core != nullptr && *core != 0)
        abort_flag = 1;
}

/* ------------------------------------------------------ the command line */

/*
 * Arguments holding * or ? are replaced by the names of the files they
 * match, in the directory's order; one that matches nothing stays as it
 * is.  (The shell usually expands them first; this expands what it left,
 * such as a quoted pattern.)
 */
/* The words start-up makes (wildcard matches, MTENV words) live for the
   whole run: the program's argument list and its options may point into
   them.  Holding them here keeps them reachable once the start-up argument
   vector is given back; never destroyed, since exit runs destructors
   while the program may still be reporting. */
static std::vector<char *> &startup_words = *new std::vector<char *>;

static void expand_wildcard_args(std::vector<char *> &args)
{
    std::vector<char *> out;
    bool any = false;
    for (char *a : args) {
        if (std::strpbrk(a, "*?") == nullptr) {
            out.push_back(a);
            continue;
        }
        glob_t g;
        if (glob(a, GLOB_NOSORT | GLOB_PERIOD, nullptr, &g) == 0 && g.gl_pathc > 0) {
            any = true;
            for (size_t i = 0; i < g.gl_pathc; i++)
                out.push_back(startup_words.emplace_back(salloc(g.gl_pathv[i])));
        } else {
            out.push_back(a);
        }
        globfree(&g);
    }
    if (any)
        args = out;
}

/* The words of MTENV, split at every single blank, go right after the
   program name; they live for the whole run. */
static void insert_mtenv(std::vector<char *> &args)
{
    const char *v = std::getenv("MTENV");
    if (v == nullptr || *v == 0)
        return;
    std::vector<char *> words;
    std::string cur;
    for (const char *s = v;; s++) {
        if (*s == ' ' || *s == 0) {
            words.push_back(startup_words.emplace_back(salloc(cur.c_str())));
            cur.clear();
            if (*s == 0)
                break;
        } else {
            cur += *s;
        }
    }
    args.insert(args.begin() + 1, words.begin(), words.end());
}

/*
 * Where the icode is, and the virtual machine's own options before it.
 * Answers the number of positions to skip; -1 when the executable holds the
 * icode (a bound program reads no options: all its arguments are the
 * program's).
 */
static int parse_vm_options(std::vector<char *> &args)
{
    std::string n = args.empty() || args[0] == nullptr ? "" : args[0];
    for (char &ch : n)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".exe") == 0)
        n.resize(n.size() - 4);
    if (!(n.size() > 4 && n.compare(n.size() - 4, 4, "entx") == 0)) {
        vm_icode_is_self = 1;
        return -1;
    }

    int count = 0;
    size_t i = 1;
    /* The file name of -L, -e and -l: attached, or the next argument. */
    auto file_arg = [&](const char *missing) -> const char * {
        if (args[i][2] != 0)
            return args[i] + 2;
        if (i + 1 >= args.size())
            startup_error(nullptr, missing);
        count++;
        return args[++i];
    };
    for (; i < args.size() && args[i][0] == '-'; i++) {
        count++;
        switch (args[i][1]) {
        case 'L':
            errlog_name = file_arg("no file name given for logfile");
            break;
        case 'V':
            vm_version_only = 1;
            break;
        case 'e': {
            const char *f = file_arg("no file name given for redirection of &errout");
            if (!redirect_stderr(f))
                syserr("Unable to redirect &errout\n");
            break;
        }
        case 'l': {
            const char *f = file_arg("no file name given for logfile");
            openlog(f);
            if (flog == nullptr)
                syserr("Unable to open logfile\n");
            break;
        }
        default:
            break;
        }
    }
    return count;
}

/*
 * A command line for the shell from an argument vector: the program found
 * along PATH (its full path, quoted when it holds a blank), then the
 * arguments.  Null for a null or empty vector or when memory fails.
 */
char *make_command_line(char *const *argv)
{
    if (argv == nullptr || argv[0] == nullptr)
        return nullptr;
    std::string line;
    char found[MaxPath];
    if (std::strchr(argv[0], '/') == nullptr && findonpath(argv[0], found, sizeof found) != nullptr) {
        if (std::strchr(found, ' ') != nullptr)
            line = std::string("\"") + found + "\"";
        else
            line = found;
    } else {
        line = argv[0];
    }
    for (int i = 1; argv[i] != nullptr; i++) {
        line += ' ';
        line += argv[i];
    }
    char *r = static_cast<char *>(std::malloc(line.size() + 1));
    if (r != nullptr)
        std::memcpy(r, line.c_str(), line.size() + 1);
    return r;
}

/* ----------------------------------------------------------- the bootstrap */

/*
 * The code that calls `main`: noop, invoke 1, leave; and the cell the
 * outermost expression frame fails to.  Both outlive every run of the
 * interpreter, and both are aligned as the loop expects code to be.
 */
alignas(8) static int32_t bootstrap_code[6] = {98, 61, 1, 0, 86, 0};
alignas(8) static int32_t leave_cell[2] = {86, 0};

void qentx(int argc, char **argv)
{
    pthread_key_create(&tstate_key, nullptr);
    init_signal_dispositions();
    is_concurrent = 0;
    global_curtstate = &roottstate;

    std::vector<char *> args(argv, argv + argc);
    expand_wildcard_args(args);
    insert_mtenv(args);

    int skip = parse_vm_options(args);
    if (skip < 0) {
        /* The program's own name stands where an icode name would. */
        args.insert(args.begin(), args.empty() ? const_cast<char *>("") : args[0]);
    } else {
        args.erase(args.begin() + 1, args.begin() + 1 + skip);
    }
    if (args.size() < 2)
        startup_error(nullptr, "no icode file specified");

    init_runtime(args[1], int(args.size()), args.data());
    errno = 0;

    /*
     * &main's stack: an expression frame at the bottom whose failure
     * address is the leave cell (main failing ends the run like main
     * returning), then main and its argument.
     */
    struct threadstate *ts = &roottstate;
    struct b_coexpr *c = ts->c;
    word *base = c->es_stackbase;
    struct expr_frame *ef = reinterpret_cast<struct expr_frame *>(base);
    ef->failure_ipc = reinterpret_cast<char *>(leave_cell);
    ef->efp = nullptr;
    ef->gfp = nullptr;
    ef->ilevel = 1;
    c->efp = ef;
    c->gfp = nullptr;
    c->pfp = nullptr;
    c->ilevel = 0;
    c->ipc = reinterpret_cast<char *>(bootstrap_code);
    word *sp = base + 3;

    if (rootpstate.n_globals < 1 || rootpstate.globals[0].dword != D_Proc)
        fatalerr(117, nullptr);
    dptr d = reinterpret_cast<dptr>(sp + 1);
    d[0] = rootpstate.globals[0];
    d[1] = nulldesc;
    sp += 4;
    ts->glbl_argp = &d[1];
    c->sp = sp;

    if (BlkLoc(d[0])->proc.nparam > 0) {
        /*
         * The command-line words become main's list argument.  They are
         * checked against the stack first: this platform allows far more
         * and longer arguments than the stack may have room for.
         */
        word nwords = word(args.size()) - 2;
        const char *limit = reinterpret_cast<const char *>(c->es_stacklimit);
        if ((limit - reinterpret_cast<const char *>(sp + 1)) / 16 < nwords + StackCushion / 16)
            startup_error(prog_name, "too many command-line arguments for the evaluation stack (see MSTKSIZE)");
        for (word i = 0; i < nwords; i++) {
            const char *w = args[size_t(i) + 2];
            word len = word(std::strlen(w));
            char *s = alcstr(w, len);
            if (s == nullptr)
                fatalerr(0, nullptr);
            dptr nd = reinterpret_cast<dptr>(sp + 1);
            MakeStr(s, len, nd);
            sp += 2;
            c->sp = sp;
        }
        if (operator_llist(int(nwords), &d[1]) != A_Continue)
            fatalerr(0, nullptr);
    }

    c->sp = reinterpret_cast<word *>(&d[1]) + 1;
    ts->glbl_argp = nullptr;

    /* Nothing reads the argument vector once main's list holds copies of
       the words, and the program may end by exit() from deep inside the
       interpreter (stop, a run-time error, on a co-expression's stack),
       where this frame's destructors never run: give it back now. */
    std::vector<char *>().swap(args);
    started_flag = 1;
    interp_slot(0, nullptr);
    c_exit(0);
}
