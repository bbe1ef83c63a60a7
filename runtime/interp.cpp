/*
 * The interpreter loop: fetch a 32-bit opcode, dispatch, carry out the
 * instruction on the current co-expression's stack and frames.
 *
 * Goal-directed evaluation is expressed entirely in frames (interp.h):
 * failure goes to the most recent generator frame, or else to the failure
 * address of the current expression frame; a builtin, operator or keyword
 * that can produce more values suspends by calling the interpreter
 * recursively, so that its C frame stays alive while the expression goes
 * on.  Each invocation of this routine is one level (`ilevel`); a frame made
 * at an outer level can only be removed by returning to that level, which is
 * what the unwinding answers 2 to 6 do.
 *
 * Registers: `sp` and `ipc` live in locals and are written back to the
 * co-expression block before every call out of the loop (SyncOut), so that
 * the collector, the error report and nested interpreters always see them;
 * pfp, efp, gfp and ilevel are read and written in the block directly.
 *
 * With GCC the loop dispatches by computed goto through a table of label
 * addresses; defining VEQENT_SWITCH_DISPATCH (or another compiler) gives a
 * plain switch over the same instruction bodies.  The sanitizer build takes
 * the switch, so that the tests run both forms.
 *
 * The loop is one template instantiated twice: `interp`, the plain loop,
 * and `interp_monitored`, the loop of a program whose monitor wants
 * interpreter events.  Every event report is written inside the one body
 * under `Monitored`, a constant of each instantiation, so the plain loop
 * compiles to exactly the code it would be without monitoring, and the two
 * loops can never execute an instruction differently.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/opcodes.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/fused.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/lookup.h"
#include "runtime/monitor.h"
#include "runtime/ops/opdispatch.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"
#include "runtime/hooks.h"
#include "runtime/debug.h"
#include "runtime/interp_macros.h"
#include "runtime/sys/signals.h"


/*
 * The stack check of every operation that pushes more than a handful of
 * words.  Evaluation stack overflow must be reported as an error that
 * &error cannot turn into failure: the program has lost its place.
 */
void check_stack(const void *last, word cushion)
{
    struct threadstate *ts = get_curtstate();
    const char *limit = reinterpret_cast<const char *>(ts->c->es_stacklimit);
    if (limit - static_cast<const char *>(last) < cushion)
        fatalerr(301, nullptr);
}

/*
 * Where the stack segment of the current expression begins: just after the
 * most recent generator frame, else after the expression frame, else (an
 * expression at the top of a procedure body) after the procedure's locals.
 * Suspension duplicates this segment, so that the suspended generator's
 * own view of the stack stays intact below its frame.
 */
static word *segment_start(struct gen_frame *gf, struct expr_frame *ef, struct proc_frame *pf, dptr argp,
                           struct b_coexpr *c)
{
    if (gf != nullptr)
        return reinterpret_cast<word *>(gf) + gen_frame_words(gf);
    if (ef != nullptr)
        return reinterpret_cast<word *>(ef) + 4;
    if (pf != nullptr && argp != nullptr && argp->dword == D_Proc)
        return reinterpret_cast<word *>(pf) + ProcFrameWords + 2 * BlkLoc(*argp)->proc.ndynam;
    return c->es_stackbase;
}

/*
 * Copy the words first..last (inclusive) to dest and answer the last word
 * written; `limit`, the stack limit of the co-expression the loop runs,
 * must lie `cushion` bytes beyond it.  The limit comes from the caller,
 * which holds it already: every in-loop range resumed copies a segment.
 */
static word *dup_segment(word *dest, word *first, word *last, word extra_words, word cushion,
                         const word *limit)
{
    word n = last - first + 1;
    if (n < 0)
        n = 0;
    if (reinterpret_cast<const char *>(limit) - reinterpret_cast<const char *>(dest + n + extra_words - 1) < cushion)
        fatalerr(301, nullptr);
    /* The segment lies wholly below dest, and is mostly a few
       descriptors: a plain forward copy beats a call of memmove. */
    for (word i = 0; i < n; i++)
        dest[i] = first[i];
    return dest + n - 1;
}

/*
 * Dereference a variable in place.  A plain variable, list element or
 * record field of an unmonitored program is read here: that is all the
 * routine would do, and an operand is dereferenced on nearly every
 * operator.  A monitor must see every dereference, and the other kinds of
 * variable have work of their own, so those go through the routine table.
 */
__attribute__((always_inline)) static inline bool deref_plain(dptr d)
{
    if (d->dword == D_Var) {
        *d = *d->vword.descptr;
        return true;
    }
    /* A list element or record field: a slot inside its block, unless
       the block is a packed array, whose elements the routine must make
       into descriptors. */
    if ((d->dword & D_Tvar) == D_Var) {
        union block *bp = BlkLoc(*d);
        if (bp->title != T_Intarray && bp->title != T_Realarray) {
            *d = *reinterpret_cast<dptr>(reinterpret_cast<word *>(bp) + Offset(*d));
            return true;
        }
    }
    return false;
}

static inline void deref_in_place(dptr d, bool unmonitored)
{
    if (!Qual(*d) && (d->dword & F_Variable)) {
        if (unmonitored && deref_plain(d))
            return;
        deref(d, d);
    }
}

/* Exchange &subject and &pos with a procedure's saved scanning
   environment (the two descriptors that begin-scanning saved). */
static inline void swap_scan_env(struct threadstate *ts, dptr env)
{
    descrip t = ts->k_subject;
    ts->k_subject = env[0];
    env[0] = t;
    t = ts->k_pos;
    ts->k_pos = env[1];
    env[1] = t;
}

/*
 * A generator frame of kind G_Oper made by the loop itself for an in-loop
 * toby (there is no suspended routine to answer A_Resume to) carries its
 * resume address with bit 0 set: instruction addresses are multiples of 4,
 * and nothing but the failure of this loop reads the resume address, so
 * the frame keeps the layout and kind every walker of the stack expects.
 */
static inline char *loop_gen_ipc(char *ipc)
{
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(ipc) | 1);
}
static inline bool is_loop_gen(const struct gen_frame *gf)
{
    return reinterpret_cast<uintptr_t>(gf->ipc) & 1;
}
static inline char *resume_ipc(const struct gen_frame *gf)
{
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(gf->ipc) & ~uintptr_t(3));
}

/*
 * Bit 1 of the same address marks the commonest loop of all, `every v :=
 * i to j do ...` with v a plain variable: the toby is followed by `asgn;
 * pop`, and its segment is just the assignment's result slot, v and the
 * toby's result.  Each resumption of such a loop would copy those three
 * descriptors above the frame only for the assignment to store the value
 * into v and the pop to drop them again, so the plain loop's failure does
 * both itself and goes on after the pop, with the stack just above the
 * frame, where the two instructions would have left it.
 */
static inline char *assigning_loop_ipc(char *ipc)
{
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(ipc) | 3);
}
static inline bool is_assigning_loop(const struct gen_frame *gf)
{
    return reinterpret_cast<uintptr_t>(gf->ipc) & 2;
}

static inline uint32_t fetch_op(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

static inline word fetch_word(const char *p)
{
    word v;
    std::memcpy(&v, p, 8);
    return v;
}

/* The opcode word of the instruction whose operand is at opnd: the word
   before it, or the one before the noop pad. */
static inline char *mark_opword(char *opnd)
{
    return fetch_op(opnd - 4) == Op_Noop ? opnd - 8 : opnd - 4;
}

/*
 * `mark0; a op b; unmark`, whose mark0's word ends at p, with op a fused
 * comparison: the test of an if or a while.  On two small integers it
 * leaves the stack as it found it when the comparison succeeds and fails
 * as the frame it opened would fail, so the loop needs no frame for it:
 * 1 for success, 0 for failure, with *unmark the unmark's address; -1 when
 * the instructions must run (another sequence, or other operands).
 */
__attribute__((always_inline)) static inline int fused_test(const char *p, struct b_coexpr *c, struct threadstate *ts, const char **unmark)
{
    uint32_t t = fetch_op(p);
    if (t < FusedBase + 2 * 12 || t > FusedMax)
        return -1;
    const char *fp = fused_operands(p + 4);
    if (fetch_op(fp + FusedEnd) != Op_Unmark)
        return -1;
    word a, b, v;
    /* One case for each comparison and pair of operand kinds, so that
       the operands are read and compared with no test of their kinds
       or of the operator left: one jump instead of three switches. */
    switch (t) {
#define FUSED_TEST_CASE(o, k1, k2)                                                       \
    case FusedBase + (o) * 12 + (k1) * 4 + (k2):                                         \
        if ((o) < 2 || !fused_int((k1), fetch_word(fp), c, ts, &a) ||                    \
            !fused_int((k2), fetch_word(fp + FusedV2Operand), c, ts, &b))                \
            return -1;                                                                   \
        *unmark = fp + FusedEnd;                                                         \
        return fused_compute(fused_operators[o], a, b, &v) == FP_Value;
        FUSED_FORMS(FUSED_TEST_CASE)
#undef FUSED_TEST_CASE
    default:
        return -1;
    }
}

/*
 * `arg n; pret`, `local n; pret` or `int n; pret` at q, the instructions
 * after a mark, k being q's opcode: a return of a value that cannot fail, so that the mark's
 * frame would only be made for the return to remove it.  True with the
 * value the return would give (a value of the frame, read as the return
 * reads it) in *out.
 */
__attribute__((always_inline)) static inline bool simple_return_value(const char *q, uint32_t k, struct b_coexpr *c, struct threadstate *ts,
                                       descrip *out)
{
    if (k != Op_Arg && k != Op_Local && k != Op_Int)
        return false;
    const char *o = fused_operands(q);
    if (fetch_op(o + 8) != Op_Pret)
        return false;
    word n = fetch_word(o);
    if (k == Op_Int) {
        out->dword = D_Integer;
        out->vword.integr = n;
        return true;
    }
    *out = k == Op_Arg ? ts->glbl_argp[n + 1] : c->pfp->locals[n];
    return !is_variable(*out);
}

[[noreturn]] static void unimplemented_opcode(int32_t op)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "unimplemented opcode: %ld (0x%08x)\n", long(op), unsigned(op));
    syserr(buf);
}

/* ------------------------------------------------------------- monitoring */

/*
 * The position events of the monitored loop, before the instruction at ipc:
 * the program's line-table cursor follows execution, so that instructions
 * within one entry cost one comparison, and straight-line code steps to the
 * next entry without a search.  A new line is event 188, a new position
 * word (syntax and column above the line) event 187.  The caller has stored
 * the registers: both reports hand control to the monitor.
 */
static void position_events(struct threadstate *ts, const char *ipc)
{
    struct progstate *p = curpstate;
    if (ipc < p->code_base || ipc >= p->ecode || p->ilines >= p->elines)
        return;
    word off = ipc - p->code_base;
    const struct ipc_line *cur = p->current_line_ptr;
    const struct ipc_line *end = p->elines;
    if (cur != nullptr && cur->ipc <= off && (cur + 1 >= end || off < cur[1].ipc))
        return;
    if (ts->pollctr-- == 0)
        ts->pollctr = vq_hooks.pollevent();
    if (cur != nullptr && cur + 1 < end && off >= cur[1].ipc && (cur + 2 >= end || off < cur[2].ipc)) {
        cur++;
    } else {
        /* The last entry whose offset is not above off. */
        const struct ipc_line *lo = p->ilines, *hi = end;
        while (hi - lo > 1) {
            const struct ipc_line *mid = lo + (hi - lo) / 2;
            if (mid->ipc <= off)
                lo = mid;
            else
                hi = mid;
        }
        if (lo->ipc > off)
            return;
        cur = lo;
    }
    p->current_line_ptr = const_cast<struct ipc_line *>(cur);
    word pos = cur->line;
    ts->mon_lineword = pos;
    word line = pos & 0xffff;
    if (line != (ts->mon_lastline & 0xffff) && line != 0)
        report_event_int(E_Line, line);
    if (pos != ts->mon_lastline) {
        ts->mon_lastline = pos;
        if ((pos >> 16) != 0)
            report_event_int(E_Position, pos);
    }
}

/* The stack depth of the events that give one: words from the stack base
   of the current co-expression to the top. */
static inline word stack_depth(struct threadstate *ts, const word *sp)
{
    return sp - ts->stackbase;
}

/*
 * A procedure leaves with generators still suspended inside it: each is
 * reported as it is discarded, the frames inside suspended procedures too.
 */
static void report_procedure_removals(struct b_coexpr *c)
{
    struct expr_frame *ef = c->efp;
    struct gen_frame *gf = c->gfp;
    while ((ef = report_removed_frames(ef, gf)) != nullptr) {
        gf = ef->gfp;
        ef = ef->efp;
    }
}

template <bool Monitored>
LOOP_ATTRIBUTES static int interp_loop(int fsig, dptr cargp)
{
#if VQ_COMPUTED_GOTO
    static const void *const opcode_labels[] = {
#define OPCODE(id, name, number, kind, operand) &&L_##id,
#define VMOP(id, name, number, operand) &&L_##id,
#include "common/opcodes.def"
                                                &&bad_opcode};
#define FUSED_ADDR(o, k1, k2) &&L_F##o##_##k1##_##k2,
#define SUBSC_F_ADDR(vk, oi, k1, k2) &&L_SF##vk##_##oi##_##k1##_##k2,
#define SUBSC_V_ADDR(vk, k) &&L_SV##vk##_##k,
#define SUBSC_S_ADDR(vk, oi, oi2) &&L_SS##vk##_##oi##_##oi2,
#define MT_ADDR(o, k1, k2) &&L_MT##o##_##k1##_##k2,
#define MR_ADDR(o, k1, k2) &&L_MR##o##_##k1##_##k2,
    static const void *const disptab[CodeMax + 1] = {OPCODE_SLOTS &&L_PnullLocal, &&L_PnullArg,
                                                     &&L_PnullAddr, &&L_PnullDone,
                                                     FUSED_FORMS(FUSED_ADDR) &&L_PnullPnullLocal,
                                                     &&L_PnullPnullArg, &&L_PnullPnullAddr,
                                                     SUBSC_FUSED_FORMS(SUBSC_F_ADDR) SUBSC_VAR_FORMS(SUBSC_V_ADDR)
                                                     SUBSC_SUM3_FORMS(SUBSC_S_ADDR) MARK_TEST_FORMS(MT_ADDR)
                                                     MARK_TEST_FORMS(MR_ADDR) &&L_MarkPair};
#undef FUSED_ADDR
#undef SUBSC_F_ADDR
#undef SUBSC_V_ADDR
#undef SUBSC_S_ADDR
#undef MT_ADDR
#undef MR_ADDR
#endif
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *c = ts->c;
    word *slimit = c->es_stacklimit;   /* c's, kept in a register for Room */
    word *sp;
    char *ipc;
    uint32_t op = uint32_t(c->current_op);   /* unsigned: one test bounds the dispatch */
    bool unmonitored;                  /* the event mask is &null: see checkpoint */
    int rc;
    dptr argv;
    int nargs;
    word w;
    /* The operands of every fused form, declared once: the sanitizer
       build gives each case's own addressable locals slots of their own,
       and a frame that large runs a co-expression's native stack out. */
    word fused_a, fused_b;
    descrip fused_ix;                  /* a subscript form's index */
    const descrip *elem_;              /* the slot a subscript found, if any */
    struct expr_frame *ef;
    struct gen_frame *gf;
    struct proc_frame *pf;
    descrip callee;                    /* the monitored loop's copy of a callee */
    descrip retval;                    /* what a return without the routine gives */
    (void)callee;

    /*
     * A co-expression's native stack grows down towards its evaluation
     * stack; once the C stack of this call reaches the evaluation stack's
     * area (with a quarter of it, at most 64K, as cushion) further native
     * calls would overwrite it.
     */
    {
        /* The frame address, not a local's: the sanitizer build may keep
           locals on a heap-allocated stack of its own. */
        char *probe = static_cast<char *>(__builtin_frame_address(0));
        char *base = reinterpret_cast<char *>(c->es_stackbase);
        char *limit = reinterpret_cast<char *>(c->es_stacklimit);
        if (c != rootpstate.mainhead && base < limit) {
            word cushion = (limit - base) / 4;
            if (cushion > 65536)
                cushion = 65536;
            if (probe > base && probe < limit + cushion)
                fatalerr(308, nullptr);
        }
    }

    if (Monitored) {
        /* The registers as the caller stored them, so that the reports
           store them back unchanged. */
        sp = c->sp;
        ipc = c->ipc;
        unmonitored = curpstate->eventmask.dword == D_Null;
        EvInt(E_Entry, fsig);
        EvInt(E_StackDepth, stack_depth(ts, sp));
    }
    if (ts->pollctr-- == 0)
        ts->pollctr = vq_hooks.pollevent();
    c->ilevel++;

    if (Monitored && fsig != 0) {
        /* The suspended value, dereferenced whether or not the event is
           wanted (the dereference is itself an event a monitor may want). */
        ts->curop_desc = cargp[0];
        if (!Qual(ts->curop_desc) && (ts->curop_desc.dword & F_Variable))
            deref(&ts->curop_desc, &ts->curop_desc);
        EvDesc(fsig == G_Scan ? E_ScanSusp : fsig == G_Func ? E_FuncSusp : E_OperSusp, &ts->curop_desc);
        ts->curop_desc = nulldesc;
    }

    if (fsig != 0) {
        /*
         * A routine suspends: make a generator frame above the stack, then
         * duplicate the current expression's segment up to the routine's
         * result slot, so that the expression continues with the value on
         * top while everything the routine may be resumed with stays
         * intact below the frame.
         */
        sp = c->sp;
        gf = reinterpret_cast<struct gen_frame *>(sp + 1);
        check_stack(sp + GenFrameWords, SuspendCushion);
        gf->kind = fsig;
        gf->efp = c->efp;
        gf->gfp = c->gfp;
        gf->ipc = c->ipc;
        word *first = segment_start(c->gfp, c->efp, c->pfp, ts->glbl_argp, c);
        sp = dup_segment(reinterpret_cast<word *>(gf) + GenFrameWords, first,
                         reinterpret_cast<word *>(cargp) + 1, 0, SuspendCushion, c->es_stacklimit);
        c->gfp = gf;
        ipc = c->ipc;
    } else {
        SyncIn();
    }
    (void)cargp;

checkpoint:
    /*
     * Whether the fast paths may run.  The event mask changes only while
     * control is out of this loop (a monitor's code runs), and every way
     * back into the loop from a call that can run code passes here.
     */
    unmonitored = curpstate->eventmask.dword == D_Null;
    if (curpstate->interrupt_flags != 0) {
        struct progstate *p = curpstate;
        if (p->interrupt_flags & 4) {
            SyncOut();
            vq_hooks.run_pending_signals();
            SyncIn();
        }
        if (p->interrupt_flags & 1) {
            /* A signal the program does not handle goes by its name to a
               monitor that asks for signal events. */
            int32_t sig = p->pending_signal;
            p->pending_signal = 0;
            __atomic_and_fetch(&p->interrupt_flags, ~1, __ATOMIC_SEQ_CST);
            if (sig > 0 && event_wanted(E_Signal)) {
                SyncOut();
                report_signal_event(sig);
                unmonitored = curpstate->eventmask.dword == D_Null;
            }
        }
        if (!Monitored && p->rt.interp != interp) {
            /* A monitor asks for interpreter events: the monitored loop
               goes on with the same registers. */
            c->ilevel--;
            SyncOut();
            return p->rt.interp(0, cargp);
        }
    }
    if (thread_stop_requested) {
        SyncOut();
        thread_control_safepoint();
    }

fetch:
    __attribute__((unused));
    if (Monitored && (event_wanted(E_Line) || event_wanted(E_Position))) {
        SyncOut();
        position_events(ts, ipc);
        unmonitored = curpstate->eventmask.dword == D_Null;
    }
    op = fetch_op(ipc);
    ipc += 4;
    /* The monitored loop sees a fused form as the pnull or the mark it
       replaced, and so runs the sequence instruction by instruction. */
    if (Monitored && op >= PnullLocal && op <= CodeMax)
        op = op >= MarkTest ? Op_MarkAddr : Op_Pnull;
    EvInt(E_Opcode, word(op));
#if VQ_COMPUTED_GOTO
    if (op > CodeMax) {
    bad_opcode:
        SyncOut();
        unimplemented_opcode(int32_t(op));
    }
    goto *disptab[op];
    {
#else
    switch (op) {
#endif

    /* ------------------------------------------------------ operators */

    CASE(Cat) CASE(Diff) CASE(Eqv) CASE(Inter) CASE(Lconcat) CASE(Lexeq) CASE(Lexge) CASE(Lexgt) CASE(Lexle) CASE(Lexlt)
    CASE(Lexne) CASE(Neqv) CASE(Power) CASE(Rcv) CASE(Rcvbk) CASE(Snd) CASE(Sndbk) CASE(Unions)
        BinaryOp();

    CASE(Div) NumericOp(Op_Div);
    CASE(Minus) NumericOp(Op_Minus);
    CASE(Mod) NumericOp(Op_Mod);
    CASE(Mult) NumericOp(Op_Mult);
    CASE(Numeq) NumericOp(Op_Numeq);
    CASE(Numge) NumericOp(Op_Numge);
    CASE(Numgt) NumericOp(Op_Numgt);
    CASE(Numle) NumericOp(Op_Numle);
    CASE(Numlt) NumericOp(Op_Numlt);
    CASE(Numne) NumericOp(Op_Numne);
    CASE(Plus) /* most sums index a list */
    plus_op:
        NumericOpThen(Op_Plus, NextOr(Op_Subsc, subsc_fast));

    CASE(Compl) CASE(Neg) CASE(Number) CASE(Refresh) CASE(Size) CASE(Value)
        UnaryOp(1);

    CASE(Nonnull)
    CASE(Null)
        if (unmonitored) {
            /* The result is the operand as it stands, a variable included. */
            argv = Top - 1;
            int isnull = fast_null_value(&argv[1]);
            if (isnull >= 0) {
                if (isnull != (op == Op_Null))
                    goto efail;
                argv[0] = argv[1];
                sp -= 2;
                Next();
            }
        }
        UnaryOp(0);

    CASE(Asgn)
        argv = Top - 2;
        if (unmonitored && argv[1].dword == D_Var) {
            /* Assignment to a local, argument, global or static.  Only
               a variable on the right may need a routine (and the
               registers stored for it). */
            DerefValue(&argv[2]);
            *argv[1].vword.descptr = argv[2];
            argv[0] = argv[1];
            sp -= 4;
            NextOr(Op_Pop, pop_op);
        }
        if (unmonitored && (argv[1].dword & D_Tvar) == D_Var) {
            /* A list element or record field: a slot inside its block.  An
               element of a packed array must be converted by the routine;
               the block is looked at after the value is dereferenced, in
               the order the routine does its work.  Only a variable the
               loop cannot read itself needs the registers stored. */
            DerefValue(&argv[2]);
            union block *bp = BlkLoc(argv[1]);
            if (bp->title != T_Intarray && bp->title != T_Realarray) {
                reinterpret_cast<dptr>(reinterpret_cast<word *>(bp) + Offset(argv[1]))[0] = argv[2];
                argv[0] = argv[1];
                sp -= 4;
                Next();
            }
        }
        SyncOut();
        OperCall(argv, 2);
        if (rc == A_Resume)
            goto efail;
        sp -= 4;
        goto checkpoint;

    CASE(Bang) /* one work slot above the operand */
        PushNull();
        SyncOut();
        argv = Top - 2;
        OperCall(argv, 1);
        ResultSwitch(rc, argv);

    CASE(Rswap)
        PushNull();
        SyncOut();
        argv = Top - 3;
        OperCall(argv, 2);
        ResultSwitch(rc, argv);

    CASE(Rasgn)
        SyncOut();
        argv = Top - 2;
        OperCall(argv, 2);
        ResultSwitch(rc, argv);

    CASE(Tabmat)
        SyncOut();
        argv = Top - 1;
        deref_in_place(&argv[1], unmonitored);
        OperCall(argv, 1);
        ResultSwitch(rc, argv);

    CASE(Toby)
        SyncOut();
        argv = Top - 3;
        deref_in_place(&argv[1], unmonitored);
        deref_in_place(&argv[2], unmonitored);
        deref_in_place(&argv[3], unmonitored);
        if (unmonitored && argv[1].dword == D_Integer && argv[2].dword == D_Integer &&
            argv[3].dword == D_Integer && argv[3].vword.integr != 0) {
            /*
             * i to j by k on integers, the counting loop of nearly every
             * program, is generated by the loop itself: the suspension is
             * the one operator_toby makes through a nested interpreter
             * (the same generator frame and copy of the segment), without
             * the nested interpreter.  Failure finds the frame by its
             * tagged resume address and computes the next value itself.
             */
            ts->op_args = argv;
            ts->op_nargs = 3;
            w = argv[1].vword.integr;
            if (argv[3].vword.integr > 0 ? w > argv[2].vword.integr : w < argv[2].vword.integr)
                goto efail;
            MakeInt(w, &argv[0]);
            goto toby_suspend;
        }
        OperCall(argv, 3);
        ResultSwitch(rc, argv);

    toby_suspend:
        /* argv is the vector of an in-loop toby whose next value stands in
           argv[0]; sp is the last word of argv[3] and ipc the instruction
           after the toby, as at a nested interpreter's entry. */
        PollCount();
        gf = reinterpret_cast<struct gen_frame *>(sp + 1);
        if (reinterpret_cast<char *>(c->es_stacklimit) - reinterpret_cast<char *>(sp + GenFrameWords) < SuspendCushion)
            goto stack_overflow;
        gf->kind = G_Oper;
        gf->efp = c->efp;
        gf->gfp = c->gfp;
        {
            word *seg = segment_start(c->gfp, c->efp, c->pfp, ts->glbl_argp, c);
            gf->ipc = loop_gen_ipc(ipc);
            if (!Monitored && unmonitored && seg == reinterpret_cast<word *>(argv - 2) &&
                argv[-1].dword == D_Var && fetch_op(ipc) == Op_Asgn && fetch_op(ipc + 4) == Op_Pop)
                gf->ipc = assigning_loop_ipc(ipc);
            sp = dup_segment(reinterpret_cast<word *>(gf) + GenFrameWords, seg, reinterpret_cast<word *>(argv) + 1, 0,
                             SuspendCushion, c->es_stacklimit);
        }
        c->gfp = gf;
        goto checkpoint;

    CASE(Subsc)
        if (unmonitored) {
        subsc_fast:
            argv = Top - 2;
            if (fast_subscript(&argv[1], &argv[2], &argv[0], &elem_) == FP_Value) {
                sp -= 4;
            subsc_tail:
                /* A search tests list slots for &null: the test is done
                   here on the slot the subscript just found, with the
                   stack left as the subscript left it until the test has
                   succeeded, so that a failure (and a failure with no
                   frame to go to) sees exactly what the null test would
                   have left. */
                if (!Monitored) {
                    uint32_t next_ = fetch_op(ipc);
                    if (next_ == Op_Null || next_ == Op_Nonnull) {
                        op = next_;
                        ipc += 4;
                        bool isnull_ = elem_ != nullptr && elem_->dword == D_Null;
                        if (isnull_ != (op == Op_Null))
                            goto efail;
                        argv[-1] = argv[0];
                        sp -= 2;
                        NextOr(Op_Pop, pop_op);
                    }
                }
                Next();
            }
        }
        UnderefOp(2);

    CASE(Random)
        UnderefOp(1);

    CASE(Sect)
        UnderefOp(3);

    CASE(Swap)
        UnderefOp(2);

    /* -------------------------------------------------- co-expressions */

    CASE(Cofail)
    {
        SyncOut();
        struct b_coexpr *act = popact(c);
        /* Failing into the monitoring program ends what it watched. */
        if (curpstate->eventmask.dword != D_Null && act->program == curpstate->monitor &&
            act->program != curpstate)
            report_event_int(E_Exit, 0);
        co_chng(act, nullptr, nullptr, A_Cofail, 1);
        c = ts->c;
        slimit = c->es_stacklimit;
        SyncIn();
        goto checkpoint;
    }

    CASE(Coret)
    {
        SyncOut();
        struct b_coexpr *act = popact(c);
        c->size++;
        co_chng(act, Top, nullptr, A_Coret, 1);
        c = ts->c;
        slimit = c->es_stacklimit;
        SyncIn();
        goto checkpoint;
    }

    CASE(Create) /* create L */
        AlignOpnd();
        GetWord(w);
        PushNull();
        SyncOut();
        argv = Top;
        rc = create_coexpr(ipc + w, argv);
        ResultSwitch(rc, argv);

    CASE(Coact) /* x @ C */
    {
        SyncOut();
        argv = Top - 2;
        ts->op_args = argv;
        ts->op_nargs = 2;
        deref_in_place(&argv[2], unmonitored);
        if (argv[2].dword == D_Null)
            rc = activate(&argv[1], nullptr, &argv[1]);
        else if (argv[2].dword == D_Coexpr)
            rc = activate(&argv[1], reinterpret_cast<struct b_coexpr *>(BlkLoc(argv[2])), &argv[1]);
        else {
            err_msg(118, &argv[2]);
            goto efail_event;
        }
        c = ts->c;
        slimit = c->es_stacklimit;
        SyncIn();
        if (rc == A_Resume)
            goto efail;
        sp = reinterpret_cast<word *>(&argv[1]) + 1;
        goto checkpoint;
    }

    /* ----------------------------------------------- stack and constants */

    CASE(Cset)
    CASE(Goto)
    CASE(Mark)
    CASE(Real)
    CASE(Str)
    CASE(Static)
    CASE(Global)
        SyncOut();
        quicken_operand(ipc, int(op));
        ipc -= 4;
        Next();

    CASE(Dup)
    {
        descrip t = *Top;
        PushNull();
        PushDesc(t);
        Next();
    }

    CASE(Sdup)
    {
        descrip t = *Top;
        PushDesc(t);
        Next();
    }

    CASE(Int) /* int n */
    int_op:
        AlignOpnd();
        GetWord(w);
        PushInt(w);
        EvDesc(E_Literal, Top);
        NextOr(Op_Plus, plus_op);

    CASE(Pnull) /* pnull, as the linker wrote it */
        if (!Monitored && unmonitored) {
            /* The sequence is read only where the program's code holds
               all of it: a procedure of another program is not fused. */
            uint32_t f = 0;
            if (ipc >= curpstate->code_base && ipc < curpstate->ecode)
                f = fusable_form(ipc, curpstate->ecode);
            if (f != 0) {
                SyncOut();
                fuse_instruction(ipc - 4, f);
                ipc -= 4;
                Next();
            }
        }
        goto pnull_plain;

#if VQ_COMPUTED_GOTO
    L_PnullDone:
#else
    case PnullDone:
#endif
    pnull_plain:
        PushNull();
        NextOr(PnullDone, pnull_plain);

    /* A pnull and the variable after it, with the room both pushes need;
       each goes on as the variable's instruction would. */
#if VQ_COMPUTED_GOTO
    L_PnullLocal:
#else
    case PnullLocal:
#endif
        Room(4);
    pnull_local:
        PushNull();
        ipc += 4;
        AlignOpnd();
        GetWord(w);
        PushVar(&c->pfp->locals[w]);
        NextOr(Op_Int, int_op);
#if VQ_COMPUTED_GOTO
    L_PnullArg:
#else
    case PnullArg:
#endif
        Room(4);
    pnull_arg:
        PushNull();
        ipc += 4;
        AlignOpnd();
        GetWord(w);
        PushVar(&ts->glbl_argp[w + 1]);
        NextOr(Op_Local, local_op);
#if VQ_COMPUTED_GOTO
    L_PnullAddr:
#else
    case PnullAddr:
#endif
        Room(4);
    pnull_addr:
        PushNull();
        ipc += 4;
        AlignOpnd();
        GetWord(w);
        PushVar(reinterpret_cast<dptr>(w));
        NextOr(PnullDone, pnull_plain);

    /* A pnull before such a pair: the first push, then the pair, past
       the second pnull's word. */
#if VQ_COMPUTED_GOTO
#define PNULL_PAIR_LABEL(name, kind) L_PnullPnull##name:
#else
#define PNULL_PAIR_LABEL(name, kind) case PnullPnull + (kind):
#endif
#define PNULL_BEFORE_PAIR(name, kind, pair)                \
    PNULL_PAIR_LABEL(name, kind)                           \
        Room(6);                                           \
        PushNull();                                        \
        ipc += 4;                                          \
        goto pair;
    PNULL_BEFORE_PAIR(Local, FK_Local, pnull_local)
    PNULL_BEFORE_PAIR(Arg, FK_Arg, pnull_arg)
    PNULL_BEFORE_PAIR(Addr, FK_Addr, pnull_addr)
#undef PNULL_BEFORE_PAIR
#undef PNULL_PAIR_LABEL

    FUSED_FORMS(FUSED_CASE)
    SUBSC_FUSED_FORMS(SUBSC_FUSED_CASE)
    SUBSC_VAR_FORMS(SUBSC_VAR_CASE)
    SUBSC_SUM3_FORMS(SUBSC_SUM3_CASE)

    fused_fallback:
        /* Not two small integers, or a result that does not fit: the
           instructions of the sequence do the work, from its pnull on. */
        op = Op_Pnull;
        goto pnull_plain;

    CASE(Pop)
    pop_op:
        sp -= 2;
        NextOr(Op_Mark0, mark0);

    CASE(Push1)
        PushInt(1);
        Next();

    CASE(Pushn1)
        PushInt(-1);
        Next();

    CASE(Arg) /* arg n */
        AlignOpnd();
        GetWord(w);
        PushVar(&ts->glbl_argp[w + 1]);
        NextOr(Op_Local, local_op);

    CASE(Local) /* local n */
    local_op:
        AlignOpnd();
        GetWord(w);
        PushVar(&c->pfp->locals[w]);
        NextOr(Op_Int, int_op);

    CASE(CsetAddr)
        AlignOpnd();
        GetWord(w);
        PushVal(D_Cset, bptr, reinterpret_cast<union block *>(w));
        EvDesc(E_Literal, Top);
        Next();

    CASE(RealAddr)
    {
        AlignOpnd();
        GetWord(w);
        double r;
        std::memcpy(&r, &w, sizeof r);
        PushVal(D_Real, realval, r);
        EvDesc(E_Literal, Top);
        Next();
    }

    CASE(StrAddr)
    {
        AlignOpnd();
        word len;
        GetWord(len);
        GetWord(w);
        PushVal(uword(len), sptr, reinterpret_cast<char *>(w));
        EvDesc(E_Literal, Top);
        Next();
    }

    CASE(GlobalAddr)
    CASE(StaticAddr)
        AlignOpnd();
        GetWord(w);
        PushVar(reinterpret_cast<dptr>(w));
        NextOr(PnullDone, pnull_plain);

    CASE(Ccase) /* the case value, just below the expression frame */
    {
        descrip t = *reinterpret_cast<dptr>(reinterpret_cast<word *>(c->efp) - 2);
        PushNull();
        PushDesc(t);
        Next();
    }

    CASE(Argvalue) /* argvalue n: from the frame of a call from native code */
    {
        AlignOpnd();
        GetWord(w);
        descrip t = *reinterpret_cast<dptr>(reinterpret_cast<char *>(c->efp) + 16 * w);
        PushDesc(t);
        Next();
    }

    /* ----------------------------------------------------- control flow */

    CASE(GotoAddr)
        AlignOpnd();
        w = fetch_word(ipc);
        PollCount();
        ipc = reinterpret_cast<char *>(w);
        goto checkpoint;

    CASE(MarkAddr)
#if !VQ_COMPUTED_GOTO
    mark_addr:
#endif
        AlignOpnd();
        GetWord(w);
        if (!Monitored && unmonitored) {
            uint32_t nx_ = fetch_op(ipc);
            if (nx_ == Op_Mark0 && sp + 14 < slimit) {
                /* `mark L; mark0; a < b; unmark`, an if's test: failure
                   removes both frames and goes to L (the place of failure
                   unknown, as the removal of the inner frame leaves it), so
                   only success makes this frame. */
                const char *um_;
                int t_ = fused_test(ipc + 4, c, ts, &um_);
                if (t_ >= 0) {
                    /* The mark becomes the test's own form, which runs it
                       from then on without this look at the sequence. */
                    char *opw_ = mark_opword(ipc - 8);
                    if (fetch_op(opw_) == Op_MarkAddr && ipc >= curpstate->code_base && ipc < curpstate->ecode) {
                        uint32_t f_ = mark_test_form(ipc - 8, curpstate->ecode);
                        if (f_ != 0) {
                            SyncOut();
                            fuse_mark(opw_, f_);
                        }
                    }
                }
                if (t_ == 0)
                    goto mark_test_failed;
                if (t_ == 1) {
                    ipc = const_cast<char *>(um_) + 4;
                    /* `if a < b then return x`: the return would remove
                       this frame with its own, so neither is made. */
                    if (fetch_op(ipc) == Op_MarkAddr) {
                        const char *q_ = fused_operands(ipc) + 8;
                        if (simple_return_value(q_, fetch_op(q_), c, ts, &retval) && QuickReturn())
                            goto pret_value;
                    }
                    PushExprFrame(reinterpret_cast<char *>(w));
                    Next();
                }
                /* Any other test: this frame, then straight on to the mark0's
                   own frame, whose sequence is known not to be the test. */
                PushExprFrame(reinterpret_cast<char *>(w));
                op = Op_Mark0;
                ipc += 4;
                goto mark0_frame;
            }
            /* `return x` of a value that cannot fail: the frame would only
               be made for the return to remove it.  The room is what the
               mark and the push would take, so that an overflow is still
               reported where the instructions would report it. */
            if (simple_return_value(ipc, nx_, c, ts, &retval) && sp + 6 < slimit && QuickReturn())
                goto pret_value;
            if (nx_ == Op_MarkAddr && sp + 8 < slimit) {
                /* A statement's frame and the frame of the expression
                   that begins it (`return f(x) + 1`), both made here,
                   unless the second mark is one whose own look at what
                   follows it may save more. */
                const char *o2_ = fused_operands(ipc);
                uint32_t nx2_ = fetch_op(o2_ + 8);
                if (nx2_ != Op_Mark0 && nx2_ != Op_Arg && nx2_ != Op_Local && nx2_ != Op_Int) {
                    char *opw_ = mark_opword(ipc - 8);
                    if (fetch_op(opw_) == Op_MarkAddr && ipc >= curpstate->code_base && ipc < curpstate->ecode) {
                        SyncOut();
                        fuse_mark(opw_, MarkPair);
                    }
                    PushMarkPair(reinterpret_cast<char *>(w), o2_);
                    Next();
                }
            }
        }
        Room(4);
        PushExprFrame(reinterpret_cast<char *>(w));
        /* The failure address goes to a monitor relative to the code, the
           same for every run of the program. */
        EvSyntax(ipc);
        EvInt(E_Mark, reinterpret_cast<char *>(w) - curpstate->code_base);
        Next();

    MARK_TEST_FORMS(MARK_TEST_CASE)
    MARK_TEST_FORMS(MARK_TEST_RET_CASE)

    mark_test_return:
    {
        /* `return x` of a value that cannot fail follows the test, at
           ipc: the return would remove the mark's frame with its own, so
           neither is made. */
        const char *q_ = fused_operands(ipc) + 8;
        uint32_t k_ = fetch_op(q_);
        word n_ = fetch_word(fused_operands(q_));
        if (k_ == Op_Arg)
            retval = ts->glbl_argp[n_ + 1];
        else if (k_ == Op_Local)
            retval = c->pfp->locals[n_];
        else {
            retval.dword = D_Integer;
            retval.vword.integr = n_;
        }
        if (!is_variable(retval) && QuickReturn())
            goto pret_value;
    }
    mark_test_passed:
        PushExprFrame(reinterpret_cast<char *>(w));
        Next();

    mark_test_other:
        /* A test of other values: the instructions from the mark0 on. */
        GetWord(w);
        PushExprFrame(reinterpret_cast<char *>(w));
        op = Op_Mark0;
        ipc += 4;
        goto mark0_frame;

    mark_test_failed:
        /* The test failed: on to the mark's failure address.  A jump forward
           needs no checkpoint: the jump back of any loop meets one. */
        c->fail_ipc = nullptr;
        if (__builtin_expect(w < reinterpret_cast<word>(ipc), 0)) {
            ipc = reinterpret_cast<char *>(w);
            PollCount();
            goto checkpoint;
        }
        ipc = reinterpret_cast<char *>(w);
        PollCount();
        Next();

    MPCASE
    {
        /* Two marks in a row, as the mark_addr case makes them. */
        op = Op_MarkAddr;
        if (Monitored || !unmonitored || sp + 8 >= slimit)
            MarkAddrFallback();
        AlignOpnd();
        GetWord(w);
        const char *o2_ = fused_operands(ipc);
        PushMarkPair(reinterpret_cast<char *>(w), o2_);
        Next();
    }

    CASE(Mark0)
    mark0:
        if (!Monitored && unmonitored && sp + 10 < slimit) {
            /* The registers after a failure are those the frame's removal
               leaves: no failure address, the comparison's ipc as the
               place of failure.  Too little room for what the sequence
               would push runs the instructions, which report it. */
            const char *um_;
            int t_ = fused_test(ipc, c, ts, &um_);
            if (t_ == 1) {
                ipc = const_cast<char *>(um_) + 4;
                Next();
            }
            if (t_ == 0 && (c->gfp != nullptr || c->efp != nullptr)) {
                c->fail_ipc = const_cast<char *>(um_);
                ipc = nullptr;
                goto efail;
            }
        }
    mark0_frame:
        Room(4);
        ef = reinterpret_cast<struct expr_frame *>(sp + 1);
        ef->failure_ipc = nullptr;
        ef->efp = c->efp;
        ef->gfp = c->gfp;
        ef->ilevel = c->ilevel;
        sp += 4;
        EvSyntax(ipc);
        EvInt(E_Mark, 0);
        if (!Monitored && fetch_op(ipc) == Op_Mark0 && sp + 4 < slimit) {
            /* A loop's body and the condition in it open two frames at
               once: the second's links are the first and no generator. */
            struct expr_frame *ef2 = reinterpret_cast<struct expr_frame *>(sp + 1);
            ef2->failure_ipc = nullptr;
            ef2->efp = ef;
            ef2->gfp = nullptr;
            ef2->ilevel = ef->ilevel;
            sp += 4;
            ipc += 4;
            ef = ef2;
        }
        c->efp = ef;
        c->gfp = nullptr;
        NextOr(PnullDone, pnull_plain);

    CASE(Unmark)
        if (Monitored && curpstate->eventmask.dword != D_Null) {
            SyncOut();
            report_removed_frames(c->efp, c->gfp);
            /* Reported before the frame goes rather than after: between
               the two the stack is in no state the collector can walk. */
            EvSyntax(ipc - 8);
        }
        ef = c->efp;
        c->gfp = ef->gfp;
        sp = reinterpret_cast<word *>(ef) - 1;
        goto unmark_unwind;

    CASE(Chfail) /* chfail L */
        AlignOpnd();
        GetWord(w);
        c->efp->failure_ipc = ipc + w;
        Next();

    CASE(Efail)
        goto efail_event;

    CASE(Eret)
        ts->ret_temp = *Top;
        c->gfp = c->efp->gfp;
        goto eret_unwind;

    CASE(Esusp)
    {
        /*
         * The expression produces a value and stays resumable: a generator
         * frame records where to resume, the enclosing expression goes on
         * with a copy of its own segment and the value on top.
         */
        descrip value = *Top;
        ef = c->efp;
        gf = reinterpret_cast<struct gen_frame *>(sp + 1);
        SyncOut();
        check_stack(sp + GenFrameWords, StackCushion);
        gf->kind = G_Expr;
        gf->efp = ef;
        gf->gfp = c->gfp;
        gf->ipc = ipc;
        word *first = segment_start(ef->gfp, ef->efp, c->pfp, ts->glbl_argp, c);
        sp = dup_segment(reinterpret_cast<word *>(gf) + GenFrameWords, first,
                         reinterpret_cast<word *>(ef) - 1, 2, StackCushion, c->es_stacklimit);
        c->gfp = gf;
        c->efp = ef->efp;
        PushDesc(value);
        Next();
    }

    CASE(Limit)
        SyncOut();
        rc = operator_limit(Top);
        if (rc == A_Resume)
            goto efail;
        goto mark0;

    CASE(Lsusp)
    {
        ef = c->efp;
        dptr counter = reinterpret_cast<dptr>(reinterpret_cast<word *>(ef) - 2);
        if (--counter->vword.integr > 0) {
            /* More results allowed: like esusp, but the limited
               expression's frame and generators stay below, resumable. */
            descrip value = *Top;
            SyncOut();
            word *first = segment_start(ef->gfp, ef->efp, c->pfp, ts->glbl_argp, c);
            if (c->gfp == nullptr)
                c->gfp = ef->gfp;
            c->efp = ef->efp;
            sp = dup_segment(sp - 1, first, reinterpret_cast<word *>(counter) - 1, 2, StackCushion, c->es_stacklimit);
            PushDesc(value);
            Next();
        }
        *counter = *Top;
        if (Monitored && curpstate->eventmask.dword != D_Null) {
            SyncOut();
            report_removed_frames(c->efp, c->gfp);
        }
        c->gfp = ef->gfp;
        goto lsusp_unwind;
    }

    CASE(Init) /* init L */
    {
        AlignOpnd();
        SyncOut();
        char *r = initial_clause_enter(ipc, ts, c->pfp);
        if (r == nullptr) {
            ipc = reinterpret_cast<char *>(fetch_word(ipc));
        } else
            ipc = r;
        goto checkpoint;
    }

    CASE(Einit) /* einit L */
        AlignOpnd();
        ipc += 8;
        SyncOut();
        initial_clause_leave(ts, c->pfp);
        Next();

    CASE(Line) /* line n */
        AlignOpnd();
        GetWord(w);
        PollCount();
        ts->mon_lineword = w;
        ts->mon_lastline = w;
        Next();

    CASE(Colm) CASE_ALIAS(Trace) /* colm n */
        AlignOpnd();
        GetWord(w);
        ts->mon_column = w;
        EvInt(E_Position, (w << 32) + word(uint32_t(ts->mon_lineword)));
        Next();

    CASE(Noop)
        PollCount();
        Next();

    CASE(Leave)
        if (--c->ilevel != 0)
            syserr("interp: termination with inactive generators.");
        SyncOut();
        return A_Leave;

    CASE(LeaveResult)
        c->ilevel--;
        SyncOut();
        return A_CallResult;

    CASE(LeaveFail)
        c->ilevel--;
        SyncOut();
        return A_CallFail;

    /* -------------------------------------------- calls and their ends */

    CASE(Invoke) /* invoke n */
    invoke_op:
        AlignOpnd();
        GetWord(w);
        /*
         * The call of a procedure of the program with exactly as many
         * arguments as it has parameters, in an unmonitored and untraced
         * program, is most calls: it builds the frame here, without the
         * argument adjustment and the dispatch on the callee's kind of
         * invoke_callable.  Everything else, and every call a monitor or
         * &trace must see, takes invoke_callable, which makes the same
         * frame.
         */
        if (unmonitored && curpstate->k_trace.vword.integr == 0) {
            /* The count as a word of its own: the loop's int nargs would
               be widened at each use. */
            word n_ = int32_t(w);
            argv = reinterpret_cast<dptr>(sp - 1) - n_;
            const descrip *callee = argv[0].dword == D_Var ? argv[0].vword.descptr : &argv[0];
            if (callee->dword == D_Proc) {
                struct b_proc *bp = &BlkLoc(*callee)->proc;
                /* The local count is read where it is used rather than
                   kept: held across the stores below it would take a
                   slot on the native stack. */
                if (bp->nparam == n_ && (bp->ndynam | bp->nstatic) >= 0) {
                    ts->op_args = argv;
                    ts->op_nargs = n_;
                    argv[0].dword = D_Proc;
                    argv[0].vword.bptr = reinterpret_cast<union block *>(bp);
                    /* Arguments are mostly values: one pass gathers whether
                       any is a variable (bits 63 and 62 both set: not a
                       string, a variable), so that the loop that reads
                       variables, with the registers it needs around the
                       routine (which may allocate), runs only then. */
                    static_assert(F_Variable << 1 == F_Nqual);
                    uword vars_;
                    if (n_ == 1) {
                        /* Most calls pass one argument: its test alone,
                           without the loop's setup and exit. */
                        vars_ = Top->dword & (Top->dword << 1);
                    } else {
                        vars_ = 0;
                        for (dptr a = Top; a != argv; a--)
                            vars_ |= a->dword & (a->dword << 1);
                    }
                    if (__builtin_expect((vars_ & F_Nqual) != 0, 0)) {
                        for (dptr a = argv + 1; a <= Top; a++) {
                            if (is_variable(*a)) {
                                if (a->dword == D_Var)
                                    *a = *a->vword.descptr;
                                else {
                                    SyncOut();
                                    deref_in_place(a, unmonitored);
                                }
                            }
                        }
                    }
                    if (sp + (ProcFrameWords + StackCushion / 8) + 2 * bp->ndynam > slimit) {
                        SyncOut();
                        fatalerr(301, nullptr);
                    }
                    sp = open_proc_frame(c, ts, sp, n_, argv, ipc, bp->ndynam);
                    c->efp = nullptr;
                    c->gfp = nullptr;
                    ipc = bp->entryp.icode;
                    ts->k_level++;
                    /* Nothing ran that could change the event mask: only
                       a signal or a stop of the world needs the
                       checkpoint. */
                    if (curpstate->interrupt_flags != 0 || thread_stop_requested)
                        goto checkpoint;
                    Next();
                }
            }
        }
        nargs = int32_t(w);
    do_invoke:
        SyncOut();
        EvInt(E_CallDepth, stack_depth(ts, sp));
        {
            /* Through copies: the loop's own argv and nargs, whose
               addresses are never taken, can then stay in registers. */
            dptr cargv_ = nullptr;
            int cnargs_ = 0;
            rc = invoke_callable(nargs, &cargv_, &cnargs_, ts);
            argv = cargv_;
            nargs = cnargs_;
        }
        sp = c->sp;
        if (rc == I_Goto) {
            SyncIn();
            goto checkpoint;
        }
        if (rc == I_Fail)
            goto efail;
        /* A builtin: poll the window system twice as often as it is called. */
        ts->pollctr >>= 1;
        if (ts->pollctr == 0)
            ts->pollctr = vq_hooks.pollevent();
        if (Monitored) {
            /* The callee as it was called: the call overwrites its slot.
               A builtin's block is static, so the copy needs no tending. */
            callee = argv[0];
            EvDesc(E_FuncCall, &argv[0]);
        }
        if (rc == I_CallN)
            rc = entry_fn_n(&BlkLoc(argv[0])->proc)(nargs, argv);
        else
            rc = entry_fn(&BlkLoc(argv[0])->proc)(argv);
        if (Monitored) {
            if (rc == A_Resume) {
                ts->curop_desc = callee;
                EvDesc(E_FuncFail, &ts->curop_desc);
                ts->curop_desc = nulldesc;
            } else if (rc >= A_PretUnwind && rc <= A_EretUnwind) {
                SyncIn();
                ts->curop_desc = callee;
                EvDuringRemoval(rc, EvDesc(E_FuncRem, &ts->curop_desc));
                ts->curop_desc = nulldesc;
            } else {
                EvDeref(E_FuncRet, &argv[0]);
            }
        }
        ResultSwitch(rc, argv);

    CASE(Apply) /* f ! L */
    {
        SyncOut();
        ts->curop_desc = *Top;
        deref(&ts->curop_desc, &ts->curop_desc);
        dptr operand = &ts->curop_desc;
        sp -= 2;
        if (operand->dword == D_Record) {
            struct b_record *rp = &BlkLoc(*operand)->record;
            word n = rp->recdesc->proc.nparam;
            check_stack(sp + 2 * n, StackCushion);
            for (word i = 0; i < n; i++)
                PushDesc(rp->fields[i]);
            nargs = int(n);
        } else if (operand->dword == D_List) {
            struct b_list *lp = &BlkLoc(*operand)->list;
            check_stack(sp + 2 * lp->size, StackCushion);
            union block *b = lp->listhead;
            if (lp->listtail == nullptr && b != nullptr && b->title == T_Intarray) {
                for (word i = 0; i < lp->size; i++)
                    PushInt(b->intarray.a[i]);
            } else if (lp->listtail == nullptr && b != nullptr && b->title == T_Realarray) {
                for (word i = 0; i < lp->size; i++)
                    PushVal(D_Real, realval, b->realarray.a[i]);
            } else {
                for (; b != nullptr && b->title == T_Lelem; b = b->lelem.listnext)
                    for (word j = 0; j < b->lelem.nused; j++)
                        PushDesc(b->lelem.lslots[(b->lelem.first + j) % b->lelem.nslots]);
            }
            nargs = int(lp->size);
        } else {
            descrip bad = *operand;
            ts->curop_desc = nulldesc;
            SyncOut();
            err_msg(126, &bad);
            goto efail_event;
        }
        ts->curop_desc = nulldesc;
        goto do_invoke;
    }

    CASE(Pret)
    {
        if (!Monitored && unmonitored && QuickReturn()) {
            /*
             * The return of a procedure that this invocation of the loop
             * called, with no trace line to write: a value, or a variable
             * outside the frame, or one inside it that a load reads, goes
             * into the callee's slot and the frame comes off here.  Every
             * other result takes the general path below.
             */
            retval = *Top;
            if (retval.dword == D_Var) {
                word *addr = reinterpret_cast<word *>(retval.vword.descptr);
                if (addr >= reinterpret_cast<word *>(ts->glbl_argp) && addr < sp)
                    retval = *retval.vword.descptr;
            } else if (is_variable(retval))
                goto pret_general;
        pret_value:
            dptr argp = ts->glbl_argp;
            argp[0] = retval;
            ts->k_level--;
            pf = c->pfp;
            c->efp = pf->efp;
            c->gfp = pf->gfp;
            sp = reinterpret_cast<word *>(argp) + 1;
            ipc = pf->ipc;
            ts->glbl_argp = pf->argp;
            c->pfp = pf->pfp;
            /* Nothing ran that could change the event mask, and a signal
               or a stop of the world waits at most until the next call,
               jump or failure, as no return comes without a call. */
            Next();
        }
    pret_general:
        if (initial_clause_count != 0) {
            SyncOut();
            initial_clause_leave(ts, c->pfp);
        }
        if (Monitored && curpstate->eventmask.dword != D_Null) {
            SyncOut();
            report_procedure_removals(c);
        }
        dptr argp = ts->glbl_argp;
        ts->curop_desc = argp[0];
        argp[0] = *Top;
        if (argp[0].dword == D_Var) {
            /* A plain variable needs no routine to tell whether it names
               a local, argument or temporary of the returning procedure,
               nor, unmonitored, to be read. */
            word *addr = reinterpret_cast<word *>(argp[0].vword.descptr);
            if (addr >= reinterpret_cast<word *>(argp) && addr < sp) {
                if (unmonitored)
                    argp[0] = *argp[0].vword.descptr;
                else {
                    SyncOut();
                    deref(&argp[0], &argp[0]);
                }
            }
        } else if (!Qual(argp[0]) && (argp[0].dword & F_Variable)) {
            SyncOut();
            retderef(&argp[0], reinterpret_cast<word *>(argp), sp);
        }
        if (Monitored && event_wanted(E_ProcRet)) {
            /* The returned value stands in the procedure's own slot; the
               procedure waits in the current-operation descriptor for the
               trace line. */
            callee = ts->curop_desc;
            EvDeref(E_ProcRet, &argp[0]);
            ts->curop_desc = callee;
        }
        ts->k_level--;
        if (curpstate->k_trace.vword.integr != 0) {
            curpstate->k_trace.vword.integr--;
            SyncOut();
            rtrace(&ts->curop_desc, &argp[0]);
        }
        goto pret_unwind;
    }

    CASE(Pfail)
        if (initial_clause_count != 0) {
            SyncOut();
            initial_clause_leave(ts, c->pfp);
        }
        if (Monitored && curpstate->eventmask.dword != D_Null) {
            SyncOut();
            report_procedure_removals(c);
            EvDesc(E_ProcFail, &ts->glbl_argp[0]);
        }
        ts->k_level--;
        if (curpstate->k_trace.vword.integr != 0) {
            curpstate->k_trace.vword.integr--;
            SyncOut();
            failtrace(&ts->glbl_argp[0]);
        }
        goto pfail_unwind;

    CASE(Psusp)
    {
        /*
         * The procedure produces a value and stays resumable: its frame and
         * locals stay on the stack under a generator frame, and the caller
         * goes on with a copy of its own segment and the value on top.
         */
        if (initial_clause_count != 0) {
            SyncOut();
            initial_clause_leave(ts, c->pfp);
        }
        dptr argp = ts->glbl_argp;
        descrip value = *Top;
        if (!Qual(value) && (value.dword & F_Variable))
            retderef(&value, reinterpret_cast<word *>(argp), sp);
        if (Monitored && event_wanted(E_ProcSusp)) {
            /* The value waits on top of the stack, where the collector
               sees it, while the monitor has its dereferenced copy. */
            PushDesc(value);
            EvDeref(E_ProcSusp, Top);
            value = *Top;
            sp -= 2;
        }
        pf = c->pfp;
        gf = reinterpret_cast<struct gen_frame *>(sp + 1);
        SyncOut();
        check_stack(sp + ProcGenFrameWords, StackCushion);
        gf->kind = G_Proc;
        gf->efp = c->efp;
        gf->gfp = c->gfp;
        gf->ipc = ipc;
        gf->pfp = pf;
        gf->argp = argp;
        c->gfp = gf;
        word *first = segment_start(pf->gfp, pf->efp, pf->pfp, pf->argp, c);
        sp = dup_segment(reinterpret_cast<word *>(gf) + ProcGenFrameWords, first,
                         reinterpret_cast<word *>(argp) - 1, 2, StackCushion, c->es_stacklimit);
        PushDesc(value);
        ts->k_level--;
        if (curpstate->k_trace.vword.integr != 0) {
            curpstate->k_trace.vword.integr--;
            SyncOut();
            strace(&argp[0], Top);
        }
        if (pf->scan_env != nullptr) {
            EvDesc(E_ScanSave, &ts->k_subject);
            swap_scan_env(ts, pf->scan_env);
        }
        c->efp = pf->efp;
        ipc = pf->ipc;
        ts->glbl_argp = pf->argp;
        c->pfp = pf->pfp;
        goto checkpoint;
    }

    /* ------------------------------------------------------ operations */

    CASE(Field) /* field n */
        AlignOpnd();
        GetWord(w);
        PushInt(w);
        SyncOut();
        argv = Top - 2;
        ts->field_work = nullptr;
        ts->op_args = argv;
        ts->op_nargs = 2;
        rc = operator_field(argv);
        if (rc != A_Resume && rc >= A_Continue && ts->field_work != nullptr)
            argv = static_cast<dptr>(ts->field_work);
        ts->field_work = nullptr;
        ResultSwitch(rc, argv);

    CASE(Keywd) /* keywd n */
        AlignOpnd();
        GetWord(w);
        PushNull();
        SyncOut();
        argv = Top;
        w = int32_t(w);
        if (w < 1 || w >= NKeywordSlots)
            syserr("bad icode file: keyword operand outside the keyword table");
        rc = keyword_functions[w](argv);
        ResultSwitch(rc, argv);

    CASE(Llist) /* llist n */
        AlignOpnd();
        GetWord(w);
        SyncOut();
        MakeDesc(D_Proc, reinterpret_cast<union block *>(&llist_block), &ts->curop_desc);
        argv = Top - w;
        for (word i = 1; i <= w; i++)
            deref_in_place(&argv[i], unmonitored);
        if (Monitored) {
            EvDesc(E_OperCall, &ts->curop_desc);
            MakeDesc(D_Proc, reinterpret_cast<union block *>(&llist_block), &ts->curop_desc);
        }
        rc = operator_llist(int(w), argv);
        ts->curop_desc = nulldesc;
        if (Monitored)
            OperResultEvents(rc, &llist_block, argv);
        ResultSwitch(rc, argv);

    CASE(Bscan)
    {
        descrip subj = ts->k_subject, pos = ts->k_pos;
        PushDesc(subj);
        PushDesc(pos);
        SyncOut();
        argv = Top - 2;
        rc = operator_bscan(argv);
        ResultSwitch(rc, argv);
    }

    CASE(Escan)
        SyncOut();
        argv = Top - 1;
        rc = operator_escan(argv);
        ResultSwitch(rc, argv);

      CASE(Var) CASE(Tally)    CASE(Proc) CASE(Declend)
    CASE(End) CASE(Link) CASE(Record) CASE_ALIAS(Version) CASE(Con) CASE_ALIAS(Impl) CASE(Error) CASE_ALIAS(Filen) CASE(Lab) CASE(Invocable) CASE(Synt) CASE(Uid)
#if !VQ_COMPUTED_GOTO
    default:
#endif
        SyncOut();
        unimplemented_opcode(int32_t(op));
    }

    /* ------------------------------------------------------- failure */

efail_event:
    /* The failures a monitor hears of as such: efail, and the errors of
       coact and apply turned into failure. */
    EvInt(E_ExprFail, -1);
efail:
    /*
     * Failure resumes the most recent generator; without one it removes
     * expression frames until one has a failure address.
     */
    for (;;) {
        gf = c->gfp;
        if (gf == nullptr) {
            ef = c->efp;
            if (ef == nullptr)
                goto checkpoint;
            c->fail_ipc = ipc;
            c->gfp = ef->gfp;
            sp = reinterpret_cast<word *>(ef) - 1;
            ipc = ef->failure_ipc;
            c->efp = ef->efp;
            if (ipc == nullptr) {
                EvInt(E_ExprFail, -1);
                continue;
            }
            if (Monitored && c->pfp != nullptr && sp != c->sp)
                EvSyntax(ipc - 8);
            PollCount();
            goto checkpoint;
        }
        sp = reinterpret_cast<word *>(gf) - 1;
        /* Only the loop's own frames have bit 0 of the address set, so the
           test needs no look at the kind. */
        if (is_loop_gen(gf)) {
            /* An in-loop toby: its vector lies just below its frame,
               with the value it produced last in argv[0]. */
            c->efp = gf->efp;
            c->gfp = gf->gfp;
            ipc = resume_ipc(gf);
            EvInt(E_OperResume, 0);
            argv = reinterpret_cast<dptr>(gf) - 4;
            word k = argv[3].vword.integr;
            if (__builtin_add_overflow(argv[0].vword.integr, k, &w) ||
                (k > 0 ? w > argv[2].vword.integr : w < argv[2].vword.integr))
                continue;
            argv[0].vword.integr = w;
            if (!Monitored && unmonitored && is_assigning_loop(gf) && curpstate->interrupt_flags == 0 &&
                !thread_stop_requested) {
                /* What toby_suspend, asgn and pop would do (see
                   assigning_loop_ipc); the checkpoint's tests are the
                   two just made. */
                PollCount();
                dptr v_ = argv[-1].vword.descptr;
                v_->dword = D_Integer;
                v_->vword.integr = w;
                c->gfp = gf;
                sp = reinterpret_cast<word *>(gf) + GenFrameWords - 1;
                ipc += 8;
                NextOr(Op_Mark0, mark0);
                Next();
            }
            SyncOut();
            goto toby_suspend;
        }
        switch (gf->kind) {
        case G_Proc:
            ts->glbl_argp = gf->argp;
            if (curpstate->k_trace.vword.integr != 0) {
                curpstate->k_trace.vword.integr--;
                SyncOut();
                atrace(&gf->argp[0]);
            }
            c->efp = gf->efp;
            c->gfp = gf->gfp;
            ipc = gf->ipc;
            c->pfp = gf->pfp;
            if (c->pfp->scan_env != nullptr) {
                swap_scan_env(ts, c->pfp->scan_env);
                EvDesc(E_ScanRestore, &ts->k_subject);
            }
            ts->k_level++;
            EvDesc(E_ProcResume, &ts->glbl_argp[0]);
            PollCount();
            goto checkpoint;
        case G_Expr:
            c->efp = gf->efp;
            c->gfp = gf->gfp;
            ipc = gf->ipc;
            EvInt(E_ExprResume, 0);
            continue;
        default:
            /* A suspended routine asks for its next value. */
            c->efp = gf->efp;
            c->gfp = gf->gfp;
            if (Monitored) {
                ipc = gf->ipc;
                EvInt(gf->kind == G_Func ? E_FuncResume : gf->kind == G_Oper ? E_OperResume : E_ExprResume, 0);
                EvReturn(A_Resume);
            }
            c->sp = sp;
            c->ipc = gf->ipc;
            c->ilevel--;
            return A_Resume;
        }
    }

    /* --------------------------------------------- removals of frames */
    /*
     * Each removal first asks whether the frame was made by an outer
     * invocation of the loop; if so this invocation returns the removal's
     * code, every suspended routine in between passes it back unchanged,
     * and the outer loop continues the removal here.
     */
pret_unwind:
    pf = c->pfp;
    if (pf->ilevel < c->ilevel) {
        EvReturn(A_PretUnwind);
        c->ilevel--;
        SyncOut();
        return A_PretUnwind;
    }
    c->efp = pf->efp;
    c->gfp = pf->gfp;
    sp = reinterpret_cast<word *>(ts->glbl_argp) + 1;
    ipc = pf->ipc;
    ts->glbl_argp = pf->argp;
    c->pfp = pf->pfp;
    ts->curop_desc = nulldesc;
    goto checkpoint;

pfail_unwind:
    pf = c->pfp;
    if (pf->ilevel < c->ilevel) {
        EvReturn(A_PfailUnwind);
        c->ilevel--;
        SyncOut();
        return A_PfailUnwind;
    }
    c->efp = pf->efp;
    c->gfp = pf->gfp;
    ipc = pf->ipc;
    ts->glbl_argp = pf->argp;
    c->pfp = pf->pfp;
    goto efail;

unmark_unwind:
    ef = c->efp;
    if (ef->ilevel < c->ilevel) {
        EvDuringRemoval(A_UnmarkUnwind, EvReturn(A_UnmarkUnwind));
        c->ilevel--;
        SyncOut();
        return A_UnmarkUnwind;
    }
    c->efp = ef->efp;
    Next();

lsusp_unwind:
    ef = c->efp;
    if (ef->ilevel < c->ilevel) {
        EvDuringRemoval(A_LsuspUnwind, EvReturn(A_LsuspUnwind));
        c->ilevel--;
        SyncOut();
        return A_LsuspUnwind;
    }
    sp = reinterpret_cast<word *>(ef) - 1;
    c->efp = ef->efp;
    Next();

eret_unwind:
    ef = c->efp;
    if (ef->ilevel < c->ilevel) {
        EvDuringRemoval(A_EretUnwind, EvReturn(A_EretUnwind));
        c->ilevel--;
        SyncOut();
        return A_EretUnwind;
    }
    sp = reinterpret_cast<word *>(ef) - 1;
    c->efp = ef->efp;
    PushDesc(ts->ret_temp);
    ts->ret_temp = nulldesc;
    Next();

stack_overflow:
    if (op >= PnullLocal && op <= CodeMax)
        op = op >= MarkTest ? Op_MarkAddr : Op_Pnull;
    SyncOut();
    fatalerr(301, nullptr);
}

int interp(int fsig, dptr cargp)
{
    return interp_loop<false>(fsig, cargp);
}

int interp_monitored(int fsig, dptr cargp)
{
    return interp_loop<true>(fsig, cargp);
}
