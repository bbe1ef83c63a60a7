/*
 * Co-expressions of compiled programs.
 *
 * A compiled co-expression is the virtual machine's own co-expression
 * block, made, switched to and collected by the virtual machine's code: its
 * refresh block holds copies of the creating procedure's arguments and
 * locals, and its entry point is the C function of the body instead of
 * icode.  When the block's native stack is first entered, the routine in
 * the interpreter slot finds that entry and runs the body here, in a frame
 * laid out on that stack as the compiler wrote it: the locals, the body's
 * temporaries, then the arguments.  So *C, ^C, image, &current, &source,
 * the activator stack and the collector see one kind of co-expression.
 *
 * The run-time library's own per-thread state that compiled code keeps
 * (the frame pointer, the native stack limit, the suspension in progress)
 * belongs to the native stack it was set on; every transfer of control
 * from compiled code keeps it across the switch.
 */
#include <alloca.h>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "compiler/rt/rt_adapt.h"
#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "runtime/threads.h"


/* What a frame keeps for tracebacks under line numbers, after its
   tended descriptors (rt.h). */
struct rt_frame_debug {
    struct b_proc *proc;
    const char *old_fname;
    int old_line;
};

extern "C" {
extern int vqrt_line_info;
extern int vqrt_debug_info;
}
extern __thread int vqrt_line_num;
extern __thread const char *vqrt_file_name;

namespace {

/* What create learns of a body, the same at every creation. */
struct body_shape {
    int ntend;          /* tended descriptors of its frame */
    int frame_bytes;    /* the whole frame */
    word nlocals;       /* the creating procedure's locals */
};

std::mutex shapes_lock;
std::unordered_map<rt_continuation, body_shape> shapes;

bool shape_of(rt_continuation body, body_shape *s)
{
    std::lock_guard<std::mutex> g(shapes_lock);
    auto it = shapes.find(body);
    if (it == shapes.end())
        return false;
    *s = it->second;
    return true;
}

/*
 * The frame each co-expression that left compiled code stopped in, so
 * that variable, display and the *names builtins can read the frames of
 * a co-expression other than the running one.  Threads switch too, so
 * the table is shared under a lock.
 */
std::mutex parked_lock;
struct parked_at {
    struct p_frame *pfp;
    const char *file;
    int line;
};
std::unordered_map<const struct b_coexpr *, parked_at> parked;

/* The compiled code's state of this native stack, kept across a switch. */
struct kept_state {
    rt_native_state native;
    void *susp = rt_current_suspension();
    /* Each co-expression is at its own place in the source: the one it
       switched to must not leave its position behind on return. */
    const char *fname = vqrt_file_name;
    int line = vqrt_line_num;
    struct b_coexpr *self = get_curtstate()->c;
    /* Only frames built with -fd can be read by name, so only then is
       the parked frame worth a locked table entry at every switch. */
    kept_state()
    {
        if (!vqrt_debug_info)
            return;
        std::lock_guard<std::mutex> g(parked_lock);
        parked[self] = parked_at{native.pfp, fname, line};
    }
    ~kept_state()
    {
        rt_set_current_suspension(susp);
        vqrt_file_name = fname;
        vqrt_line_num = line;
        if (!vqrt_debug_info)
            return;
        std::lock_guard<std::mutex> g(parked_lock);
        parked.erase(self);
    }
};

/* The frame of a compiled procedure at level of ce (rt.h's layout: the
   locals first among its tended descriptors, the parameters last, the
   debugging part after them, which only -fd gives). */
bool compiled_frame_at(struct b_coexpr *ce, word level, struct native_frame *nf)
{
    if (!vqrt_debug_info)
        return false;
    parked_at at{nullptr, vqrt_file_name, vqrt_line_num};
    if (ce == get_curtstate()->c) {
        at.pfp = vqrt_pfp;
    } else {
        std::lock_guard<std::mutex> g(parked_lock);
        auto it = parked.find(ce);
        if (it == parked.end())
            return false;
        at = it->second;
    }
    struct p_frame *f = at.pfp;
    const char *file = at.file;
    int line = at.line;
    /* A frame keeps the position its caller was at when it was entered. */
    for (word k = 0; k < level && f != nullptr; k++) {
        if (vqrt_line_info) {
            int n = f->t.num < 1 ? 1 : f->t.num;
            auto *dbg = reinterpret_cast<rt_frame_debug *>(f->t.d + n);
            file = dbg->old_fname;
            line = dbg->old_line;
        }
        f = f->old_pfp;
    }
    if (f == nullptr)
        return false;
    int n = f->t.num < 1 ? 1 : f->t.num;
    auto *dbg = reinterpret_cast<rt_frame_debug *>(f->t.d + n);
    struct b_proc *bp = dbg->proc;
    if (bp == nullptr)
        return false;
    word np = bp->nparam < 0 ? -bp->nparam : bp->nparam;
    nf->proc = bp;
    nf->locals = f->t.d;
    nf->params = f->t.d + (f->t.num - np);
    nf->file = vqrt_line_info && file != nullptr ? file : "";
    nf->line = vqrt_line_info ? line : 0;
    return true;
}

}  // namespace

void rt_install_frame_lookup()
{
    native_program = &rootpstate;
    native_frame_at = compiled_frame_at;
}

/*
 * Called at the start of every fresh native context: when it is a compiled
 * body's, runs the body and never returns; otherwise answers false.
 */
bool rt_start_compiled_body()
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *ce = ts->c;
    if (ce == nullptr || ce->freshblk.dword != D_Refresh)
        return false;
    struct b_refresh *rb = &BlkLoc(ce->freshblk)->refresh;
    auto body = reinterpret_cast<rt_continuation>(rb->ep);
    body_shape s;
    if (ce->ipc != reinterpret_cast<char *>(rb->ep) || !shape_of(body, &s))
        return false;
    ce->ipc = nullptr;

    auto *f = static_cast<struct p_frame *>(alloca(size_t(s.frame_bytes)));
    std::memset(static_cast<void *>(f), 0, size_t(s.frame_bytes));
    dptr d = f->t.d;
    for (int i = 0; i < s.ntend; i++)
        d[i] = nulldesc;
    word nargs1 = (rb->blksize - word(offsetof(b_refresh, elems))) / word(sizeof(descrip)) - rb->nlocals;
    word nargs = nargs1 - 1;
    for (word j = 0; j < rb->nlocals && j < s.ntend; j++)
        d[j] = rb->elems[nargs1 + j];
    dptr args = d + (s.ntend - nargs);
    for (word i = 0; i < nargs; i++)
        args[i] = rb->elems[1 + i];
    f->t.num = s.ntend;
    if (vqrt_line_info) {
        // The body's frame stands for the creating procedure's in a
        // traceback, as the copy of its frame does in the virtual machine.
        auto *dbg = reinterpret_cast<rt_frame_debug *>(d + (s.ntend < 1 ? 1 : s.ntend));
        dbg->proc = &BlkLoc(rb->elems[0])->proc;
        dbg->old_fname = "";
        dbg->old_line = 0;
    }
    f->t.previous = ce->tend;
    ce->tend = &f->t;
    ts->glbl_argp = args;
    vqrt_pfp = f;
    rt_set_current_suspension(nullptr);

    /* The native stack runs down to the limit of the interpreter stack;
       as the interpreter does, stop a cushion short of it. */
    char *base = reinterpret_cast<char *>(ce->es_stackbase);
    char *limit = reinterpret_cast<char *>(ce->es_stacklimit);
    word cushion = (limit - base) / 4;
    if (cushion > 65536)
        cushion = 65536;
    vqrt_cstack_limit = limit + cushion;

    body();
    syserr("a co-expression body returned");
}

/*
 * create: a new co-expression over copies of the current frame's arguments
 * and locals.  The frame of the creator is the current compiled frame; its
 * locals are its first tended descriptors and its arguments those that
 * glbl_argp points at.
 */
extern "C" union block *vqrt_create(rt_continuation body, struct b_proc *proc, int ntend, int frame_bytes)
{
    struct threadstate *ts = get_curtstate();
    word n = proc->nparam < 0 ? -proc->nparam : proc->nparam;
    word m = proc->ndynam > 0 ? proc->ndynam : 0;
    {
        std::lock_guard<std::mutex> g(shapes_lock);
        shapes[body] = body_shape{ntend, frame_bytes, m};
    }
    if (!reserve(Blocks, (n + 1 + m + 64) * word(sizeof(descrip))))
        fatalerr(307, nullptr);
    Tended<1> t;
    struct b_coexpr *ce = alccoexp(0, 0);
    if (ce == nullptr)
        fatalerr(ts->pend_errnum, nullptr);
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &t[0]);
    struct b_refresh *rb = alcrefresh(reinterpret_cast<char *>(body), n + 1, m);
    if (rb == nullptr)
        fatalerr(ts->pend_errnum, nullptr);
    ce = coexp_of(t[0]);
    MakeDesc(D_Refresh, reinterpret_cast<union block *>(rb), &ce->freshblk);
    MakeDesc(D_Proc, reinterpret_cast<union block *>(proc), &rb->elems[0]);
    dptr argp = ts->glbl_argp;
    for (word i = 0; i < n && argp != nullptr; i++)
        rb->elems[1 + i] = argp[i];
    if (vqrt_pfp != nullptr)
        for (word j = 0; j < m; j++)
            rb->elems[n + 1 + j] = vqrt_pfp->t.d[j];
    init_coexp_stack(ce);
    return BlkLoc(t[0]);
}

/* value @ C: the value C produces (A_Continue) or its failure (A_Resume). */
extern "C" int vqrt_activate(dptr val, struct b_coexpr *ce, dptr result)
{
    kept_state keep;
    int rc = activate(val, ce, result);
    return rc == A_Resume ? RtResume : RtContinue;
}

extern "C" struct b_coexpr *vqrt_popact(struct b_coexpr *ce)
{
    return popact(ce);
}

extern "C" void vqrt_co_chng(struct b_coexpr *ncp, dptr valloc, dptr rsltloc, int swtch_typ, int first)
{
    kept_state keep;
    co_chng(ncp, valloc, rsltloc, swtch_typ, first);
}
