/*
 * Program reflection: globalnames, localnames, staticnames, paramnames,
 * parent, name, variable and display.
 *
 * They read the frames and program states of this or another
 * co-expression.  The names they produce live in the icode's string space
 * and the procedure blocks are static, so a generator may keep pointers to
 * them across its suspensions; the co-expression itself stays in the
 * argument slot, which the collector sees.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/lookup.h"
#include "runtime/progvars.h"
#include "runtime/pstate.h"
#include "runtime/traceback.h"

struct b_coexpr *coexpr_arg(dptr C)
{
    if (C->dword == D_Null)
        return get_curtstate()->c;
    if (C->dword == D_Coexpr)
        return reinterpret_cast<struct b_coexpr *>(BlkLoc(*C));
    err_msg(118, C);
    return nullptr;
}

bool frame_at_level(struct b_coexpr *ce, word level, struct proc_frame **pfp, dptr *argpp)
{
    struct threadstate *ts = get_curtstate();
    struct proc_frame *pf = ce->pfp;
    dptr argp = ce == ts->c ? ts->glbl_argp : ce->es_argp;
    for (word k = 0; k < level && pf != nullptr; k++) {
        argp = pf->argp;
        pf = pf->pfp;
    }
    if (pf == nullptr || argp == nullptr)
        return false;
    *pfp = pf;
    *argpp = argp;
    return true;
}

bool level_arg(dptr d, word *level)
{
    if (!def_c_int(d, 0, level)) {
        err_msg(101, d);
        return false;
    }
    if (*level < 0) {
        err_msg(205, d);
        return false;
    }
    return true;
}

/* The procedure running at `level` of ce, or null when there is none. */
static struct b_proc *proc_at_level(struct b_coexpr *ce, word level)
{
    struct proc_frame *pf;
    dptr argp;
    struct native_frame nf;
    if (native_frames(ce))
        return native_frame_at(ce, level, &nf) ? nf.proc : nullptr;
    if (!frame_at_level(ce, level, &pf, &argp) || argp[0].dword != D_Proc)
        return nullptr;
    return &BlkLoc(argp[0])->proc;
}

/* Suspend each of the n names in turn; fail after the last. */
static int generate_names(dptr argv, const descrip *names, word n)
{
    for (word i = 0; i < n; i++) {
        argv[0] = names[i];
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

int Zglobalnames(dptr argv)
{
    struct b_coexpr *ce = coexpr_arg(&argv[1]);
    if (ce == nullptr)
        return A_Resume;
    struct progstate *p = ce->program;
    return generate_names(argv, p->gnames, p->egnames - p->gnames);
}

enum class NameKind { Locals, Statics, Params };

/*
 * The procedure whose names are wanted: C itself when it is a procedure,
 * else the one at level i of the co-expression C.  Null when the call
 * fails (an error, when one applies, has been raised).
 */
static struct b_proc *names_proc(dptr argv, NameKind kind)
{
    if (argv[1].dword == D_Proc) {
        struct b_proc *bp = &BlkLoc(argv[1])->proc;
        if (kind == NameKind::Statics && bp->ndynam < 0) {
            err_msg(118, &argv[1]);
            return nullptr;
        }
        return bp;
    }
    struct b_coexpr *ce = coexpr_arg(&argv[1]);
    if (ce == nullptr)
        return nullptr;
    word level;
    if (!level_arg(&argv[2], &level))
        return nullptr;
    return proc_at_level(ce, level);
}

/* Parameters, then locals, then statics lie in the block's name array;
   builtins and record constructors (negative local count) have only what
   their parameter count says, and builtins not even that. */
static int names_of(dptr argv, NameKind kind)
{
    struct b_proc *bp = names_proc(argv, kind);
    if (bp == nullptr)
        return A_Resume;
    word np = bp->nparam < 0 ? -bp->nparam : bp->nparam;
    switch (kind) {
    case NameKind::Params:
        if (bp->ndynam == -1)
            return A_Resume;
        return generate_names(argv, bp->lnames, np);
    case NameKind::Locals:
        if (bp->ndynam < 1)
            return A_Resume;
        return generate_names(argv, bp->lnames + np, bp->ndynam);
    case NameKind::Statics:
        if (bp->ndynam < 0 || bp->nstatic < 1)
            return A_Resume;
        return generate_names(argv, bp->lnames + np + bp->ndynam, bp->nstatic);
    }
    return A_Resume;
}

int Zlocalnames(dptr argv) { return names_of(argv, NameKind::Locals); }
int Zstaticnames(dptr argv) { return names_of(argv, NameKind::Statics); }
int Zparamnames(dptr argv) { return names_of(argv, NameKind::Params); }

int Zparent(dptr argv)
{
    struct b_coexpr *ce = coexpr_arg(&argv[1]);
    if (ce == nullptr)
        return A_Resume;
    struct progstate *loader = ce->program->monitor;
    if (loader == nullptr || loader->mainhead == nullptr)
        return A_Resume;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(loader->mainhead), &argv[0]);
    return A_Continue;
}

/*
 * name(v, C): the name of the variable v as C's program knows it.  Names
 * come from the program's own tables, so that program is made current
 * for the lookup and put back on every way out.
 */
int Zname(dptr argv)
{
    if (!Qual(argv[2]) && (argv[2].dword & F_Variable))
        deref(&argv[2], &argv[2]);
    constexpr uword VarFlags = F_Nqual | F_Variable | F_Pointer;
    if ((argv[1].dword & VarFlags) != VarFlags) {
        err_msg(111, &argv[1]);
        return A_Resume;
    }
    struct b_coexpr *ce = coexpr_arg(&argv[2]);
    if (ce == nullptr)
        return A_Resume;
    struct progstate *saved = curpstate;
    curpstate = ce->program;
    int rc = get_name(&argv[1], &argv[0]);
    curpstate = saved;
    if (rc == RunError) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    return A_Continue;
}

/*
 * variable(s, C, i, x): the variable named s as the procedure at level i
 * of C sees it.  The lookup reads the current co-expression's frame and
 * the thread's argument pointer, so both are pointed at the frame wanted
 * for the lookup alone (it allocates nothing, so nothing can see them
 * meanwhile) and restored before anything else happens.
 *
 * A parameter, local or static of another co-expression is handed out as
 * its value, never as a variable.  Parameters and locals live on that
 * co-expression's stack: once it runs on, it may return from the
 * procedure and reuse the cell, and once it is unreachable the collector
 * frees its block while nothing would keep a variable into it from
 * dangling.  With x nonzero only a static, which lives as long as its
 * program, is given as a trapped variable of C's program; a parameter or
 * local is given as without x.  In the running co-expression a plain
 * variable is safe: a procedure's return dereferences any variable into
 * the frame it leaves, and a transfer to another co-expression any
 * variable into the stack it leaves.
 */
int Zvariable(dptr argv)
{
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    word level, x;
    if (!def_c_int(&argv[3], 0, &level)) {
        err_msg(101, &argv[3]);
        return A_Resume;
    }
    if (!def_c_int(&argv[4], 0, &x)) {
        err_msg(101, &argv[4]);
        return A_Resume;
    }
    if (level < 0) {
        err_msg(205, &argv[3]);
        return A_Resume;
    }
    struct b_coexpr *ce = coexpr_arg(&argv[2]);
    if (ce == nullptr)
        return A_Resume;
    char name[MaxCvtLen];
    if (StrLen(argv[1]) >= word(sizeof name))
        return A_Resume;   /* longer than any identifier */
    std::memcpy(name, StrLoc(argv[1]), size_t(StrLen(argv[1])));
    name[StrLen(argv[1])] = '\0';

    struct threadstate *ts = get_curtstate();
    struct b_coexpr *cur = ts->c;
    bool other = ce != cur;
    struct proc_frame *pf;
    dptr argp;
    descrip var;
    int rc;
    struct native_frame nf;
    if (native_frames(ce)) {
        /* Compiled code: the frame is described by its run time, and the
           lookup is told it rather than reading the current one. */
        if (!native_frame_at(ce, level, &nf))
            return A_Resume;
        struct progstate *saved_prog = curpstate;
        curpstate = ce->program;
        rc = find_variable_in(name, &var, &nf);
        curpstate = saved_prog;
    } else {
    if (!frame_at_level(ce, level, &pf, &argp))
        return A_Resume;

    struct progstate *saved_prog = curpstate;
    struct proc_frame *saved_pfp = cur->pfp;
    dptr saved_argp = ts->glbl_argp;
    curpstate = ce->program;
    cur->pfp = pf;
    ts->glbl_argp = argp;
    rc = find_variable(name, &var);
    curpstate = saved_prog;
    cur->pfp = saved_pfp;
    ts->glbl_argp = saved_argp;
    }

    if (rc == -5)
        return A_Resume;
    if (x != 0 && rc == 1) {
        struct b_tvmonitored *tp = alcmonitortv(&var, ce->program);
        if (tp == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        MakeDesc(D_Tvmonitored, reinterpret_cast<union block *>(tp), &argv[0]);
        return A_Continue;
    }
    if (other && (rc == 1 || rc == 2 || rc == 3))
        deref(&var, &argv[0]);
    else
        argv[0] = var;
    return A_Continue;
}

/* ---------------------------------------------------------------- display */

/*
 * display(i, f, C): the header line of C, then the identifiers of up to i
 * levels of C and every global of C's program, written to f.
 *
 * The listing is written by the routine the termination dump uses, to a C
 * stream; a compressed file has none, so its text is gathered in memory
 * and written through the file's own stream afterwards.  Kinds with
 * writers of their own (windows, sockets, ...) are refused the way write
 * refuses them.
 */
int Zdisplay(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    word count;
    if (!def_c_int(&argv[1], ts->k_level, &count)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (argv[2].dword == D_Null)
        MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_errout), &argv[2]);
    else if (argv[2].dword != D_File) {
        err_msg(105, &argv[2]);
        return A_Resume;
    }
    struct b_file *f = &BlkLoc(argv[2])->file;
    struct b_coexpr *ce = coexpr_arg(&argv[3]);
    if (ce == nullptr)
        return A_Resume;
    if (curpstate->gnames == nullptr) {
        err_msg(402, nullptr);
        return A_Resume;
    }
    if (!(f->status & Fs_Write)) {
        err_msg(213, &argv[2]);
        return A_Resume;
    }
    if (count < 0) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }
    if (count > ts->k_level)
        count = ts->k_level;
    constexpr word OwnWriters = Fs_Window | Fs_Socket | Fs_Messaging | Fs_ProcPipe | Fs_Dbm | Fs_ODBC | Fs_Directory;
    if (f->status & OwnWriters) {
        err_msg(174, &argv[2]);
        return A_Resume;
    }

    bool compressed = (f->status & Fs_Compress) != 0;
    char *text = nullptr;
    size_t textlen = 0;
    FILE *out = compressed ? open_memstream(&text, &textlen) : static_cast<FILE *>(f->fd.fp);
    if (out == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }

    /* The header names the co-expression whose variables follow. */
    std::fprintf(out, "%s_%ld(%ld)\n\n", (ce->status & Ts_Thread) ? "thread" : "co-expression", long(ce->id),
                 long(ce->size));
    std::fflush(out);

    int rc = Failed;
    bool listed = false;
    if (native_frames(ce)) {
        struct progstate *saved = curpstate;
        curpstate = ce->program;
        rc = display_native_vars(ce, int(count), out);
        curpstate = saved;
        listed = true;
    } else if (ce == ts->c) {
        rc = display_vars(ce->pfp, ts->glbl_argp, int(count), out);
        listed = true;
    } else if (ce->pfp != nullptr && ce->es_argp != nullptr) {
        /* The names of the globals are those of C's program; listing
           writes and never allocates, so nothing else runs meanwhile. */
        struct progstate *saved = curpstate;
        curpstate = ce->program;
        rc = display_vars(ce->pfp, ce->es_argp, int(count), out);
        curpstate = saved;
        listed = true;
    }

    bool write_error = false;
    if (compressed) {
        std::fclose(out);
        gzFile gz = static_cast<gzFile>(f->fd.fp);
        for (size_t done = 0; done < textlen;) {
            unsigned chunk = unsigned(textlen - done > (1u << 30) ? (1u << 30) : textlen - done);
            if (gzwrite(gz, text + done, chunk) <= 0) {
                write_error = true;
                break;
            }
            done += chunk;
        }
        std::free(text);
    } else {
        write_error = std::ferror(out) != 0;
    }
    if (write_error) {
        err_msg(214, &argv[2]);
        return A_Resume;
    }
    if (!listed)
        return A_Resume;
    if (rc != Succeeded) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}
