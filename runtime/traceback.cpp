/*
 * The traceback of a run-time error, the offending-expression line, and
 * the listing of identifiers of the termination dump and `display`.
 *
 * The traceback lists calls from the oldest to the newest, but frames link
 * only from newer to older.  Rather than give up a field of every frame
 * for a forward link (which would leave the chain unusable for whatever
 * runs after the report: the error log, the termination dump, a monitor),
 * the previous-frame links are reversed in place and reversed back while
 * the lines are written.  At every moment each link is either null or
 * points at a frame of the chain, and the newest frame's link is the last
 * one restored, so even a report cut short by an internal error leaves a
 * chain that ends cleanly (if shorter) when walked from the newest frame.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/coexpr.h"
#include "runtime/compare.h"
#include "runtime/valimage.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"
#include "runtime/traceback.h"

static void put_text(FILE *f, const descrip &s)
{
    fwrite(StrLoc(s), 1, size_t(StrLen(s)), f);
}

/* ---------------------------------------------------------- call lines */

/*
 * One call: the callee lies n + 1 descriptors below its frame, its
 * arguments after it.  The call position is inside the caller's invoking
 * instruction, 12 bytes before the return address; the outermost call
 * returns into start-up code outside the program and has no position.
 */
static void call_line(FILE *f, struct proc_frame *pf)
{
    word n = pf->nargs;
    dptr callee = reinterpret_cast<dptr>(pf) - (n + 1);
    const char *at = pf->ipc != nullptr ? pf->ipc - 12 : nullptr;
    word line = ipc_line(at);

    fputs("   ", f);
    if (Pointer(*callee) && BlkLoc(*callee) == nullptr) {
        fputs("????", f);
    } else {
        if (callee->dword == D_Proc)
            put_text(f, BlkLoc(*callee)->proc.pname);
        else
            outimage(f, callee, 0);
        putc('(', f);
        for (word i = 1; i <= n; i++) {
            if (i > 1)
                putc(',', f);
            outimage(f, &callee[i], 0);
        }
        putc(')', f);
    }
    if (line != 0)
        fprintf(f, " from line %d in %s", int(line), ipc_file_name(at));
    putc('\n', f);
}

void traceback(FILE *log)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *c = ts->c;

    /* Newest to oldest becomes oldest to newest. */
    struct proc_frame *older = nullptr;
    for (struct proc_frame *pf = c->pfp; pf != nullptr;) {
        struct proc_frame *next = pf->pfp;
        pf->pfp = older;
        older = pf;
        pf = next;
    }
    /* Walk forward, putting each link back before the frame is shown. */
    struct proc_frame *newer = older, *back = nullptr;
    while (newer != nullptr) {
        struct proc_frame *pf = newer;
        newer = pf->pfp;
        pf->pfp = back;
        back = pf;
        call_line(stderr, pf);
        fflush(stderr);
        if (log != nullptr)
            call_line(log, pf);
    }

    if (log != nullptr) {
        trace_offending_expr(log);
        trace_offending_expr(stderr);
        fputs("\n\n\n", log);
    } else {
        trace_offending_expr(stderr);
    }
}

/* ------------------------------------------------- offending expression */

/* The name a callee is shown by: procedures by name. */
static void callee_text(FILE *f, dptr callee)
{
    if (callee->dword == D_Proc) {
        if (BlkLoc(*callee) == nullptr)
            fputs("???", f);
        else
            put_text(f, BlkLoc(*callee)->proc.pname);
    } else {
        outimage(f, callee, 0);
    }
}

/* A field number as the field-name table has it: from the front when
   non-negative, from the end when negative. */
static void field_text(FILE *f, dptr num)
{
    struct progstate *p = curpstate;
    word nf = p->efnames - p->fnames;
    word i = num->dword == D_Integer ? IntVal(*num) : nf;
    if (i >= 0 && i < nf)
        put_text(f, p->fnames[i]);
    else if (i < 0 && -i <= nf)
        put_text(f, p->efnames[i]);
    else
        fputs("field", f);
}

void trace_offending_expr(FILE *f)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *c = ts->c;
    dptr a = ts->op_args;
    int op = int(c->current_op);

    fputs("   ", f);
    auto img = [f](dptr d) { outimage(f, d, 0); };
    if (a != nullptr) {
        switch (op) {
        case 38:
            fputs("{", f), img(&a[1]), fputs("[", f), img(&a[2]), fputs(":", f), img(&a[3]), fputs("]}", f);
            break;
        case 42:
            fputs("{", f), img(&a[1]), fputs("[", f), img(&a[2]), fputs("]}", f);
            break;
        case 45:
            fputs("{", f), img(&a[1]), fputs(" to ", f), img(&a[2]), fputs(" by ", f), img(&a[3]), fputs("}", f);
            break;
        case 50:
            fputs("{create ..}", f);
            break;
        case 56: case 66: case 72:
            fputs("{suspend ..}", f);
            break;
        case 57:
            fputs("{", f), img(&a[1]), fputs(" . ", f), field_text(f, &a[2]), fputs("}", f);
            break;
        case 61:
            callee_text(f, &a[0]);
            putc('(', f);
            for (word i = 1; i <= ts->op_nargs; i++) {
                if (i > 1)
                    putc(',', f);
                img(&a[i]);
            }
            putc(')', f);
            break;
        case 62:
            fputs("bad keyword reference", f);
            break;
        case 63:
            fputs("limit counter: ", f), img(&a[0]);
            break;
        case 65:
            fputs("[ ... ]", f);
            break;
        case 89:
            img(&a[0]), fputs(" ! ", f), img(&ts->curop_desc);
            break;
        case 117:
            fputs("{", f), img(&a[0]), fputs(" ? ..}", f);
            break;
        case 120:
            fputs("{", f), img(&a[1]), fputs(" @ ", f), img(&a[2]), fputs("}", f);
            break;
        default:
            if (op >= 1 && op <= 47 && operator_block_table[op] != nullptr) {
                struct b_proc *bp = operator_block_table[op];
                if (std::abs(bp->nparam) <= 1) {
                    fputs("{", f), put_text(f, bp->pname), img(&a[1]), fputs("}", f);
                } else {
                    fputs("{", f), img(&a[1]), putc(' ', f), put_text(f, bp->pname), putc(' ', f);
                    img(&a[2]), fputs("}", f);
                }
            }
            break;
        }
    }
    if (c->ipc != nullptr)
        fprintf(f, " from line %d in %s", int(ipc_line(c->ipc)), ipc_file_name(c->ipc));
    putc('\n', f);
    fflush(f);
}

/* ---------------------------------------------------- listing identifiers */

static void ident_line(FILE *f, const descrip &name, dptr value)
{
    fputs("   ", f);
    put_text(f, name);
    fputs(" = ", f);
    outimage(f, value, 0);
    putc('\n', f);
}

int global_name_compare(int i, int j)
{
    struct progstate *p = curpstate;
    return lex_compare(&p->gnames[i], &p->gnames[j]);
}

/* The identifiers of one procedure's frame. */
static void frame_vars(struct b_proc *bp, dptr params, dptr locals, FILE *f)
{
    struct progstate *p = curpstate;
    word np = std::abs(bp->nparam);
    put_text(f, bp->pname);
    fputs(" local identifiers:\n", f);
    for (word i = 0; i < np; i++)
        ident_line(f, bp->lnames[i], &params[i]);
    for (word i = 0; i < bp->ndynam; i++)
        ident_line(f, bp->lnames[np + i], &locals[i]);
    for (word i = 0; i < bp->nstatic; i++)
        ident_line(f, bp->lnames[np + bp->ndynam + i], &p->statics[bp->fstatic + i]);
}

static int global_vars(FILE *f);

int display_native_vars(struct b_coexpr *ce, int count, FILE *f)
{
    struct native_frame nf;
    for (int k = 0; k < count && native_frame_at(ce, k, &nf); k++)
        frame_vars(nf.proc, nf.params, nf.locals, f);
    return global_vars(f);
}

int display_vars(struct proc_frame *pf, dptr argp, int count, FILE *f)
{
    for (int k = 0; k < count && pf != nullptr; k++) {
        /* A frame whose callee slot holds no procedure is being torn
           down; nothing older can be trusted to be listed either. */
        if (argp == nullptr || argp[0].dword != D_Proc)
            break;
        frame_vars(&BlkLoc(argp[0])->proc, argp + 1, pf->locals, f);
        argp = pf->argp;
        pf = pf->pfp;
    }
    return global_vars(f);
}

static int global_vars(FILE *f)
{
    struct progstate *p = curpstate;
    int n = p->n_globals;
    int *order = static_cast<int *>(malloc(sizeof(int) * size_t(n > 0 ? n : 1)));
    if (order == nullptr)
        return Failed;
    for (int i = 0; i < n; i++)
        order[i] = i;
    std::sort(order, order + n, [](int i, int j) { return global_name_compare(i, j) < 0; });
    fputs("\nglobal identifiers:\n", f);
    for (int i = 0; i < n; i++)
        ident_line(f, p->gnames[order[i]], &p->globals[order[i]]);
    fflush(f);
    free(order);
    return Succeeded;
}
