/*
 * Start-up, exit, errors and the small routines of compiled programs.
 *
 * A compiled program has no icode: `init` makes the virtual machine's
 * program and thread state the way its loader does, but takes the globals,
 * their names and the statics from the arrays the generated code declares
 * (they stay where they are: the collector reads them in place, and the
 * static blocks and strings they point at lie outside every region, so
 * nothing moves them).  Everything else (regions, &main, the standard
 * files, the builtin table) is the virtual machine's own start-up.
 *
 * Run-time errors are reported by the virtual machine's err_msg; the
 * position and the traceback come from the compiled frames through the
 * error-site hook, and err_conv decides whether &error may convert.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unordered_map>

#include "common/sysinfo.h"
#include "compiler/rt/rt_adapt.h"
#include "runtime/compare.h"
#include "runtime/exit.h"
#include "runtime/valimage.h"
#include "runtime/hooks.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/lookup.h"
#include "runtime/monitor.h"
#include "runtime/sys/signals.h"
#include "runtime/trace.h"

struct rt_debug {
    struct b_proc *proc;
    const char *old_fname;
    int old_line;
};

extern "C" {
dptr vqrt_globals, vqrt_eglobals, vqrt_gnames, vqrt_egnames, vqrt_estatics;
struct b_proc *vqrt_op_tbl;
int vqrt_debug_info, vqrt_line_info, vqrt_err_conv, vqrt_largeints = 1, vqrt_typinfer;
__thread const char *vqrt_file_name = "";
__thread int vqrt_line_num;
__thread descrip vqrt_trashcan;
__thread struct p_frame *vqrt_pfp;
__thread char *vqrt_cstack_limit;
__thread int vqrt_pollctr = 400;
/* Written by every generated program; weak so that the library links
   (and its layout check runs) without one. */
extern descrip vqrt_statics[] __attribute__((weak));
extern struct b_proc *vqrt_builtins[] __attribute__((weak));
}

namespace {

/* Room kept below the native stack's limit for the error report itself. */
constexpr size_t StackReserve = 256 * 1024;

void set_stack_limit()
{
    char *here = static_cast<char *>(__builtin_frame_address(0));
    struct rlimit rl;
    size_t size = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        size = size_t(rl.rlim_cur);
    vqrt_cstack_limit = here - (size > 2 * StackReserve ? size - StackReserve : size / 2);
}

/* The program's own blocks of builtins by name, so that proc(name, 0)
   answers the value the program's global of that name holds. */
std::unordered_map<std::string, struct b_proc *> own_builtins;

/* The static blocks are written with their size in words; the collector
   and every routine read bytes.  Each block is fixed once. */
void register_static_block(struct b_proc *bp)
{
    if (bp == nullptr || rt_is_compiled_block(bp))
        return;
    bp->blksize *= word(sizeof(word));
    rt_register_block(bp);
    if (bp->ndynam == -1)
        own_builtins.emplace(std::string(StrLoc(bp->pname), size_t(StrLen(bp->pname))), bp);
}

struct b_proc *own_builtin(struct b_proc *bp)
{
    auto it = own_builtins.find(std::string(StrLoc(bp->pname), size_t(StrLen(bp->pname))));
    return it != own_builtins.end() ? it->second : bp;
}

/* ---- error sites from the compiled frames */

/* The file name of the error position, as the position tables read it. */
char site_name[4096];

/*
 * The position of an error inside a compiled procedure is the current
 * file_name and line_num.  The virtual machine's report reads positions
 * from code addresses, so the current one becomes the one code address
 * of the program's position tables.
 */
int compiled_where(const char **file, word *line)
{
    if (vqrt_pfp == nullptr)
        return 0;
    struct progstate *p = curpstate;
    std::snprintf(site_name, sizeof site_name, "%s", vqrt_file_name != nullptr ? vqrt_file_name : "");
    p->filenms[0].ipc = 0;
    p->filenms[0].fname = 0;
    p->ilines[0].ipc = 0;
    p->ilines[0].line = uint32_t(vqrt_line_num) & 0xffff;
    get_curtstate()->c->ipc = p->code_base;
    *file = site_name;
    *line = vqrt_line_num;
    return vqrt_err_conv ? 1 : 2;
}

/* The debugging part of a frame follows its tended descriptors. */
rt_debug *frame_debug(struct p_frame *f)
{
    int n = f->t.num < 1 ? 1 : f->t.num;
    char *after = reinterpret_cast<char *>(&f->t.d[0]) + sizeof(descrip) * size_t(n);
    return reinterpret_cast<rt_debug *>(after);
}

void call_line(FILE *f, struct p_frame *fr, const char *at_file, int at_line)
{
    fputs("   ", f);
    rt_debug *d = vqrt_debug_info ? frame_debug(fr) : nullptr;
    if (d == nullptr || d->proc == nullptr) {
        fputs("????", f);
    } else {
        fwrite(StrLoc(d->proc->pname), 1, size_t(StrLen(d->proc->pname)), f);
        putc('(', f);
        /* The parameters are the tended slots that glbl_argp pointed at. */
        word np = d->proc->nparam < 0 ? -d->proc->nparam : d->proc->nparam;
        dptr a = fr->t.d + (fr->t.num - np);
        for (word i = 0; i < np; i++) {
            if (i > 0)
                putc(',', f);
            outimage(f, &a[i], 0);
        }
        putc(')', f);
    }
    if (at_line != 0)
        fprintf(f, " from line %d in %s", at_line, at_file);
    putc('\n', f);
}

/*
 * Oldest call first, although frames link only from newer to older: as in
 * the virtual machine's traceback, the links are reversed in place and put
 * back while the lines are written, so a recursion of any depth needs no
 * memory to report.  The position of each call but the first is the one
 * its frame saved on entry.
 */
void compiled_traceback(FILE *log)
{
    struct p_frame *older = nullptr;
    for (struct p_frame *f = vqrt_pfp; f != nullptr;) {
        struct p_frame *next = f->old_pfp;
        f->old_pfp = older;
        older = f;
        f = next;
    }
    struct p_frame *newer = older, *back = nullptr;
    while (newer != nullptr) {
        struct p_frame *f = newer;
        newer = f->old_pfp;
        f->old_pfp = back;
        const char *file = "";
        int line = 0;
        if (vqrt_line_info && back != nullptr) {
            rt_debug *d = frame_debug(f);
            file = d->old_fname;
            line = d->old_line;
        }
        back = f;
        call_line(stderr, f, file, line);
        if (log != nullptr)
            call_line(log, f, file, line);
    }
    if (log != nullptr) {
        trace_offending_expr(log);
        trace_offending_expr(stderr);
        fputs("\n\n\n", log);
    } else {
        trace_offending_expr(stderr);
    }
}

const err_site_hook compiled_site = {compiled_where, compiled_traceback};

}  // namespace

/* ---------------------------------------------------------------- start-up */

extern "C" struct threadstate *vqrt_curtstate(void)
{
    return get_curtstate();
}

extern "C" void vqrt_init_threads(void)
{
    init_threads();
}

extern "C" void vqrt_dynrec_start_set(word n)
{
    rt_set_dynrec_start(n);
}

extern "C" void vqrt_init(char *name, int *, char **, int trace)
{
    init_signal_dispositions();
    is_concurrent = 0;
    word nproc = 0;
    env_integer("NUMBER_OF_PROCESSORS", &nproc, 1, 0);
    vm_nprocessors = nproc;

    curpstate = &rootpstate;
    rootpstate.next = nullptr;
    init_program_state(&rootpstate);
    rt_install_suspension(&rootpstate);
    rt_install_frame_lookup();
    native_builtin = own_builtin;
    rootpstate.tstate = &roottstate;
    init_threadstate(&roottstate);
    pthread_setspecific(tstate_key, &roottstate);
    tls_curtstate = &roottstate;
    prog_name = name;
    global_curtstate = &roottstate;

    uword m = physical_memory(1);
    word mstk_words = mstksize / 8, coexp_words = stksize / 8;
    if (m != 0) {
        ssize = std::max(ssize, word(m / 50));
        abrsize = std::max(abrsize, word(m / 50));
        mstk_words = std::max(mstk_words, word(m / 1600));
        coexp_words = std::max(coexp_words, word(m / 40000));
    }
    vm_mstk_words = mstk_words;
    vm_coexp_words = coexp_words;
    sort_builtin_names();
    init_std_files();
    MakeInt(trace, &rootpstate.k_trace);
    read_env_settings();
    mstksize = std::max(vm_mstk_words, MinMstkWords) * 8;
    stksize = std::max(vm_coexp_words, MinCoexpWords) * 8;

    /*
     * The code area holds only what the run time reads of a program's
     * tables beyond its globals: no records of its field table (compiled
     * code resolves fields itself), no file or line tables.
     */
    constexpr word CodeWords = 8;
    initalloc(CodeWords * 8, &rootpstate);
    struct progstate *p = &rootpstate;
    char *code = p->code_base;
    std::memset(code, 0, CodeWords * 8);
    /* [0,16) the one code address errors are reported at; then one file
       and one line entry for it (filled when an error is reported); then
       the empty record table and field tables. */
    p->filenms = reinterpret_cast<struct ipc_fname *>(code + 16);
    p->efilenms = p->filenms + 1;
    p->ilines = reinterpret_cast<struct ipc_line *>(code + 32);
    p->elines = p->ilines + 1;
    p->string_space = site_name;
    p->ecode = code + 48;
    p->records = reinterpret_cast<word *>(code + 48);
    p->ftabp = reinterpret_cast<int32_t *>(code + 56);
    p->ftabcp = reinterpret_cast<unsigned char *>(code + 56);
    p->ftabsp = reinterpret_cast<int16_t *>(code + 56);
    p->focp = reinterpret_cast<unsigned char *>(code + 56);
    p->fosp = reinterpret_cast<int16_t *>(code + 56);
    p->fo = reinterpret_cast<int32_t *>(code + 56);
    p->ftabwidth = 1;
    p->foffwidth = 1;
    p->bm = code + 56;
    p->fnames = p->efnames = reinterpret_cast<dptr>(code + 64);
    p->globals = vqrt_globals;
    p->eglobals = vqrt_eglobals;
    p->gnames = vqrt_gnames;
    p->egnames = vqrt_egnames;
    p->statics = vqrt_statics != nullptr ? vqrt_statics : vqrt_estatics;
    p->estatics = vqrt_estatics;
    p->n_globals = int32_t(vqrt_eglobals - vqrt_globals);
    p->n_statics = int32_t(p->estatics - p->statics);

    for (dptr g = vqrt_globals; g < vqrt_eglobals; g++)
        if (g->dword == D_Proc)
            register_static_block(&BlkLoc(*g)->proc);
    if (vqrt_builtins != nullptr)
        for (int i = 0; i < p->n_globals; i++)
            register_static_block(vqrt_builtins[i]);

    init_main_coexpr(mstksize);
    /* The interpreter stack of &main stays empty but for one null
       descriptor, so that run-time code that pushes a call above the top
       (signal handlers) finds a valid top and the collector a valid stack. */
    {
        struct b_coexpr *c = roottstate.c;
        *reinterpret_cast<dptr>(c->es_stackbase) = nulldesc;
        c->sp = c->es_stackbase + 1;
        c->pfp = nullptr;
        c->efp = nullptr;
        c->gfp = nullptr;
        c->ilevel = 0;
    }
    init_event_codes();
    methodrec_proc = start_dynrecords();
    if (vm_noerrbuf)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    rootpstate.start_time = elapsed_millis();
    rootpstate.last_start_time = rootpstate.start_time;

    err_site = &compiled_site;
    set_stack_limit();
    errno = 0;
    started_flag = 1;
}

extern "C" void vqrt_fpath_add(const char *dir)
{
    /* Loaded functions are looked for along FPATH, the library's own
       directory last. */
    const char *old = std::getenv("FPATH");
    std::string v = old != nullptr && *old ? std::string(old) + " " + dir : std::string(dir);
    setenv("FPATH", v.c_str(), 1);
}

extern "C" void vqrt_cmd_line(int argc, char **argv, dptr result)
{
    Tended<1> w;
    int n = argc > 1 ? argc - 1 : 0;
    if (!rt_make_list(0, nullptr, result))
        fatalerr(0, nullptr);
    for (int i = 0; i < n; i++) {
        word len = word(std::strlen(argv[i + 1]));
        char *s = alcstr(argv[i + 1], len);
        if (s == nullptr)
            fatalerr(0, nullptr);
        MakeStr(s, len, &w[0]);
        if (c_put(result, &w[0]) == nullptr)
            fatalerr(0, nullptr);
    }
}

extern "C" void vqrt_varargs(dptr argp, int nargs, dptr result)
{
    if (!rt_make_list(nargs, argp, result))
        fatalerr(0, nullptr);
}

extern "C" [[noreturn]] void vqrt_c_exit(int status)
{
    c_exit(status);
}

/* ------------------------------------------------------------------ errors */

static char empty_string_byte;
extern "C" {
char *vqrt_strfree = &empty_string_byte;
}

extern "C" void vqrt_err_msg(int n, dptr v)
{
    rt_err_msg(n, v);
}

extern "C" [[noreturn]] void vqrt_fatalerr(int n, dptr v)
{
    fatalerr(n, v);
}

extern "C" [[noreturn]] void vqrt_syserr(const char *msg)
{
    syserr(msg);
}

extern "C" [[noreturn]] void vqrt_stack_overflow(void)
{
    fatalerr(301, nullptr);
}

/* ---------------------------------------------------------------- tracing */

/* The run time's trace lines (trace.cpp). */
void ctrace(dptr callee, int nargs, dptr args);
void rtrace(dptr callee, dptr value);
void failtrace(dptr callee);
void strace(dptr callee, dptr value);
void atrace(dptr callee);

namespace {

/*
 * The lines &trace asks for, written by the run time's own routines for
 * the procedure of the current compiled frame (which -fd gives its block)
 * at the current position; each line lowers &trace by one, as in the
 * interpreter.  False when there is nothing to trace.
 */
bool trace_due(descrip *callee)
{
    struct p_frame *f = vqrt_pfp;
    word &k = curpstate->k_trace.vword.integr;
    if (f == nullptr || k == 0 || !vqrt_debug_info)
        return false;
    rt_debug *d = frame_debug(f);
    if (d->proc == nullptr)
        return false;
    k--;
    const char *file;
    word line;
    compiled_where(&file, &line);
    /* ctrace reads the position at the code address, the others just
       before it. */
    get_curtstate()->c->ipc = curpstate->code_base + 4;
    MakeDesc(D_Proc, reinterpret_cast<union block *>(d->proc), callee);
    return true;
}

}  // namespace

extern "C" void vqrt_ctrace(void)
{
    descrip callee;
    if (!trace_due(&callee))
        return;
    word np = BlkLoc(callee)->proc.nparam;
    ctrace(&callee, int(np < 0 ? -np : np), get_curtstate()->glbl_argp);
}

extern "C" void vqrt_rtrace(void)
{
    descrip callee;
    if (trace_due(&callee))
        rtrace(&callee, vqrt_pfp->rslt != nullptr ? vqrt_pfp->rslt : &nulldesc);
}

extern "C" void vqrt_failtrace(void)
{
    descrip callee;
    if (trace_due(&callee))
        failtrace(&callee);
}

extern "C" void vqrt_strace(void)
{
    descrip callee;
    if (trace_due(&callee))
        strace(&callee, vqrt_pfp->rslt != nullptr ? vqrt_pfp->rslt : &nulldesc);
}

extern "C" void vqrt_atrace(void)
{
    descrip callee;
    if (trace_due(&callee))
        atrace(&callee);
}

extern "C" void vqrt_poll_event(void)
{
    vqrt_pollctr = vq_hooks.pollevent();
    if (curpstate->interrupt_flags & 4)
        vq_hooks.run_pending_signals();
    if (thread_stop_requested)
        thread_control_safepoint();
}

/* ------------------------------------------------ values and conversions */

extern "C" void vqrt_deref(dptr s, dptr d) { deref(s, d); }
extern "C" struct b_record *vqrt_alcrecd(word n, union block *recptr) { return alcrecd(n, recptr); }
extern "C" int vqrt_cnv_cset(dptr s, dptr d) { return cnv_cset(s, d); }
extern "C" int vqrt_cnv_int(dptr s, dptr d) { return cnv_int(s, d); }
extern "C" int vqrt_cnv_real(dptr s, dptr d) { return cnv_real(s, d); }
extern "C" int vqrt_cnv_str(dptr s, dptr d) { return cnv_str(s, d); }
extern "C" int vqrt_cnv_tcset(struct b_cset *b, dptr s, dptr d) { return cnv_tcset(b, s, d); }
extern "C" int vqrt_cnv_tstr(char *b, dptr s, dptr d) { return cnv_tstr(b, s, d); }
extern "C" int vqrt_cnv_c_str(dptr s, dptr d) { return cnv_c_str(s, d); }
extern "C" int vqrt_cnv_c_int(dptr s, word *d) { return cnv_c_int(s, d); }
extern "C" int vqrt_cnv_c_dbl(dptr s, double *d) { return cnv_c_dbl(s, d); }
extern "C" int vqrt_cnv_ec_int(dptr s, word *d) { return cnv_c_int_exact(s, d); }
extern "C" int vqrt_cnv_eint(dptr s, dptr d) { return cnv_to_int_exact(s, d); }

extern "C" int vqrt_def_cset(dptr s, struct b_cset *df, dptr d) { return def_to_cset(s, df, d); }
extern "C" int vqrt_def_tcset(struct b_cset *b, dptr s, struct b_cset *df, dptr d)
{
    return def_to_tmp_cset(b, s, df, d);
}
extern "C" int vqrt_def_tstr(char *b, dptr s, dptr df, dptr d) { return def_to_tmp_str(b, s, df, d); }
extern "C" int vqrt_def_c_str(dptr s, char *df, dptr d) { return def_c_str(s, df, d); }
extern "C" int vqrt_def_c_int(dptr s, word df, word *d) { return def_c_int(s, df, d); }
extern "C" int vqrt_def_c_dbl(dptr s, double df, double *d) { return def_c_dbl(s, df, d); }

/* &null gives the default; anything else converts. */
extern "C" int vqrt_def_int(dptr s, word df, dptr d)
{
    if (s->dword == D_Null) {
        MakeInt(df, d);
        return 1;
    }
    return cnv_int(s, d);
}
extern "C" int vqrt_def_real(dptr s, double df, dptr d)
{
    if (s->dword == D_Null) {
        MakeReal(df, d);
        return 1;
    }
    return cnv_real(s, d);
}
extern "C" int vqrt_def_str(dptr s, dptr df, dptr d)
{
    if (s->dword == D_Null) {
        *d = *df;
        return 1;
    }
    return cnv_str(s, d);
}
extern "C" int vqrt_def_ec_int(dptr s, word df, word *d)
{
    if (s->dword == D_Null) {
        *d = df;
        return 1;
    }
    return cnv_c_int_exact(s, d);
}
extern "C" int vqrt_def_eint(dptr s, word df, dptr d)
{
    if (s->dword == D_Null) {
        MakeInt(df, d);
        return 1;
    }
    return cnv_to_int_exact(s, d);
}

extern "C" int vqrt_equiv(dptr a, dptr b) { return equiv(a, b); }

/* A substring trapped variable of var; the caller checks for a null block. */
extern "C" void vqrt_substr(dptr result, dptr var, word len, word pos)
{
    struct b_tvsubs *t = alcsubstrtv(len, pos, var);
    result->vword.bptr = reinterpret_cast<union block *>(t);
    result->dword = D_Tvsubs;
}

/*
 * A value returned from a procedure must not be a variable of the frame
 * that goes away (its locals between low and high, or its arguments): such
 * a variable, or a substring of one, is replaced by its value.
 */
extern "C" void vqrt_retderef(dptr r, word *low, word *high)
{
    dptr v = r;
    if (r->dword == D_Tvsubs)
        v = &BlkLoc(*r)->tvsubs.ssvar;
    if (!Var(*v))
        return;
    word *at = reinterpret_cast<word *>(v->vword.descptr) + Offset(*v);
    if (at >= low && at < high)
        deref(r, r);
}

/* ------------------------------------------------------------ field names */

/* The position of a field in a record's constructor, or -1. */
extern "C" int vqrt_fldlookup(struct b_record *rp, const char *name)
{
    struct b_proc *bp = &rp->recdesc->proc;
    size_t len = std::strlen(name);
    for (word i = 0; i < bp->nparam; i++) {
        const descrip &f = bp->lnames[i];
        if (size_t(StrLen(f)) == len && std::memcmp(StrLoc(f), name, len) == 0)
            return int(i);
    }
    return -1;
}

extern "C" int vqrt_view_fldlookup(struct b_record **rp, const char *name)
{
    return vqrt_fldlookup(*rp, name);
}

/*
 * Error n (107 or 207) of the field reference rec.name, reported with the
 * reference as the offending expression, as the virtual machine shows its
 * field operation: the field-name table of a compiled program is empty, so
 * for the report it holds the one name.
 */
extern "C" void vqrt_field_error(int n, dptr rec, const char *name)
{
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    descrip a[3];
    a[0] = nulldesc;
    a[1] = *rec;
    MakeInt(0, &a[2]);
    descrip fname;
    MakeStr(const_cast<char *>(name), word(std::strlen(name)), &fname);
    dptr old_f = p->fnames, old_e = p->efnames, old_args = ts->op_args;
    word old_nargs = ts->op_nargs, old_op = ts->c->current_op;
    p->fnames = &fname;
    p->efnames = &fname + 1;
    ts->op_args = a;
    ts->op_nargs = 2;
    ts->c->current_op = Op_Field;
    err_msg(n, rec);
    p->fnames = old_f;
    p->efnames = old_e;
    ts->op_args = old_args;
    ts->op_nargs = old_nargs;
    ts->c->current_op = old_op;
}

/*
 * The callee obj.name of an invocation, when it is a method: obj is a class
 * object without that field whose methods record (its second field) has
 * it.  The method goes to *method and obj becomes the self to pass (the
 * object's "__s" field when it holds its self apart); answers 1.  Anything
 * else answers 0 and is left to the field reference.
 */
extern "C" int vqrt_method_of(dptr obj, const char *name, dptr method)
{
    if (obj->dword != D_Record)
        return 0;
    struct b_record *rec = &BlkLoc(*obj)->record;
    struct b_proc *c = &rec->recdesc->proc;
    if (c->ndynam != -3 || vqrt_fldlookup(rec, name) >= 0)
        return 0;
    if (c->nparam < 2 || rec->fields[1].dword != D_Record)
        return 0;
    struct b_record *m = &BlkLoc(rec->fields[1])->record;
    int k = vqrt_fldlookup(m, name);
    if (k < 0 || m->fields[k].dword == D_Record)
        return 0;
    *method = m->fields[k];
    const descrip &first = c->lnames[0];
    if (StrLen(first) == 3 && std::memcmp(StrLoc(first), "__s", 3) == 0)
        *obj = rec->fields[0];
    return 1;
}

extern "C" int vqrt_view_self(dptr)
{
    return 0;
}
