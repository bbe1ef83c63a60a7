/*
 * The element codes of pattern graphs: one constexpr table that the
 * builders, the images and the matcher all read, so that the number of a
 * code, its family and variant, whether it branches and how an image shows
 * its argument are written in one place only.
 *
 * Eleven primitive families (Any ... Tab) take their argument in one of
 * four variants: Var (a variable named in the parameter, read at match
 * time), Direct (a cset or integer fixed when the pattern was built), Call
 * and Method (an unevaluated call kept as a list).  The other codes stand
 * alone.  Branching codes carry an alternative link (an element
 * descriptor) in their parameter; every walk follows it for these and only
 * these.
 */
#ifndef VEQENT_RUNTIME_PATTERN_PCODES_H
#define VEQENT_RUNTIME_PATTERN_PCODES_H

#include <cstdint>

#include "runtime/value.h"

enum PatFamily : int8_t {
    PF_None = -1,
    PF_Any, PF_Break, PF_Breakx, PF_NotAny, PF_Nspan, PF_Span,
    PF_Len, PF_Rpos, PF_Pos, PF_Rtab, PF_Tab,
    NumPatFamilies
};

/* The variants; the value is the argument kind that images use for it. */
enum PatVariant : int8_t {
    PV_None = 0,
    PV_Method = 25,
    PV_Call = 26,
    PV_Var = 27,
    PV_Direct = 28,
};

/* Codes of the families, per variant, in family order. */
struct PatFamilyCodes {
    const char *name;   /* the builtin */
    int16_t var, direct, call, method;
};

inline constexpr PatFamilyCodes pat_families[NumPatFamilies] = {
    {"Any", 2, 4, 8, 9},
    {"Break", 18, 20, 24, 25},
    {"Breakx", 34, 36, 40, 41},
    {"NotAny", 50, 52, 56, 57},
    {"Nspan", 66, 68, 72, 73},
    {"Span", 82, 84, 88, 89},
    {"Len", 103, 101, 102, 106},
    {"Rpos", 119, 117, 118, 122},
    {"Pos", 135, 133, 134, 138},
    {"Rtab", 151, 149, 150, 154},
    {"Tab", 167, 165, 166, 170},
};

/* The codes outside the families, by name. */
enum PatCode : word {
    PC_Breakx_Skip = 43,
    PC_Arbno_Simple = 187,
    PC_Arbno_X = 188,
    PC_Arbno_Again = 189,
    PC_String = 192,
    PC_String_Call = 200,
    PC_String_Method = 201,
    PC_Arb_Extend = 208,
    PC_Assign_Mark = 209,
    PC_Bal = 210,
    PC_Abort = 211,
    PC_EOP = 212,
    PC_Fail = 213,
    PC_Fence = 214,
    PC_Fence_End = 215,
    PC_Fence_Cut = 216,
    PC_R_Enter = 217,
    PC_R_Undo = 218,
    PC_R_Reenter = 219,
    PC_Rem = 220,
    PC_Succeed = 221,
    PC_Retry = 222,
    PC_Alternate = 223,
    PC_Arb = 224,
    PC_Unevalvar = 225,
    PC_Bool_Call = 226,
    PC_Assign_Imm = 227,
    PC_Assign_OnMatch = 228,
    PC_Setcur = 232,
    PC_Bool_Method = 240,
};

/* Family codes that builders name. */
constexpr word PC_Any_Cset = pat_families[PF_Any].direct;
constexpr word PC_Len_Int = pat_families[PF_Len].direct;
constexpr word PC_Rpos_Int = pat_families[PF_Rpos].direct;
constexpr word PC_Rtab_Int = pat_families[PF_Rtab].direct;

/* The event value of the two combining operations, which make no element
   of their own code. */
constexpr word PatEvConcat = 241;

/* How an image shows an element of a code outside the families. */
enum PatImage : int8_t {
    PI_None,        /* never imaged (matcher-only codes): an internal error */
    PI_Family,      /* family text with the argument by variant */
    PI_Fixed,       /* a fixed text: Bal(), Rem(), ... */
    PI_Empty,       /* nothing; the count is not raised */
    PI_String,      /* a literal string */
    PI_Call,        /* an unevaluated call, kind 26 */
    PI_Method,      /* an unevaluated method call, kind 25 */
    PI_Unevalvar,   /* an unevaluated variable, kind 27 */
    PI_Arb,
    PI_Arbno_Simple,
    PI_Arbno_X,
    PI_Arbno_Again, /* ends a walk */
    PI_Open,        /* "(" of a region; the count is not raised */
    PI_Close,       /* ")" closing the region of Fence(p) */
    PI_Alternate,
    PI_Assign,      /* ") => " or ") -> " and the target */
    PI_Setcur,
};

struct PcodeInfo {
    int16_t code;
    const char *name;
    PatFamily family;
    PatVariant variant;
    bool branching;
    PatImage image;
    const char *text;   /* the fixed text of PI_Fixed, the operator of PI_Assign */
};

#define PCF(fam, Name, v, c) {c, Name, fam, v, false, PI_Family, nullptr}
#define PCFAM(fam, N)                                                                              \
    PCF(fam, "PC_" N "_Var", PV_Var, pat_families[fam].var),                                       \
        PCF(fam, "PC_" N "_Direct", PV_Direct, pat_families[fam].direct),                          \
        PCF(fam, "PC_" N "_Call", PV_Call, pat_families[fam].call),                                \
        PCF(fam, "PC_" N "_Method", PV_Method, pat_families[fam].method)
#define PCO(c, Name, br, img, text) {c, Name, PF_None, PV_None, br, img, text}

inline constexpr PcodeInfo pcode_table[] = {
    PCFAM(PF_Any, "Any"), PCFAM(PF_Break, "Break"), PCFAM(PF_Breakx, "Breakx"),
    PCFAM(PF_NotAny, "NotAny"), PCFAM(PF_Nspan, "Nspan"), PCFAM(PF_Span, "Span"),
    PCFAM(PF_Len, "Len"), PCFAM(PF_Rpos, "Rpos"), PCFAM(PF_Pos, "Pos"),
    PCFAM(PF_Rtab, "Rtab"), PCFAM(PF_Tab, "Tab"),
    PCO(PC_Breakx_Skip, "PC_Breakx_Skip", false, PI_Empty, nullptr),
    PCO(PC_Arbno_Simple, "PC_Arbno_Simple", true, PI_Arbno_Simple, nullptr),
    PCO(PC_Arbno_X, "PC_Arbno_X", true, PI_Arbno_X, nullptr),
    PCO(PC_Arbno_Again, "PC_Arbno_Again", false, PI_Arbno_Again, nullptr),
    PCO(PC_String, "PC_String", false, PI_String, nullptr),
    PCO(PC_String_Call, "PC_String_Call", false, PI_Call, nullptr),
    PCO(PC_String_Method, "PC_String_Method", false, PI_Method, nullptr),
    PCO(PC_Arb_Extend, "PC_Arb_Extend", false, PI_None, nullptr),
    PCO(PC_Assign_Mark, "PC_Assign_Mark", false, PI_None, nullptr),
    PCO(PC_Bal, "PC_Bal", false, PI_Fixed, "Bal()"),
    PCO(PC_Abort, "PC_Abort", false, PI_Fixed, "Abort()"),
    PCO(PC_EOP, "PC_EOP", false, PI_Empty, nullptr),
    PCO(PC_Fail, "PC_Fail", false, PI_Fixed, "Fail()"),
    PCO(PC_Fence, "PC_Fence", false, PI_Fixed, "Fence()"),
    PCO(PC_Fence_End, "PC_Fence_End", false, PI_Close, nullptr),
    PCO(PC_Fence_Cut, "PC_Fence_Cut", false, PI_None, nullptr),
    PCO(PC_R_Enter, "PC_R_Enter", false, PI_Open, nullptr),
    PCO(PC_R_Undo, "PC_R_Undo", false, PI_None, nullptr),
    PCO(PC_R_Reenter, "PC_R_Reenter", false, PI_None, nullptr),
    PCO(PC_Rem, "PC_Rem", false, PI_Fixed, "Rem()"),
    PCO(PC_Succeed, "PC_Succeed", false, PI_Fixed, "Succeed()"),
    PCO(PC_Retry, "PC_Retry", false, PI_None, nullptr),
    PCO(PC_Alternate, "PC_Alternate", true, PI_Alternate, nullptr),
    PCO(PC_Arb, "PC_Arb", true, PI_Arb, nullptr),
    PCO(PC_Unevalvar, "PC_Unevalvar", false, PI_Unevalvar, nullptr),
    PCO(PC_Bool_Call, "PC_Bool_Call", false, PI_Call, nullptr),
    PCO(PC_Assign_Imm, "PC_Assign_Imm", false, PI_Assign, "=>"),
    PCO(PC_Assign_OnMatch, "PC_Assign_OnMatch", false, PI_Assign, "->"),
    PCO(PC_Setcur, "PC_Setcur", false, PI_Setcur, nullptr),
    PCO(PC_Bool_Method, "PC_Bool_Method", false, PI_Method, nullptr),
};
#undef PCF
#undef PCFAM
#undef PCO

constexpr int MaxPcode = 240;

namespace pcode_detail {
struct Index {
    int8_t at[MaxPcode + 1];
    constexpr Index() : at{}
    {
        for (int c = 0; c <= MaxPcode; c++)
            at[c] = -1;
        int i = 0;
        for (const PcodeInfo &p : pcode_table)
            at[p.code] = int8_t(i++);
    }
};
inline constexpr Index index{};
static_assert(sizeof(pcode_table) / sizeof(pcode_table[0]) < 128);
}

/* The row of a code in pcode_table, or -1 for a number no builder makes. */
constexpr int pcode_slot(word code)
{
    return code < 0 || code > MaxPcode ? -1 : pcode_detail::index.at[code];
}

/* The entry of a code, or null for a number no builder ever makes. */
inline const PcodeInfo *pcode_info(word code)
{
    int i = pcode_slot(code);
    return i < 0 ? nullptr : &pcode_table[i];
}

constexpr bool is_branching(word code)
{
    int i = pcode_slot(code);
    return i >= 0 && pcode_table[i].branching;
}

/* The code of family f in variant v. */
constexpr word family_code(PatFamily f, PatVariant v)
{
    const PatFamilyCodes &c = pat_families[f];
    switch (v) {
    case PV_Var: return c.var;
    case PV_Direct: return c.direct;
    case PV_Call: return c.call;
    case PV_Method: return c.method;
    default: return -1;
    }
}

static_assert(pcode_table[pcode_slot(PC_Len_Int)].family == PF_Len &&
              pcode_table[pcode_slot(PC_Len_Int)].variant == PV_Direct);
static_assert(family_code(PF_Rpos, PV_Direct) == PC_Rpos_Int && family_code(PF_Rtab, PV_Direct) == PC_Rtab_Int);
static_assert(is_branching(PC_Arbno_Simple) && is_branching(PC_Arbno_X) && is_branching(PC_Alternate) &&
              is_branching(PC_Arb) && !is_branching(PC_EOP));

#endif
