/*
 * Fused instructions: `pnull; V1; V2; OP`, the whole of a binary numeric
 * operation on two simple operands (`c + 1`, `r - c`, `n < 2`), executed as
 * one instruction by the plain interpreter loop.
 *
 * The loop fuses a site the first time it executes its pnull, by rewriting
 * that one opcode word into the fused form; the three instructions after it
 * stay in the code as they were.  So a jump into the middle of the sequence
 * (a label there, a resumption) runs the original instructions, and the
 * fused form itself, whenever its operands are not two small integers with
 * a result that fits, simply executes the pnull it stands for and goes on
 * with those instructions: every error, conversion and large integer is
 * then produced by the instructions that would have produced it, at their
 * own positions.  The monitored loop never runs a fused form: it reads the
 * word as the pnull it replaced, and so reports and executes the original
 * sequence.
 *
 * V1 is a local, an argument, or a global or static whose address form the
 * loop has already written; V2 is one of those or an integer literal.  A
 * pnull that begins no such sequence but is followed by such an operand
 * becomes PnullLocal, PnullArg or PnullAddr, the two pushes in one, and a
 * pnull followed by such a pair PnullPnull + kind, the three in one (or,
 * when a subscript of the variable by a sum, a difference or a simple
 * operand follows, a subscript form that does all of it); any
 * other pnull becomes PnullDone, the same push without the look at what
 * follows it.  The numbers lie above every opcode the linker writes, in a
 * block of their own with room left below it: PnullLocal to PnullDone,
 * then FusedBase + op * 12 + k1 * 4 + k2, then the PnullPnull forms, the
 * subscript forms and the forms of the marks that begin a test.
 */
#ifndef VEQENT_RUNTIME_FUSED_H
#define VEQENT_RUNTIME_FUSED_H

#include <cstdint>
#include <cstring>

#include "common/opcodes.h"

/* Operand kinds: the first three are also the first operand's. */
enum FusedKind { FK_Local = 0, FK_Arg = 1, FK_Addr = 2, FK_Int = 3 };

constexpr uint32_t PnullLocal = 124;   /* PnullLocal + FusedKind of the operand */
constexpr uint32_t PnullArg = 125;
constexpr uint32_t PnullAddr = 126;
constexpr uint32_t PnullDone = 127;
constexpr uint32_t FusedBase = 128;
constexpr int FusedOps = 8;
constexpr uint32_t FusedMax = FusedBase + FusedOps * 12 - 1;
/* Two pnulls and a variable: PnullPnull + FusedKind of the operand. */
constexpr uint32_t PnullPnull = FusedMax + 1;
/* A whole subscript of a list variable (kind vk: local, argument or
   address) by a fused sum or difference, SubscFused + vk * 24 + oi * 12 +
   k1 * 4 + k2 (oi 0 for +, 1 for -), or by a simple operand, SubscVar +
   vk * 4 + k. */
constexpr uint32_t SubscFused = PnullPnull + FK_Addr + 1;
constexpr uint32_t SubscVar = SubscFused + 3 * 24;
/* ... and by a sum or difference of three simple operands (`L[i + j - 1]`),
   SubscSum3 + vk * 4 + oi * 2 + oi2 (the inner and the outer operator),
   whose operands the form reads as it runs. */
constexpr uint32_t SubscSum3 = SubscVar + 3 * 4;
/* `mark L; mark0; a op b; unmark`, the test of an if or a while, with op a
   fused comparison (FusedBase + 24 + i, i = (o - 2) * 12 + k1 * 4 + k2):
   its mark becomes MarkTest + i, or MarkTestRet + i when the test is
   followed by the return of a value that cannot fail (`mark L2; arg n;
   pret`, or a local or an integer literal in place of the argument).  Two
   marks in a row whose second begins none of the sequences the mark
   looks for (a statement that begins with an expression of its own,
   `return f(x) + 1`) become MarkPair. */
constexpr uint32_t MarkTest = SubscSum3 + 3 * 4;
constexpr int MarkTests = 6 * 12;
constexpr uint32_t MarkTestRet = MarkTest + MarkTests;
constexpr uint32_t MarkPair = MarkTestRet + MarkTests;
constexpr uint32_t CodeMax = MarkPair;   /* the largest number code may hold */

/*
 * Where the words of a fused sequence lie, in bytes from the operand word
 * of its first value (what fused_operands answers), so that the loop and
 * the recognisers below read one layout.
 *   pnull; V1; V2; OP: V2's opcode, the noop that pads it, V2's operand,
 *   OP, and the instruction after OP.
 *   pnull; pnull; VL; <index>; subsc (the index a simple operand or
 *   a op b): the index's (or a's) operand, b's operand, and the
 *   instruction after the subsc for each of the two.
 *   pnull; pnull; VL; (a op b) op c; subsc: the opcode and operand words
 *   of a, b and c, and the instruction after the subsc.
 */
constexpr int FusedV2Opcode = 8, FusedV2Pad = 12, FusedV2Operand = 16, FusedOper = 24, FusedEnd = 28;
constexpr int SubscIndexOperand = 16, SubscAddendOperand = 32, SubscFusedEnd = 48, SubscVarEnd = 28;
constexpr int Sum3AOpcode = 16, Sum3AOperand = 24, Sum3BOpcode = 32, Sum3BOperand = 40;
constexpr int Sum3COpcode = 52, Sum3COperand = 56, Sum3End = 72;
/* The subscript forms hold the binary form's layout at their index. */
static_assert(SubscAddendOperand == SubscIndexOperand + FusedV2Operand && SubscFusedEnd == SubscIndexOperand + FusedEnd + 4);
static_assert(Sum3BOperand == Sum3AOperand + FusedV2Operand && Sum3COpcode == Sum3AOperand + FusedEnd);
static_assert(PnullDone > uint32_t(OPMAX) && FusedBase == PnullDone + 1,
              "fused forms must not collide with the linker's opcodes");

/* The operators, in the order of their index in the fused number. */
constexpr int fused_operators[FusedOps] = {Op_Plus, Op_Minus, Op_Numeq, Op_Numne,
                                           Op_Numlt, Op_Numle, Op_Numgt, Op_Numge};

/* Where the first operand word of the fused sequence lies, given the
   address just after the fused opcode word: the next instruction's
   operand, after its noop pad if it has one.  The second instruction's
   opcode word is 8 bytes on, hence 8-byte aligned, so its operand always
   follows a pad, at +16; the operator's word is at +24, the next
   instruction at +28. */
inline const char *fused_operands(const char *after_op)
{
    return reinterpret_cast<const char *>((reinterpret_cast<uintptr_t>(after_op) + 4 + 7) & ~uintptr_t(7));
}

inline uint32_t fused_word(const char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

/* An operand's kind, -1 for no fusable operand, -2 for a global or static
   whose address form is still to be written. */
inline int fused_kind(uint32_t op, bool first)
{
    switch (op) {
    case Op_Local: return FK_Local;
    case Op_Arg: return FK_Arg;
    case Op_GlobalAddr:
    case Op_StaticAddr: return FK_Addr;
    case Op_Global:
    case Op_Static: return -2;
    case Op_Int: return first ? -1 : FK_Int;
    default: return -1;
    }
}

inline uint32_t fusable_form(const char *after_op, const char *end);

/*
 * The subscript form of `pnull; pnull; VL; <index>; subsc` once VL (of
 * kind vk) is known, `q` being the address just after VL's operand: the
 * index is a fused sum or difference (a pnull, or its fused form, then the
 * sequence and the subsc) or one simple operand after its noop pad, then
 * the subsc.  PnullDone when it is neither, 0 to wait for a global.
 */
inline uint32_t subscript_form(uint32_t vk, const char *q, const char *end)
{
    if (end - q < 20)
        return PnullDone;
    uint32_t w = fused_word(q);
    if ((w == Op_Pnull || w == PnullDone) && end - q >= 64) {
        /* (a op b) op c: the outer operation's pnull, the fused inner one,
           c (whose opcode word lies 4 past a multiple of 8, so its operand
           follows at once), the outer operator and the subsc. */
        uint32_t w2 = fused_word(q + 4);
        uint32_t f = w2 == Op_Pnull ? fusable_form(q + 8, end) : w2;
        if (f == 0)
            return 0;
        if (f >= FusedBase && f <= FusedMax && (f - FusedBase) / 12 <= 1) {
            const char *fp = fused_operands(q + 8);
            /* c's opcode follows the inner sequence; after its operand
               word come the outer operator and the subsc. */
            int k3 = fused_kind(fused_word(fp + FusedEnd), false);
            if (k3 == -2)
                return 0;
            uint32_t op2 = fused_word(fp + FusedEnd + 12);
            if (k3 >= 0 && (op2 == Op_Plus || op2 == Op_Minus) && fused_word(fp + FusedEnd + 16) == Op_Subsc)
                return SubscSum3 + vk * 4 + (f - FusedBase) / 12 * 2 + (op2 == Op_Minus);
        }
    }
    if (w == Op_Pnull || (w >= FusedBase && w <= FusedMax)) {
        uint32_t f = w == Op_Pnull ? fusable_form(q + 4, end) : w;
        if (f == 0)
            return 0;
        if (f < FusedBase || f > FusedMax)
            return PnullDone;
        uint32_t i = f - FusedBase, oi = i / 12;
        const char *fp = fused_operands(q + 4);
        if (oi > 1 || end - fp < 32 || fused_word(fp + FusedEnd) != Op_Subsc)
            return PnullDone;
        return SubscFused + vk * 24 + i;
    }
    int k = fused_kind(w, false);
    if (k == -2)
        return 0;
    if (k < 0 || fused_word(q + 4) != Op_Noop || fused_word(q + 16) != Op_Subsc)
        return PnullDone;
    return SubscVar + vk * 4 + uint32_t(k);
}

/*
 * What the pnull whose opcode word ends at `after_op` becomes: a fused
 * form, PnullDone when what follows is no fusable sequence, or 0 when the
 * answer must wait for a global or static to take its address form (the
 * site is looked at again on its next execution).  `end` bounds the code.
 */
inline uint32_t fusable_form(const char *after_op, const char *end)
{
    if (end - after_op < 16)
        return PnullDone;
    uint32_t next = fused_word(after_op);
    if (next == Op_Pnull || (next >= PnullLocal && next <= PnullAddr)) {
        /* The result slot of a subscript whose operand is a variable
           (`L[i]`): the whole subscript when subscript_form knows its
           index, else the two pnulls and the variable in one, unless the
           second pnull begins a fused operation, which saves more. */
        uint32_t second = fusable_form(after_op + 4, end);
        if (second == 0)
            return 0;
        if (second < PnullLocal || second > PnullAddr)
            return PnullDone;
        uint32_t vk = second - PnullLocal;
        uint32_t whole = subscript_form(vk, fused_operands(after_op + 4) + 8, end);
        if (whole == 0)
            return 0;
        return whole != PnullDone ? whole : PnullPnull + vk;
    }
    int k1 = fused_kind(next, true);
    if (k1 < 0)
        return k1 == -2 ? 0 : PnullDone;
    const char *p = fused_operands(after_op);
    if (fused_word(p - 4) != Op_Noop && p - 4 != after_op)
        return PnullDone;
    uint32_t pair = PnullLocal + uint32_t(k1);
    if (end - p < 28)
        return pair;
    int k2 = fused_kind(fused_word(p + FusedV2Opcode), false);
    if (k2 == -2)
        return 0;
    if (k2 < 0 || fused_word(p + FusedV2Pad) != Op_Noop)
        return pair;
    uint32_t oper = fused_word(p + FusedOper);
    for (int i = 0; i < FusedOps; i++)
        if (uint32_t(fused_operators[i]) == oper)
            return FusedBase + uint32_t(i * 12 + k1 * 4 + k2);
    return pair;
}

/*
 * What the mark whose operand word is at `opnd` becomes when a test
 * follows it: MarkTest or MarkTestRet + the comparison's index, or 0 when
 * no fused comparison and unmark follow the mark0 after it.  The words
 * read are the linker's or rewritten ones that never change again (a
 * fused pnull, a mark that may still be in its first form), so the answer
 * holds for every later execution.  `end` bounds the code.
 */
inline uint32_t mark_test_form(const char *opnd, const char *end)
{
    const char *m0 = opnd + 8;   /* the mark0's word */
    if (end - m0 < 16 + FusedEnd + 4 || fused_word(m0) != Op_Mark0)
        return 0;
    uint32_t t = fused_word(m0 + 4);
    if (t < FusedBase + 2 * 12 || t > FusedMax)
        return 0;
    const char *fp = fused_operands(m0 + 8);
    if (fused_word(fp + FusedEnd) != Op_Unmark)
        return 0;
    uint32_t i = t - (FusedBase + 2 * 12);
    const char *m = fp + FusedEnd + 4;   /* after the unmark */
    if (end - m >= 40 && (fused_word(m) == Op_Mark || fused_word(m) == Op_MarkAddr)) {
        const char *q = fused_operands(m) + 8;
        uint32_t k = fused_word(q);
        if ((k == Op_Arg || k == Op_Local || k == Op_Int) && fused_word(fused_operands(q) + 8) == Op_Pret)
            return MarkTestRet + i;
    }
    return MarkTest + i;
}

/* Rewrite the pnull's opcode word into what fusable_form answered, with
   the world stopped while the program is concurrent (quicken.cpp). */
void fuse_instruction(char *opword, uint32_t fused);
/* The same for a mark_addr's opcode word and MarkTest, MarkTestRet or
   MarkPair forms. */
void fuse_mark(char *opword, uint32_t form);

#endif
