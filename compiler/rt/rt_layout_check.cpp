/*
 * Compiles rt.h beside the virtual machine's value model and checks every
 * size, offset and constant they share.  Generated C is built against
 * rt.h alone and then handed blocks and descriptors by the virtual
 * machine's code, so a single field that moved in either would corrupt
 * values silently; here it stops the build instead.
 *
 * The virtual machine's headers go into a namespace of their own, first:
 * rt.h's macros (D_Null, BlkLoc, ...) would otherwise rewrite their
 * declarations.
 */
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <type_traits>

namespace vm {
#include "runtime/value.h"
#include "runtime/coexpr.h"
#include "runtime/pstate.h"
#include "runtime/convert.h"
}

/* The run time's constants, taken before rt.h's macros of the same names
   exist.  Both lists are expanded twice: here to take them, below to
   compare. */
#define TYPE_CODES(X) X(Null) X(Integer) X(Lrgint) X(Real) X(Cset) X(File) X(Proc) X(Record) X(List) X(Lelem) X(Set) X(Selem) X(Table) X(Telem) X(Tvtbl) X(Slots) X(Tvsubs) X(Refresh) X(Coexpr) X(External) X(Kywdint) X(Kywdpos) X(Kywdsubj) X(Kywdwin) X(Kywdstr) X(Kywdevent) X(Pattern) X(Pelem) X(Tvmonitored) X(Intarray) X(Realarray) X(Cons)
#define DWORDS(X) X(Null) X(Integer) X(Real) X(Lrgint) X(Cset) X(File) X(Proc) X(Record) X(List) X(Lelem) X(Set) X(Selem) X(Table) X(Telem) X(Slots) X(Refresh) X(Coexpr) X(External) X(Pattern) X(Pelem) X(Intarray) X(Realarray) X(Cons) X(Var) X(Tvar) X(Tvtbl) X(Tvsubs) X(Tvmonitored) X(Kywdint) X(Kywdpos) X(Kywdsubj) X(Kywdwin) X(Kywdstr) X(Kywdevent)
namespace cap {
#define TAKE_T(n) constexpr vm::word v_T_##n = vm::T_##n;
#define TAKE_D(n) constexpr vm::uword v_D_##n = vm::D_##n;
TYPE_CODES(TAKE_T)
DWORDS(TAKE_D)
constexpr vm::uword v_F_Nqual = vm::F_Nqual, v_F_Variable = vm::F_Variable, v_F_HasType = vm::F_HasType,
                    v_F_Pointer = vm::F_Pointer, v_TypeMask = vm::TypeMask, v_OffsetMask = vm::OffsetMask;
constexpr int v_MaxType = vm::MaxType, v_MaxCvtLen = vm::MaxCvtLen;
constexpr size_t ce_tend = offsetof(vm::b_coexpr, tend);
constexpr size_t ts_glbl_argp = offsetof(vm::threadstate, glbl_argp);
constexpr size_t ts_k_pos = offsetof(vm::threadstate, k_pos);
constexpr size_t ts_k_subject = offsetof(vm::threadstate, k_subject);
constexpr size_t ts_k_level = offsetof(vm::threadstate, k_level);
constexpr size_t ps_k_trace = offsetof(vm::progstate, k_trace);
constexpr size_t ts_k_current = offsetof(vm::threadstate, k_current);
constexpr size_t ce_size = offsetof(vm::b_coexpr, size);
constexpr int v_A_Coact = vm::A_Coact, v_A_Coret = vm::A_Coret, v_A_Cofail = vm::A_Cofail;
static_assert(std::is_same_v<decltype(vm::threadstate::k_level), int32_t>);
}

#include "compiler/rt/rt.h"

#define SAME_SIZE(a, b) static_assert(sizeof(a) == sizeof(b), #a " and " #b " differ in size")
#define SAME_OFFSET(a, b, fa, fb) static_assert(offsetof(a, fa) == offsetof(b, fb), #a "." #fa " moved")

SAME_SIZE(::word, vm::word);
SAME_SIZE(::descrip, vm::descrip);
SAME_OFFSET(::descrip, vm::descrip, vword, vword);
SAME_SIZE(::sdescrip, vm::descrip);
SAME_OFFSET(::sdescrip, vm::descrip, string, vword);

/* Procedure blocks, as the generated static form and as the run time's. */
typedef B_IProc(3) iproc3;
SAME_OFFSET(::b_proc, vm::b_proc, entryp, entryp);
SAME_OFFSET(::b_proc, vm::b_proc, nparam, nparam);
SAME_OFFSET(::b_proc, vm::b_proc, ndynam, ndynam);
SAME_OFFSET(::b_proc, vm::b_proc, nstatic, nstatic);
SAME_OFFSET(::b_proc, vm::b_proc, fstatic, fstatic);
SAME_OFFSET(::b_proc, vm::b_proc, pname, pname);
SAME_OFFSET(::b_proc, vm::b_proc, lnames, lnames);
SAME_OFFSET(iproc3, vm::b_proc, ccode, entryp);
SAME_OFFSET(iproc3, vm::b_proc, quals, pname);
static_assert(sizeof(iproc3) == vm::ProcSize(2), "a static block of n names has the run time's size");

SAME_SIZE(::b_cset, vm::b_cset);
SAME_OFFSET(::b_cset, vm::b_cset, bits, bits);
SAME_OFFSET(::b_record, vm::b_record, recdesc, recdesc);
SAME_OFFSET(::b_record, vm::b_record, fields, fields);
SAME_SIZE(::b_list, vm::b_list);
SAME_OFFSET(::b_list, vm::b_list, listhead, listhead);
SAME_OFFSET(::b_intarray, vm::b_intarray, blksize, blksize);
SAME_OFFSET(::b_intarray, vm::b_intarray, listp, listp);
SAME_OFFSET(::b_intarray, vm::b_intarray, a, a);
SAME_OFFSET(::b_list, vm::b_list, listtail, listtail);
SAME_OFFSET(::b_lelem, vm::b_lelem, listnext, listnext);
SAME_OFFSET(::b_lelem, vm::b_lelem, nslots, nslots);
SAME_OFFSET(::b_lelem, vm::b_lelem, first, first);
SAME_OFFSET(::b_lelem, vm::b_lelem, nused, nused);
SAME_OFFSET(::b_lelem, vm::b_lelem, lslots, lslots);
SAME_OFFSET(::b_list, vm::b_list, flags, flags);
SAME_OFFSET(::b_list, vm::b_list, size, size);
SAME_OFFSET(::tend_desc, vm::tend_desc, previous, previous);
SAME_OFFSET(::tend_desc, vm::tend_desc, num, num);
SAME_OFFSET(::tend_desc, vm::tend_desc, d, d);

/* The run-time records that the access macros reach into. */
SAME_OFFSET(::threadstate, vm::threadstate, c, c);
static_assert(RT_CE_TEND == cap::ce_tend);
static_assert(RT_ARRAY_ELEM0 * 8 == offsetof(vm::b_intarray, a) && RT_ARRAY_ELEM0 * 8 == offsetof(vm::b_realarray, a));
static_assert(RT_TS_GLBL_ARGP == cap::ts_glbl_argp);
static_assert(RT_TS_K_POS == cap::ts_k_pos);
static_assert(RT_TS_K_SUBJECT == cap::ts_k_subject);
static_assert(RT_TS_K_LEVEL == cap::ts_k_level);
static_assert(RT_PS_K_TRACE == cap::ps_k_trace);
static_assert(RT_TS_K_CURRENT == cap::ts_k_current);
static_assert(offsetof(::b_coexpr, size) == cap::ce_size);
static_assert(A_Coact == cap::v_A_Coact && A_Coret == cap::v_A_Coret && A_Cofail == cap::v_A_Cofail);
static_assert(MaxCvtLen == cap::v_MaxCvtLen);

/* Descriptor words and flags. */
static_assert(F_Nqual == cap::v_F_Nqual && F_Variable == cap::v_F_Variable);
static_assert(F_Typecode == cap::v_F_HasType && F_Ptr == cap::v_F_Pointer);
static_assert(TypeMask == cap::v_TypeMask && OffsetMask == cap::v_OffsetMask);
static_assert(MaxType == cap::v_MaxType);
#define SAME_T(n) static_assert(T_##n == cap::v_T_##n, "type code " #n);
#define SAME_D(n) static_assert(D_##n == cap::v_D_##n, "dword of " #n);
TYPE_CODES(SAME_T)
DWORDS(SAME_D)

/* The generated signals never meet a label number (labels count from 1),
   nor mean one of the run time's answers by accident. */
static_assert(A_Resume < 0 && A_Continue < 0 && A_FallThru < 0);
static_assert(A_Resume != A_Continue && A_Continue != A_FallThru && A_Resume != A_FallThru);
