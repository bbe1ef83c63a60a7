/*
 * The interpreter loop's vocabulary (interp.cpp, included there alone): the
 * dispatch table's layout and the case labels, the fetch of the next
 * instruction, the stack and operand macros, the event reports of the
 * monitored loop and the fused forms' cases.  They are macros because they
 * use the loop's own locals (sp, ipc, op, c, ts) and jump to its labels;
 * the loop reads as a list of cases written in them.
 */
#ifndef VEQENT_RUNTIME_INTERP_MACROS_H
#define VEQENT_RUNTIME_INTERP_MACROS_H

#include "common/opcodes.h"
#include "runtime/debug.h"
#include "runtime/fused.h"

/*
 * The dispatch table's first part comes from common/opcodes.def: the label
 * of each opcode is L_<id>, and the entry for number n is the label of the
 * first row with that number, or bad_opcode where no row has it.  Rows are
 * in no particular order, so the labels are listed by row and each number
 * finds its row through a constant search; the compiler folds the lookups
 * into a plain table of addresses.  A number with two spellings (ucode
 * words of different sections) has its second one as CASE_ALIAS beside the
 * first.
 */
constexpr int opcode_row_numbers[] = {
#define OPCODE(id, name, number, kind, operand) number,
#define VMOP(id, name, number, operand) number,
#include "common/opcodes.def"
};
constexpr int opcode_rows = int(sizeof(opcode_row_numbers) / sizeof(int));
constexpr int opcode_row(int number)
{
    for (int i = 0; i < opcode_rows; i++)
        if (opcode_row_numbers[i] == number)
            return i;
    return opcode_rows;   /* the bad-opcode entry after the rows */
}
#define OPCODE_SLOT(n) opcode_labels[opcode_row(n)],
#define OPCODE_SLOTS4(b) OPCODE_SLOT(b) OPCODE_SLOT(b + 1) OPCODE_SLOT(b + 2) OPCODE_SLOT(b + 3)
#define OPCODE_SLOTS16(b) OPCODE_SLOTS4(b) OPCODE_SLOTS4(b + 4) OPCODE_SLOTS4(b + 8) OPCODE_SLOTS4(b + 12)
/* Numbers 0 to 123: the opcodes, and the gap before the fused forms. */
#define OPCODE_SLOTS                                                                                \
    OPCODE_SLOTS16(0) OPCODE_SLOTS16(16) OPCODE_SLOTS16(32) OPCODE_SLOTS16(48) OPCODE_SLOTS16(64)  \
    OPCODE_SLOTS16(80) OPCODE_SLOTS16(96) OPCODE_SLOTS4(112) OPCODE_SLOTS4(116) OPCODE_SLOTS4(120)
static_assert(OPMAX == 120);

/* The fused forms, in the order of their numbers (fused.h). */
static_assert(PnullLocal == 124 && PnullDone == 127 && FusedBase == 128);
#define FUSED_K2(X, o, k1) X(o, k1, 0) X(o, k1, 1) X(o, k1, 2) X(o, k1, 3)
#define FUSED_K1(X, o) FUSED_K2(X, o, 0) FUSED_K2(X, o, 1) FUSED_K2(X, o, 2)
#define FUSED_FORMS(X)                                                                              \
    FUSED_K1(X, 0) FUSED_K1(X, 1) FUSED_K1(X, 2) FUSED_K1(X, 3) FUSED_K1(X, 4) FUSED_K1(X, 5)       \
    FUSED_K1(X, 6) FUSED_K1(X, 7)
static_assert(FusedOps == 8);
#define SUBSC_F_K2(X, vk, oi, k1) X(vk, oi, k1, 0) X(vk, oi, k1, 1) X(vk, oi, k1, 2) X(vk, oi, k1, 3)
#define SUBSC_F_K1(X, vk, oi) SUBSC_F_K2(X, vk, oi, 0) SUBSC_F_K2(X, vk, oi, 1) SUBSC_F_K2(X, vk, oi, 2)
#define SUBSC_F_VK(X, vk) SUBSC_F_K1(X, vk, 0) SUBSC_F_K1(X, vk, 1)
#define SUBSC_FUSED_FORMS(X) SUBSC_F_VK(X, 0) SUBSC_F_VK(X, 1) SUBSC_F_VK(X, 2)
#define SUBSC_V_K(X, vk) X(vk, 0) X(vk, 1) X(vk, 2) X(vk, 3)
#define SUBSC_VAR_FORMS(X) SUBSC_V_K(X, 0) SUBSC_V_K(X, 1) SUBSC_V_K(X, 2)
#define SUBSC_S_VK(X, vk) X(vk, 0, 0) X(vk, 0, 1) X(vk, 1, 0) X(vk, 1, 1)
#define SUBSC_SUM3_FORMS(X) SUBSC_S_VK(X, 0) SUBSC_S_VK(X, 1) SUBSC_S_VK(X, 2)
/* The marks of tests: the comparisons only, operators 2 to 7. */
#define MARK_TEST_FORMS(X)                                                                          \
    FUSED_K1(X, 2) FUSED_K1(X, 3) FUSED_K1(X, 4) FUSED_K1(X, 5) FUSED_K1(X, 6) FUSED_K1(X, 7)
static_assert(SubscVar == SubscFused + 3 * 24 && SubscSum3 == SubscVar + 12 && MarkTest == SubscSum3 + 12 &&
              MarkPair == MarkTest + 2 * MarkTests && CodeMax == MarkPair);

#if VQ_COMPUTED_GOTO
#define CASE(id) L_##id:
#define CASE_ALIAS(id) L_##id:
#define FCASE(o, k1, k2) L_F##o##_##k1##_##k2:
#define SFCASE(vk, oi, k1, k2) L_SF##vk##_##oi##_##k1##_##k2:
#define SVCASE(vk, k) L_SV##vk##_##k:
#define SSCASE(vk, oi, oi2) L_SS##vk##_##oi##_##oi2:
#define MTCASE(o, k1, k2) L_MT##o##_##k1##_##k2:
#define MRCASE(o, k1, k2) L_MR##o##_##k1##_##k2:
#define MPCASE L_MarkPair:
#else
#define CASE(id) case Op_##id:
#define CASE_ALIAS(id)
#define FCASE(o, k1, k2) case FusedBase + (o) * 12 + (k1) * 4 + (k2):
#define SFCASE(vk, oi, k1, k2) case SubscFused + (vk) * 24 + (oi) * 12 + (k1) * 4 + (k2):
#define SVCASE(vk, k) case SubscVar + (vk) * 4 + (k):
#define SSCASE(vk, oi, oi2) case SubscSum3 + (vk) * 4 + (oi) * 2 + (oi2):
#define MTCASE(o, k1, k2) case MarkTest + ((o) - 2) * 12 + (k1) * 4 + (k2):
#define MRCASE(o, k1, k2) case MarkTestRet + ((o) - 2) * 12 + (k1) * 4 + (k2):
#define MPCASE case MarkPair:
#endif

/*
 * Each instruction's own copy of the fetch is only worth having while it
 * stays its own: left alone, the optimiser merges the identical copies
 * back into a few shared indirect jumps (cross-jumping, tail merging and
 * global common subexpressions all do it), and the loop then runs at the
 * speed of one unpredictable jump per instruction.
 */
#if VQ_COMPUTED_GOTO && !defined(__clang__)
#define LOOP_ATTRIBUTES __attribute__((optimize("no-crossjumping", "no-tree-tail-merge", "no-gcse", "no-tree-vectorize")))
#else
#define LOOP_ATTRIBUTES
#endif

/*
 * Go on with the next instruction.  With computed goto every instruction
 * ends in its own copy of the fetch, so that each indirect jump is
 * predicted from the instruction it follows rather than all of them
 * sharing one jump that the branch predictor can only guess.
 */
#if VQ_COMPUTED_GOTO
#define Next()                                             \
    do {                                                   \
        if (Monitored)                                     \
            goto fetch;                                    \
        op = fetch_op(ipc);                                \
        ipc += 4;                                          \
        if (op > CodeMax)                                  \
            goto bad_opcode;                               \
        goto *disptab[op];                                 \
    } while (0)
#else
#define Next() goto fetch
#endif

/*
 * Go on with the next instruction, jumping straight to the fast path at
 * `label` when that instruction is `opc`: the pairs that follow each other
 * in nearly every expression (x + 1 and a subscript, a subscript and a null
 * test) then cost a predictable direct branch instead of the indirect jump
 * of a fetch.  The code is not changed: the next instruction is simply
 * executed from here, so a jump to it from elsewhere finds it as it was.
 */
#define NextOr(opc, label)                                 \
    do {                                                   \
        if (!Monitored && fetch_op(ipc) == (opc)) {        \
            op = (opc);                                    \
            ipc += 4;                                      \
            goto label;                                    \
        }                                                  \
        Next();                                            \
    } while (0)

/* Registers in and out of the co-expression block.  The opcode being
   executed goes out with them: only routines called out of the loop (the
   error report's traceback above all) read it, so the fetch itself need
   not store it. */
#define SyncOut() (c->sp = sp, c->ipc = ipc, c->current_op = op)
#define SyncIn() (sp = c->sp, ipc = c->ipc)

/* A return the loop carries out itself: of a procedure that this
   invocation of the loop called, with no trace line to write and no
   initial clause to leave. */
#define QuickReturn()                                      \
    (initial_clause_count == 0 && curpstate->k_trace.vword.integr == 0 && c->pfp->ilevel >= c->ilevel)

/* Dereference an assignment's value in place: what deref_plain reads
   needs no registers stored; any other variable goes to the routine. */
#define DerefValue(d)                                      \
    do {                                                   \
        if (!Qual(*(d)) && ((d)->dword & F_Variable) && !deref_plain(d)) { \
            SyncOut();                                     \
            deref((d), (d));                               \
        }                                                  \
    } while (0)

/* The descriptor on top, and pushing.  Every push stays below the stack
   limit, whatever the code does between the checks that keep a cushion;
   a push that would cross it is evaluation stack overflow. */
#define Top (reinterpret_cast<dptr>(sp - 1))
#define Room(nwords)                                       \
    do {                                                   \
        if (sp + (nwords) >= slimit)                       \
            goto stack_overflow;                           \
    } while (0)
#define PushDesc(d)                                        \
    do {                                                   \
        Room(2);                                           \
        *reinterpret_cast<dptr>(sp + 1) = (d);             \
        sp += 2;                                           \
    } while (0)
#define PushVal(dw, field, v)                              \
    do {                                                   \
        Room(2);                                           \
        dptr pd_ = reinterpret_cast<dptr>(sp + 1);         \
        pd_->dword = (dw);                                 \
        pd_->vword.field = (v);                            \
        sp += 2;                                           \
    } while (0)
#define PushNull() PushVal(D_Null, integr, 0)
#define PushInt(i) PushVal(D_Integer, integr, (i))
#define PushVar(p) PushVal(D_Var, descptr, (p))

/* Operand words: 8-byte aligned after a noop pad when the opcode word
   itself started on an 8-byte boundary. */
#define AlignOpnd()                                        \
    (ipc = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(ipc) + 7) & ~uintptr_t(7)))
#define GetWord(v)                                         \
    do {                                                   \
        (v) = fetch_word(ipc);                             \
        ipc += 8;                                          \
    } while (0)

/* The window-poll countdown of goto, noop, line, failure and resumption;
   only the interpreter takes window messages while a program computes. */
#define PollCount()                                        \
    do {                                                   \
        if (ts->pollctr-- == 0) {                          \
            SyncOut();                                     \
            ts->pollctr = vq_hooks.pollevent();                     \
        }                                                  \
    } while (0)

/*
 * An event of the monitored loop: a bit test in the mask, and only when
 * the bit is set the value, the stored registers and the report (which
 * hands control to the monitor).  The monitor may change the mask meanwhile.
 * `vptr` must point at a cell the collector sees (the stack, or the
 * current-operation descriptor): the monitor may collect before it returns.
 */
#define EvDesc(code_, vptr_)                               \
    do {                                                   \
        if (Monitored && event_wanted(code_)) {            \
            SyncOut();                                     \
            report_event((code_), (vptr_));                \
            unmonitored = curpstate->eventmask.dword == D_Null; \
        }                                                  \
    } while (0)
#define EvInt(code_, n_)                                   \
    do {                                                   \
        if (Monitored && event_wanted(code_)) {            \
            SyncOut();                                     \
            report_event_int((code_), (n_));               \
            unmonitored = curpstate->eventmask.dword == D_Null; \
        }                                                  \
    } while (0)
/* A value reported dereferenced, kept in the tended current-operation
   descriptor until the report is done. */
#define EvDeref(code_, vptr_)                              \
    do {                                                   \
        if (Monitored && event_wanted(code_)) {            \
            SyncOut();                                     \
            ts->curop_desc = *(vptr_);                     \
            if (!Qual(ts->curop_desc) && (ts->curop_desc.dword & F_Variable)) \
                deref(&ts->curop_desc, &ts->curop_desc);   \
            report_event((code_), &ts->curop_desc);        \
            ts->curop_desc = nulldesc;                     \
            unmonitored = curpstate->eventmask.dword == D_Null; \
        }                                                  \
    } while (0)
/* A return of the loop to a suspended routine, or with an unwinding code. */
#define EvReturn(code_)                                    \
    do {                                                   \
        EvInt(E_Return, (code_));                          \
        EvInt(E_StackDepth, stack_depth(ts, sp));          \
    } while (0)
/*
 * Reports made while an expression frame is being removed by unwinding
 * (codes 3, 5 and 6).  The registers then still name the frame while the
 * stack above it is already dead, a state the collector cannot walk, and
 * the monitor may collect: during the report the registers describe the
 * stack as it is once the frame is gone, and are put back afterwards.
 */
#define EvDuringRemoval(rc_, report_)                      \
    do {                                                   \
        if ((rc_) == A_UnmarkUnwind || (rc_) == A_LsuspUnwind || (rc_) == A_EretUnwind) { \
            struct expr_frame *xe_ = c->efp;               \
            struct gen_frame *xg_ = c->gfp;                \
            word *xsp_ = sp;                               \
            c->efp = xe_->efp;                             \
            c->gfp = xe_->gfp;                             \
            sp = reinterpret_cast<word *>(xe_) - 1;        \
            report_;                                       \
            c->efp = xe_;                                  \
            c->gfp = xg_;                                  \
            sp = xsp_;                                     \
            c->sp = xsp_;                                  \
        } else {                                           \
            report_;                                       \
        }                                                  \
    } while (0)
/* The syntax code of an address, when there is one. */
#define EvSyntax(addr_)                                    \
    do {                                                   \
        if (Monitored && event_wanted(E_Syntax)) {         \
            int syn_ = ipc_syntax_exact(addr_);            \
            if (syn_ != 0)                                 \
                EvInt(E_Syntax, syn_);                     \
        }                                                  \
    } while (0)

/* What to do with the answer of a routine that may have suspended. */
#define ResultSwitch(rc_, vec_)                            \
    do {                                                   \
        switch (rc_) {                                     \
        case A_Resume: goto efail;                         \
        case A_PretUnwind: SyncIn(); goto pret_unwind;     \
        case A_UnmarkUnwind: SyncIn(); goto unmark_unwind; \
        case A_PfailUnwind: SyncIn(); goto pfail_unwind;   \
        case A_LsuspUnwind: SyncIn(); goto lsusp_unwind;   \
        case A_EretUnwind: SyncIn(); goto eret_unwind;     \
        default:                                           \
            sp = reinterpret_cast<word *>(vec_) + 1;       \
            goto checkpoint;                               \
        }                                                  \
    } while (0)

/*
 * The generic operator calls, by the number of operands they pop.  A
 * monitor sees the call (176), then its failure (178), its value (177) or
 * the unwinding it answers (181), each with the operator's block.
 */
#define OperCall(vec_, n_)                                 \
    do {                                                   \
        ts->op_args = (vec_);                              \
        ts->op_nargs = (n_);                               \
        if (Monitored)                                     \
            OperEvents(E_OperCall, &op_tbl[op - 1]);       \
        rc = operator_table[op]((vec_));                   \
        if (Monitored)                                     \
            OperResultEvents(rc, &op_tbl[op - 1], (vec_)); \
    } while (0)
#define OperEvents(code_, bp_)                             \
    do {                                                   \
        if (event_wanted(code_)) {                         \
            MakeDesc(D_Proc, reinterpret_cast<union block *>(bp_), &ts->curop_desc); \
            EvDesc((code_), &ts->curop_desc);              \
            ts->curop_desc = nulldesc;                     \
        }                                                  \
    } while (0)
#define OperResultEvents(rc_, bp_, vec_)                   \
    do {                                                   \
        if ((rc_) == A_Resume) {                           \
            OperEvents(E_OperFail, (bp_));                 \
        } else if ((rc_) >= A_PretUnwind && (rc_) <= A_EretUnwind) { \
            /* The registers are the ones the unwinding stored. */ \
            SyncIn();                                      \
            EvDuringRemoval((rc_), OperEvents(E_OperRem, (bp_))); \
        } else {                                           \
            EvDeref(E_OperRet, &(vec_)[0]);                \
        }                                                  \
    } while (0)

#define BinaryOp()                                         \
    do {                                                   \
        SyncOut();                                         \
        argv = Top - 2;                                    \
        deref_in_place(&argv[1], unmonitored);             \
        deref_in_place(&argv[2], unmonitored);             \
        OperCall(argv, 2);                                 \
        if (rc == A_Resume) goto efail;                    \
        sp -= 4;                                           \
        goto checkpoint;                                   \
    } while (0)

#define UnaryOp(deref_it)                                  \
    do {                                                   \
        SyncOut();                                         \
        argv = Top - 1;                                    \
        if (deref_it)                                      \
            deref_in_place(&argv[1], unmonitored);         \
        OperCall(argv, 1);                                 \
        if (rc == A_Resume) goto efail;                    \
        sp -= 2;                                           \
        goto checkpoint;                                   \
    } while (0)

/* An operator whose n operands reach it undereferenced, as variables: the
   extra null slot these routines expect goes above the operands, and the
   argument vector starts at the result slot below them. */
#define UnderefOp(n_)                                      \
    do {                                                   \
        PushNull();                                        \
        SyncOut();                                         \
        argv = Top - (n_) - 1;                             \
        OperCall(argv, (n_));                              \
        if (rc == A_Resume) goto efail;                    \
        sp = reinterpret_cast<word *>(argv) + 1;           \
        goto checkpoint;                                   \
    } while (0)

/* Fast path of a binary numeric operator, else the routine.  Each opcode
   has its own copy, so that the operation is known where it is compiled
   and the fast path has no switch over the operators left in it. */
#define NumericOp(opcode) NumericOpThen(opcode, Next())
#define NumericOpThen(opcode, then)                                            \
    do {                                                                       \
        if (unmonitored) {                                                     \
            argv = Top - 2;                                                    \
            int fp_ = fast_numeric((opcode), &argv[1], &argv[2], &argv[0]);    \
            if (fp_ == FP_Value) {                                             \
                sp -= 4;                                                       \
                then;                                                          \
            }                                                                  \
            if (fp_ == FP_Fail) goto efail;                                    \
        }                                                                      \
        BinaryOp();                                                            \
    } while (0)

/* The integer a fused operand stands for, or false when it holds anything
   else (the sequence's own instructions then deal with it). */
static inline const descrip *fused_desc(int kind, word w, struct b_coexpr *c, struct threadstate *ts)
{
    switch (kind) {
    case FK_Local: return &c->pfp->locals[w];
    case FK_Arg: return &ts->glbl_argp[w + 1];
    default: return reinterpret_cast<const descrip *>(w);
    }
}

static inline bool fused_int(int kind, word w, struct b_coexpr *c, struct threadstate *ts, word *out)
{
    if (kind == FK_Int) {
        *out = w;
        return true;
    }
    const descrip *d = fused_desc(kind, w, c, ts);
    if (d->dword != D_Integer)
        return false;
    *out = d->vword.integr;
    return true;
}

/* The same for an operand known by its instruction's opcode word: a local,
   an argument, an integer literal, or (what else the fusing let through)
   a global or static in its address form. */
static inline bool sum_operand(uint32_t opword, word w, struct b_coexpr *c, struct threadstate *ts, word *out)
{
    switch (opword) {
    case Op_Local: return fused_int(FK_Local, w, c, ts, out);
    case Op_Arg: return fused_int(FK_Arg, w, c, ts, out);
    case Op_Int: *out = w; return true;
    default: return fused_int(FK_Addr, w, c, ts, out);
    }
}

/* The operator on two integers, as fast_numeric computes it: a comparison
   that succeeds gives its right operand. */
static inline int fused_compute(int oc, word a, word b, word *v)
{
    switch (oc) {
    case Op_Plus: return __builtin_add_overflow(a, b, v) ? FP_Slow : FP_Value;
    case Op_Minus: return __builtin_sub_overflow(a, b, v) ? FP_Slow : FP_Value;
    case Op_Numeq: *v = b; return a == b ? FP_Value : FP_Fail;
    case Op_Numne: *v = b; return a != b ? FP_Value : FP_Fail;
    case Op_Numlt: *v = b; return a < b ? FP_Value : FP_Fail;
    case Op_Numle: *v = b; return a <= b ? FP_Value : FP_Fail;
    case Op_Numgt: *v = b; return a > b ? FP_Value : FP_Fail;
    default: *v = b; return a >= b ? FP_Value : FP_Fail;
    }
}

/*
 * A fused form (fused.h), where the sequence it stands for would push its
 * three descriptors (hence the room for six words) and pop them again.  A
 * failure goes on from the operator's ipc, as the operator's own would;
 * with no frame at all to fail to, failure would leave the pushed
 * descriptors in place, so the sequence itself runs.  A difference is
 * mostly a recursive call's argument (f(n - 1)), so the call after it is
 * taken without the fetch's indirect jump.
 */
#define FUSED_CASE(o, k1, k2)                                                  \
    FCASE(o, k1, k2)                                                           \
    {                                                                          \
        const char *fp_ = fused_operands(ipc);                                 \
        if (!Monitored && unmonitored && fused_int((k1), fetch_word(fp_), c, ts, &fused_a) && \
            fused_int((k2), fetch_word(fp_ + FusedV2Operand), c, ts, &fused_b)) {          \
            int r_ = fused_compute(fused_operators[o], fused_a, fused_b, &w);  \
            if (r_ == FP_Value) {                                              \
                Room(6);                                                       \
                dptr pd_ = reinterpret_cast<dptr>(sp + 1);                     \
                pd_->dword = D_Integer;                                        \
                pd_->vword.integr = w;                                         \
                sp += 2;                                                       \
                ipc = const_cast<char *>(fp_) + FusedEnd;                            \
                if (fused_operators[o] == Op_Plus)                             \
                    NextOr(Op_Subsc, subsc_fast);                              \
                if (fused_operators[o] == Op_Minus)                            \
                    NextOr(Op_Invoke, invoke_op);                              \
                Next();                                                        \
            }                                                                  \
            if (r_ == FP_Fail && (c->gfp != nullptr || c->efp != nullptr)) {   \
                Room(6);                                                       \
                ipc = const_cast<char *>(fp_) + FusedEnd;                            \
                goto efail;                                                    \
            }                                                                  \
        }                                                                      \
        goto fused_fallback;                                                   \
    }

/*
 * A subscript form (fused.h): `pnull; pnull; VL; <index>; subsc` with VL
 * a list and the index a small integer is the subscript's own fast path
 * without the sequence's pushes, leaving what it would leave (a null
 * and the element's variable) and going on at the subscript's end, where
 * a null test may follow.  Anything else, or too little room for the
 * pushes of the sequence, runs the sequence itself.  The index is in w.
 */
#define SUBSC_FINISH(vk, lo, after)                                                            \
    do {                                                                                       \
        fused_ix.dword = D_Integer;                                                            \
        fused_ix.vword.integr = w;                                                             \
        argv = reinterpret_cast<dptr>(sp + 1) + 1;                                             \
        if (fast_subscript(fused_desc((vk), fetch_word(lo), c, ts), &fused_ix, &argv[0], &elem_) == \
            FP_Value) {                                                                        \
            argv[-1].dword = D_Null;                                                           \
            argv[-1].vword.integr = 0;                                                         \
            sp = reinterpret_cast<word *>(argv) + 1;                                           \
            ipc = const_cast<char *>(after);                                                   \
            goto subsc_tail;                                                                   \
        }                                                                                      \
    } while (0)

/* The list variable's operand is at lo_, the rest at the offsets of
   fused.h from there. */
#define SUBSC_FUSED_CASE(vk, oi, k1, k2)                                                       \
    SFCASE(vk, oi, k1, k2)                                                                     \
    {                                                                                          \
        const char *lo_ = fused_operands(ipc + 4);                                             \
        if (!Monitored && unmonitored && sp + 12 < slimit &&                                   \
            fused_int((k1), fetch_word(lo_ + SubscIndexOperand), c, ts, &fused_a) &&                          \
            fused_int((k2), fetch_word(lo_ + SubscAddendOperand), c, ts, &fused_b) &&                          \
            fused_compute((oi) == 0 ? Op_Plus : Op_Minus, fused_a, fused_b, &w) == FP_Value)   \
            SUBSC_FINISH((vk), lo_, lo_ + SubscFusedEnd);                                                 \
        goto fused_fallback;                                                                   \
    }
/* VL[(a op b) op c]: the operands at the Sum3 offsets of fused.h. */
#define SUBSC_SUM3_CASE(vk, oi, oi2)                                                           \
    SSCASE(vk, oi, oi2)                                                                        \
    {                                                                                          \
        const char *lo_ = fused_operands(ipc + 4);                                             \
        if (!Monitored && unmonitored && sp + 16 < slimit &&                                   \
            sum_operand(fused_word(lo_ + Sum3AOpcode), fetch_word(lo_ + Sum3AOperand), c, ts, &fused_a) &&        \
            sum_operand(fused_word(lo_ + Sum3BOpcode), fetch_word(lo_ + Sum3BOperand), c, ts, &fused_b) &&        \
            fused_compute((oi) == 0 ? Op_Plus : Op_Minus, fused_a, fused_b, &w) == FP_Value &&   \
            sum_operand(fused_word(lo_ + Sum3COpcode), fetch_word(lo_ + Sum3COperand), c, ts, &fused_b) &&        \
            fused_compute((oi2) == 0 ? Op_Plus : Op_Minus, w, fused_b, &w) == FP_Value)        \
            SUBSC_FINISH((vk), lo_, lo_ + Sum3End);                                                 \
        goto fused_fallback;                                                                   \
    }
#define SUBSC_VAR_CASE(vk, k)                                                                  \
    SVCASE(vk, k)                                                                              \
    {                                                                                          \
        const char *lo_ = fused_operands(ipc + 4);                                             \
        if (!Monitored && unmonitored && sp + 12 < slimit && fused_int((k), fetch_word(lo_ + SubscIndexOperand), c, ts, &w)) \
            SUBSC_FINISH((vk), lo_, lo_ + SubscVarEnd);                                                 \
        goto fused_fallback;                                                                   \
    }

/* To the mark_addr case, which runs the instructions themselves: through
   the table, where there is one, so that the case keeps the one way in
   that the optimiser lays it out for. */
#if VQ_COMPUTED_GOTO
#define MarkAddrFallback() goto *disptab[Op_MarkAddr]
#else
#define MarkAddrFallback() goto mark_addr
#endif

/*
 * The mark of a test (fused.h): the mark's frame, the mark0's and the
 * comparison in one, as the mark_addr case does them after its look at
 * what follows it, without the look.  The operand of the mark is at ipc
 * once aligned, the comparison's operands at tp_; success goes on after
 * the unmark with the mark's frame made (or to the return after it),
 * failure to the mark's label.  Operands other than two small integers
 * make the mark's frame and go on with the mark0's, as the mark_addr case
 * does after its look; monitoring or too little room go to that case.
 * The tails are shared, in interp.cpp.
 */
#define MARK_TEST_BODY(o, k1, k2, success)                                                     \
    {                                                                                          \
        op = Op_MarkAddr;                                                                      \
        AlignOpnd();                                                                           \
        const char *tp_ = fused_operands(ipc + 16);                                            \
        if (Monitored || !unmonitored || sp + 14 >= slimit)                                    \
            MarkAddrFallback();                                                                \
        if (!fused_int((k1), fetch_word(tp_), c, ts, &fused_a) ||                              \
            !fused_int((k2), fetch_word(tp_ + FusedV2Operand), c, ts, &fused_b))               \
            goto mark_test_other;                                                              \
        int r_ = fused_compute(fused_operators[o], fused_a, fused_b, &w);                      \
        w = fetch_word(ipc);                                                                   \
        if (r_ != FP_Value)                                                                    \
            goto mark_test_failed;                                                             \
        ipc = const_cast<char *>(tp_) + FusedEnd + 4;                                          \
        goto success;                                                                          \
    }
#define MARK_TEST_CASE(o, k1, k2) MTCASE(o, k1, k2) MARK_TEST_BODY(o, k1, k2, mark_test_passed)
#define MARK_TEST_RET_CASE(o, k1, k2) MRCASE(o, k1, k2) MARK_TEST_BODY(o, k1, k2, mark_test_return)

/* A new expression frame on the stack, failing to `failure` and linked to
   the current one, which becomes the current frame, with no generator. */
#define PushExprFrame(failure)                                   \
    do {                                                         \
        ef = reinterpret_cast<struct expr_frame *>(sp + 1);      \
        ef->failure_ipc = (failure);                             \
        ef->efp = c->efp;                                        \
        ef->gfp = c->gfp;                                        \
        ef->ilevel = c->ilevel;                                  \
        sp += 4;                                                 \
        c->efp = ef;                                             \
        c->gfp = nullptr;                                        \
    } while (0)

/* Two expression frames at once, for two marks in a row: the outer one fails
   to `failure`, the inner one to the word at `o2` (the second mark's
   operand), and execution goes on past that operand. */
#define PushMarkPair(failure, o2)                                              \
    do {                                                                       \
        ef = reinterpret_cast<struct expr_frame *>(sp + 1);                    \
        ef->failure_ipc = (failure);                                           \
        ef->efp = c->efp;                                                      \
        ef->gfp = c->gfp;                                                      \
        ef->ilevel = c->ilevel;                                                \
        struct expr_frame *ef2_ = ef + 1;                                      \
        ef2_->failure_ipc = reinterpret_cast<char *>(fetch_word(o2));          \
        ef2_->efp = ef;                                                        \
        ef2_->gfp = nullptr;                                                   \
        ef2_->ilevel = ef->ilevel;                                             \
        sp += 8;                                                               \
        c->efp = ef2_;                                                         \
        c->gfp = nullptr;                                                      \
        ipc = const_cast<char *>(o2) + 8;                                      \
    } while (0)

#endif
