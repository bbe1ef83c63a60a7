// Global resolution: the link list and its search along QPATH, the globals
// sections of the linked files, and the reachability pass that drops the
// globals nothing reachable from main or an invocable name uses.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/filenames.h"
#include "common/logfile.h"
#include "translator/driver.h"
#include "translator/linker/linker.h"
#include "translator/linker/linksym.h"

namespace lnk
{

std::deque<lfile> llfiles;
int curlfile = -1;
std::vector<std::string> linvk;  // names of "invocable" lines

// The impl mode of the file being read: OR-ed into its procedures' flags.
static int implmode;

// ===========================================================================
// File names
// ===========================================================================

// `name` with its extension (from the last '.' of its last component)
// replaced by `ext`.
std::string replace_ext(const std::string &name, const char *ext)
{
    size_t slash = name.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    std::string s = (dot != std::string::npos && dot >= base) ? name.substr(0, dot) : name;
    return s + ext;
}

// ===========================================================================
// The link list
// ===========================================================================

static int add_linked_file(const std::string &path)
{
    for (const lfile &lf : llfiles)
        if (lf.lf_name == path)
            return 0;
    llfiles.push_back(lfile{path, "", false, false});
    return 1;
}

/*
 * Adds the ucode file `name` to the link: its ".u1"/".u2" pair, else its
 * ".u" file, in the current directory or along QPATH.  A library that cannot
 * be found ends the translation, as nothing could be linked without it.
 */
int alsolink(const char *name)
{
    char found[MaxPath];
    if (pathfind(found, qpath, name, ".u1") == nullptr && pathfind(found, qpath, name, ".u") == nullptr) {
        size_t n = strlen(name);
        if (n > 0 && name[n - 1] != 'u')
            lquit("cannot resolve reference to file '%.*s' or '%s'", (int)(n - 1), name, name);
        lquit("cannot resolve reference to file '%s'", name);
    }
    return add_linked_file(found);
}

static int lookup_linked_uid(const std::string &uid)
{
    for (const lfile &lf : llfiles)
        if (lf.lf_hasuid && lf.lf_uid == uid)
            return 1;
    return 0;
}

// A section that ends where a further line is owed: damaged or truncated.
static void expect_line(const char *what)
{
    int c = peekline();
    if (c == EOF || c == '\f')
        ubad("unexpected end of ucode in %s", what);
}

// ===========================================================================
// Reading a globals section
// ===========================================================================

/*
 * Reads the globals section of one linked file from `infile`: its version,
 * its identity, and its records, globals, links and invocable names.
 * Answers 0 when the module has already been linked under another path (its
 * entry is then cleared, so every later pass skips it), 1 otherwise.
 */
int readglob(lfile &lf)
{
    const char *name;
    implmode = 0;
    int op = getopc(&name);
    if (op != 105 || strcmp(name, "version") != 0)
        ubad("ucode file %s has no version identification", inname.c_str());
    word v = getstr();
    if (v < 0 || strcmp(lsp(v), UVersion) != 0) {
        std::string found = v < 0 ? "" : lsp(v);
        for (FILE *f : {flog, silent ? nullptr : stderr}) {
            if (f == nullptr)
                continue;
            fprintf(f, "version mismatch in ucode file %s\n", inname.c_str());
            fprintf(f, "\tucode version: %s\n", found.c_str());
            fprintf(f, "\texpected version: %s\n", UVersion);
            fflush(f);
        }
        exit(1);
    }
    newline();

    op = getopc(&name);
    if (op == 115) {  // uid
        int len = readrest();
        std::string uid(lsp(lsfree), len);
        newline();
        if (lookup_linked_uid(uid)) {
            lf.lf_name.clear();
            return 0;
        }
        lf.lf_uid = uid;
        lf.lf_hasuid = true;
        op = getopc(&name);
        if (op < 0)
            return 1;
    }

    for (; op >= 0; op = getopc(&name)) {
        switch (op) {
        case 84: {  // global
            int n = getdec();
            if (n < 0)
                ubad("ill-formed global section in file %s", inname.c_str());
            newline();
            for (int i = 0; i < n; i++) {
                expect_line("global declarations");
                getdec();
                int flags = getoct();
                word gname = getid();
                int nargs = getdec();
                newline();
                // The translator writes only these kinds; a global line claiming
                // to be a record that no record line declared has no constructor.
                if (gname < 0 || lsp(gname)[0] == '\0' || (flags & ~(F_Global | F_Proc | F_Record)) ||
                    (flags & (F_Proc | F_Record)) == (F_Proc | F_Record))
                    ubad("ill-formed global section in file %s", inname.c_str());
                gentry *gp = glocate(gname);
                if (flags & F_Proc) {
                    flags |= implmode;
                    if (gp && gp->g_flag != F_Global)
                        lfatal(lsp(gname), "inconsistent redeclaration");
                    else
                        putglobal(gname, flags, nargs, 0)->g_file = curlfile;
                } else if (gp == nullptr) {
                    if (flags & F_Record)
                        ubad("ill-formed global section in file %s", inname.c_str());
                    putglobal(gname, flags, nargs, 0);
                }
            }
            continue;
        }
        case 104: {  // link
            int len = readrest();
            std::string lname(lsp(lsfree), len);
            newline();
            if (lname.empty())
                ubad("ill-formed global section in file %s", inname.c_str());
            alsolink(lname.c_str());
            continue;
        }
        case 105: {  // record
            word rname = getid();
            int n = getdec();
            newline();
            if (rname < 0 || lsp(rname)[0] == '\0' || n < 0)
                ubad("ill-formed global section in file %s", inname.c_str());
            gentry *gp = glocate(rname);
            if (gp && gp->g_flag > F_Global) {
                lfatal(lsp(rname), "inconsistent redeclaration");
                for (int i = 0; i < n; i++) {
                    expect_line("record declaration");
                    newline();
                }
                continue;
            }
            gp = putglobal(rname, F_Record, n, ++nrecords);
            for (int i = 0; i < n; i++) {
                expect_line("record declaration");
                int pos = getdec();
                word fname = getid();
                newline();
                // Positions run from 0 in order: the constructor block lists the
                // field names by position and must have one at each.
                if (pos != i || fname < 0 || lsp(fname)[0] == '\0')
                    ubad("bad field in record declaration in ucode");
                if (fentry *fp = flocate(fname))
                    for (const rentry &r : fp->f_rlist)
                        if (r.r_gp == gp)
                            ubad("bad field in record declaration in ucode");
                putfield(fname, gp, pos);
            }
            continue;
        }
        case 106: {  // impl
            word w = getstr();
            implmode = (w >= 0 && strcmp(lsp(w), "local") == 0) ? 0 : F_ImpError;
            break;
        }
        case 108:  // trace
            trace = -1;
            break;
        case 110: {  // invocable
            word w = getstr();
            if (w < 0 || lsp(w)[0] == '\0')
                ubad("ill-formed global section in file %s", inname.c_str());
            if (lsp(w)[0] == '0')
                strinv = 1;
            else
                linvk.push_back(lsp(w));
            break;
        }
        default:
            ubad("ill-formed global section in file %s", inname.c_str());
        }
        newline();
    }
    return 1;
}

// ===========================================================================
// Reachability
// ===========================================================================

/*
 * Opens the code section of a linked file: its ".u1" file, or its ".u" file
 * positioned after the form feed (and line end) that ends the globals
 * section.  A file that cannot be opened ends the link, as nothing could
 * be generated without it; a ".u" file that is no ucode is damage.
 */
static FILE *open_code_section(const std::string &path)
{
    inname = replace_ext(path, ".u1");
    FILE *f = fopen(inname.c_str(), "rb");
    if (f)
        return f;
    inname = replace_ext(path, ".u");
    f = fopen(inname.c_str(), "rb");
    if (f == nullptr)
        lquit("cannot open .u or .u1 for %s", path.c_str());
    char head[4];
    if (fread(head, 1, 4, f) != 4 || memcmp(head, "vers", 4) != 0) {
        fclose(f);
        ubad("'%s' is not a ucode file", inname.c_str());
    }
    int c;
    while ((c = getc(f)) != EOF && c != '\f') {
    }
    if (c == '\f' && (c = getc(f)) == '\r')
        getc(f);
    return f;
}

/*
 * Both passes over the code (reachability, then generation) read every file
 * still in the link the same way; a file found damaged in one is left out of
 * the next, since what it declared can no longer be trusted.
 */
void each_code_section(void (*pass)(), void (*undo)())
{
    for (size_t i = 0; i < llfiles.size(); i++) {
        lfile &lf = llfiles[i];
        if (lf.lf_name.empty() || lf.lf_damaged)
            continue;
        curlfile = (int)i;
        qntname = source_name(lf.lf_name);
        lineno = 0;
        nlflag = 0;
        try {
            infile = open_code_section(lf.lf_name);
            pass();
        } catch (const UcodeDamage &) {
            lf.lf_damaged = true;
            if (undo)
                undo();
        }
        if (infile)
            fclose(infile);
        infile = nullptr;
    }
    lineno = 0;
}

// Reads one code section and records, for each procedure, the globals its
// code names.
static void scanfile()
{
    const char *name;
    gentry *curproc = nullptr;
    int count = 0;
    for (int op; (op = getopc(&name)) >= 0; newline()) {
        switch (op) {
        case 101: {  // proc
            word pname = getid();
            curproc = pname < 0 ? nullptr : glocate(pname);
            if (curproc == nullptr)
                ubad("procedure not in global table");
            // The second definition of a procedure was reported as a
            // redeclaration; its code is not the global's.
            if (curproc->g_file >= 0 && curproc->g_file != curlfile) {
                curproc = nullptr;
                newline();
                while ((op = getopc(&name)) >= 0 && op != 103)
                    newline();
                if (op < 0)
                    return;
                break;
            }
            locinit();
            count = 0;
            break;
        }
        case 83: {  // local
            int n = getdec();
            int flags = getoct();
            word lname = getid();
            if (curproc == nullptr)
                ubad("local declaration outside a procedure in ucode");
            if (lname < 0)
                ubad("truncated line in ucode");
            putlocal(n, lname, flags, 0, 0);
            lltable[n].l_flag |= F_Unref;
            break;
        }
        case 80: {  // var
            int n = getdec();
            if (curproc == nullptr || n < 0 || n > nlocal)
                ubad("bad variable index in ucode");
            lentry &lp = lltable[n];
            if ((lp.l_flag & (F_Global | F_Unref)) == (F_Global | F_Unref)) {
                lp.l_flag &= ~F_Unref;
                count++;
            }
            break;
        }
        case 64:  // line: for the messages
            lineno = getdec();
            break;
        case 103:  // end
            if (curproc && count > 0) {
                for (int i = 0; i <= nlocal; i++)
                    if ((lltable[i].l_flag & (F_Global | F_Unref)) == F_Global)
                        curproc->g_refs.push_back(lltable[i].l_global);
            }
            curproc = nullptr;
            break;
        default:
            break;
        }
    }
}

/*
 * Marks `gp` and, through the reference lists, everything its code uses as
 * reachable.  An explicit work list: a long chain of procedures must not
 * exhaust the C stack.
 */
static void reference(gentry *gp)
{
    std::vector<gentry *> work{gp};
    while (!work.empty()) {
        gentry *g = work.back();
        work.pop_back();
        if (!(g->g_flag & F_Unref))
            continue;
        g->g_flag &= ~F_Unref;
        for (gentry *r : g->g_refs)
            work.push_back(r);
    }
}

static void discarding(const char *kind, const char *name)
{
    if (flog) {
        fprintf(flog, "  discarding %s %s\n", kind, name);
        fflush(flog);
    }
    if (!silent)
        fprintf(stderr, "  discarding %s %s\n", kind, name);
}

/*
 * Keeps only the globals reachable from main and the invocable names,
 * numbers the survivors without gaps, drops the fields that only dropped
 * records had, and rebuilds the string space to hold just the kept names.
 */
void scanrefs()
{
    each_code_section(scanfile, nullptr);
    lstatics = 0;

    for (gentry *g = lgfirst; g; g = g->g_next)
        g->g_flag |= F_Unref;
    reference(lgfirst);
    for (const std::string &s : linvk)
        if (gentry *g = glocate(instid(s.c_str())))
            reference(g);

    gentry *prev = nullptr;
    int k = 0;
    nrecords = 0;
    for (gentry *g = lgfirst, *next; g; g = next) {
        next = g->g_next;
        std::vector<gentry *>().swap(g->g_refs);
        if (g->g_flag & F_Unref) {
            if (prev)
                prev->g_next = next;
            else
                lgfirst = next;
            g->g_next = nullptr;
            g->g_index = -1;
            g->g_procid = -1;
            if (verbose > 2 && !(g->g_flag & F_Builtin))
                discarding((g->g_flag & F_Proc)     ? "procedure"
                           : (g->g_flag & F_Record) ? "record   "
                                                    : "global   ",
                           lsp(g->g_name));
        } else {
            g->g_index = k++;
            if (g->g_flag & F_Record)
                g->g_procid = ++nrecords;
            prev = g;
        }
    }
    lglast = prev;

    fentry *fprev = nullptr;
    nfields = 0;
    for (fentry *f = lffirst, *next; f; f = next) {
        next = f->f_nextentry;
        auto &rl = f->f_rlist;
        std::erase_if(rl, [](const rentry &r) { return r.r_gp->g_procid <= 0; });
        std::stable_sort(rl.begin(), rl.end(),
                         [](const rentry &a, const rentry &b) { return a.r_gp->g_procid < b.r_gp->g_procid; });
        if (rl.empty()) {
            f->f_fid = 0;
            if (fprev)
                fprev->f_nextentry = next;
            else
                lffirst = next;
            f->f_nextentry = nullptr;
        } else {
            f->f_fid = ++nfields;
            fprev = f;
        }
    }
    lflast = fprev;

    rehash_tables();
}

}  // namespace lnk
