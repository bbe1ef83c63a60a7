/*
 * Name lookup of variables and keyword csets, the value-mask test of
 * monitoring, and the dereferencing of returned variables.
 */
#include <cstring>

#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/exit.h"
#include "runtime/hash.h"
#include "runtime/ipcpos.h"
#include "runtime/monitor.h"
#include "runtime/traceback.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"

/*
 * The constant csets of the keywords, complete from the start (a member
 * count in the size word, all bits set here) so that no start-up order can
 * expose a half-built one.
 */
static constexpr uint32_t range_word(int w, int lo, int hi)
{
    uint32_t bits = 0;
    for (int b = 0; b < 32; b++) {
        int c = 32 * w + b;
        if (c >= lo && c <= hi)
            bits |= uint32_t(1) << b;
    }
    return bits;
}

#define RANGE8(lo, hi)                                                                     \
    {range_word(0, lo, hi), range_word(1, lo, hi), range_word(2, lo, hi), range_word(3, lo, hi), \
     range_word(4, lo, hi), range_word(5, lo, hi), range_word(6, lo, hi), range_word(7, lo, hi)}
#define RANGE8X2(lo1, hi1, lo2, hi2)                                                      \
    {range_word(0, lo1, hi1) | range_word(0, lo2, hi2), range_word(1, lo1, hi1) | range_word(1, lo2, hi2), \
     range_word(2, lo1, hi1) | range_word(2, lo2, hi2), range_word(3, lo1, hi1) | range_word(3, lo2, hi2), \
     range_word(4, lo1, hi1) | range_word(4, lo2, hi2), range_word(5, lo1, hi1) | range_word(5, lo2, hi2), \
     range_word(6, lo1, hi1) | range_word(6, lo2, hi2), range_word(7, lo1, hi1) | range_word(7, lo2, hi2)}

struct b_cset k_ascii = {T_Cset, 128, RANGE8(0, 127)};
struct b_cset k_cset = {T_Cset, 256, RANGE8(0, 255)};
struct b_cset k_digits = {T_Cset, 10, RANGE8('0', '9')};
struct b_cset k_lcase = {T_Cset, 26, RANGE8('a', 'z')};
struct b_cset k_ucase = {T_Cset, 26, RANGE8('A', 'Z')};
struct b_cset k_letters = {T_Cset, 52, RANGE8X2('A', 'Z', 'a', 'z')};

/*
 * A variable that names a local or argument of a frame being popped would
 * dangle once the frame is gone: replace it by its value.  A substring of
 * such a variable is judged by the variable it addresses.
 */
void retderef(dptr d, word *low, word *high)
{
    word *addr;
    if (d->dword == D_Tvsubs)
        addr = (word *)BlkLoc(*d)->tvsubs.ssvar.vword.descptr;
    else if (Var(*d) && !Tvar(*d))
        addr = (word *)d->vword.descptr + Offset(*d);
    else
        return;
    if (addr >= low && addr < high)
        deref(d, d);
}

/*
 * Whether an event is reported under the monitor's value mask: a table
 * from one-character event codes to sets of the values wanted.  A code
 * without an entry is always reported; a malformed mask reports nothing.
 */
int in_value_mask(struct progstate *p, int code, dptr value)
{
    if (p->valuemask.dword != D_Table)
        return -8;
    descrip key;
    MakeStr(&allchars[code & 0xff], 1, &key);
    int found;
    union block **link = hash_find(BlkLoc(p->valuemask), &key, hash_value(&key), &found);
    if (!found)
        return -7;
    dptr vals = &(*link)->telem.tval;
    if (vals->dword != D_Set)
        return -8;
    hash_find(BlkLoc(*vals), value, hash_value(value), &found);
    return found ? -7 : -5;
}

int cset_keyword_lookup(const char *name, dptr result)
{
    static const struct { const char *name; struct b_cset *cs; } kw[] = {
        {"ascii", &k_ascii}, {"cset", &k_cset}, {"digits", &k_digits},
        {"letters", &k_letters}, {"lcase", &k_lcase}, {"ucase", &k_ucase},
    };
    if (name[0] != '&')
        return -5;
    for (const auto &k : kw) {
        if (strcmp(name + 1, k.name) == 0) {
            MakeDesc(D_Cset, (union block *)k.cs, result);
            return -7;
        }
    }
    return -5;
}

/* A procedure frame is nine words of header, then the locals as
   descriptors; the layout is the interpreter's. */
static constexpr int ProcFrameHeaderWords = 9;

static dptr frame_local(struct proc_frame *pfp, word i)
{
    return (dptr)((word *)pfp + ProcFrameHeaderWords) + i;
}

static bool name_is(dptr d, const char *name, size_t len)
{
    return size_t(StrLen(*d)) == len && memcmp(StrLoc(*d), name, len) == 0;
}

static void make_var(uword dword, dptr cell, dptr result)
{
    result->dword = dword;
    result->vword.descptr = cell;
}

/*
 * A variable by name, innermost scope first: keywords, then the arguments,
 * locals and statics of the current procedure, then the globals.  Programs
 * use this for variable(name) and the patterns for unevaluated names, so a
 * local must shadow a global exactly as it does in compiled code.
 */
bool (*native_frame_at)(struct b_coexpr *ce, word level, struct native_frame *f);
struct progstate *native_program;
struct b_proc *(*native_builtin)(struct b_proc *bp);

bool native_frames(const struct b_coexpr *ce)
{
    return native_frame_at != nullptr && ce->program == native_program;
}

/* The parameters, locals and statics of bp, its parameters at params and
   its locals at locals; -5 when none has the name. */
static int find_in_scope(struct b_proc *bp, dptr params, dptr locals, const char *name, size_t len, dptr result)
{
    struct progstate *p = curpstate;
    /* Only procedures have local names; builtins and record
       constructors mark themselves with a negative local count. */
    if (bp == nullptr || bp->ndynam < 0)
        return -5;
    word nargs = bp->nparam < 0 ? -bp->nparam : bp->nparam;
    dptr np = bp->lnames;
    for (word i = 0; i < nargs; i++, np++)
        if (name_is(np, name, len)) {
            make_var(D_Var, &params[i], result);
            return 2;
        }
    for (word i = 0; i < bp->ndynam; i++, np++)
        if (name_is(np, name, len)) {
            make_var(D_Var, &locals[i], result);
            return 3;
        }
    for (word i = 0; i < bp->nstatic; i++, np++)
        if (name_is(np, name, len)) {
            make_var(D_Var, &p->statics[bp->fstatic + i], result);
            return 1;
        }
    return -5;
}

int find_variable(const char *name, dptr result)
{
    struct threadstate *ts = get_curtstate();
    struct native_frame nf;
    if (ts->c != nullptr && native_frames(ts->c) && name[0] != '&' &&
        native_frame_at(ts->c, 0, &nf))
        return find_variable_in(name, result, &nf);
    return find_variable_in(name, result, nullptr);
}

int find_variable_in(const char *name, dptr result, const struct native_frame *nf)
{
    struct progstate *p = curpstate;
    struct threadstate *ts = get_curtstate();

    if (name[0] == '&') {
        const char *k = name + 1;
        if (strcmp(k, "error") == 0) make_var(D_Kywdint, &p->k_error, result);
        else if (strcmp(k, "errno") == 0) make_var(D_Kywdint, &ts->k_errno, result);
        else if (strcmp(k, "pos") == 0) make_var(D_Kywdpos, &ts->k_pos, result);
        else if (strcmp(k, "progname") == 0) make_var(D_Kywdstr, &p->k_progname, result);
        else if (strcmp(k, "random") == 0) make_var(D_Kywdint, &ts->k_random, result);
        else if (strcmp(k, "subject") == 0) make_var(D_Kywdsubj, &ts->k_subject, result);
        else if (strcmp(k, "trace") == 0) make_var(D_Kywdint, &p->k_trace, result);
        else if (strcmp(k, "dump") == 0) make_var(D_Kywdint, &k_dump, result);
        else if (strcmp(k, "window") == 0) make_var(D_Kywdwin, &p->k_window, result);
        else if (strcmp(k, "eventvalue") == 0) make_var(D_Var, &p->eventval, result);
        else if (strcmp(k, "eventsource") == 0) make_var(D_Var, &p->eventsource, result);
        else if (strcmp(k, "eventcode") == 0) make_var(D_Var, &p->eventcode, result);
        else return -5;
        return -7;
    }

    size_t len = strlen(name);
    struct b_coexpr *ce = ts->c;
    if (nf != nullptr) {
        int rc = find_in_scope(nf->proc, nf->params, nf->locals, name, len, result);
        if (rc != -5)
            return rc;
    } else if (ce != nullptr && ce->pfp != nullptr && ts->glbl_argp != nullptr) {
        dptr argp = ts->glbl_argp;
        struct b_proc *bp = nullptr;
        if (argp[0].dword == D_Proc)
            bp = &BlkLoc(argp[0])->proc;
        else if (ts->curop_desc.dword == D_Proc)
            bp = &BlkLoc(ts->curop_desc)->proc;
        int rc = find_in_scope(bp, argp + 1, frame_local(ce->pfp, 0), name, len, result);
        if (rc != -5)
            return rc;
    }

    if (p->gnames != nullptr) {
        for (dptr g = p->gnames; g < p->egnames; g++)
            if (name_is(g, name, len)) {
                make_var(D_Var, p->globals + (g - p->gnames), result);
                return 0;
            }
    }
    return -5;
}
