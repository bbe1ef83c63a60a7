/*
 * The machine-level context switch between co-expressions of one native
 * thread, and the start of a fresh context on a co-expression's own stack.
 *
 * The switch is a handful of register moves and no system call: library
 * context switches also save and restore the signal mask, which costs a
 * system call on every transfer and would undo a mask that a signal handler
 * changed meanwhile.  Only what the calling convention (x86-64, System V)
 * makes callee-saved is kept: the stack pointer, the frame pointer and rbx,
 * r12 to r15.  Everything caller-saved is dead across the call by the
 * convention itself.  Floating-point control state is not switched: nothing
 * in the system changes the rounding mode or the exception masks.
 *
 * A fresh context starts with a zero frame pointer and an entry routine
 * whose unwind information says the return address is undefined, so that
 * debuggers, profilers and the sanitizers' frame-pointer walk stop at the
 * bottom of the co-expression's stack instead of wandering into whatever
 * lies above it in the block.
 */
#include <cstddef>
#include "runtime/coexpr.h"
#include "runtime/debug.h"
#include "runtime/exit.h"

#if VQ_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif
#if VQ_TSAN_FIBERS
#include <sanitizer/tsan_interface.h>
#endif

#if !defined(__x86_64__)
#error "the co-expression switch is written for x86-64"
#endif

static_assert(Cs_Sp == 0 && Cs_Fp == 1 && Cs_SavedWords == 7 && Cs_Top == 7,
              "the assembly below addresses the context by these offsets");

extern "C" [[noreturn]] void coexpr_start();

/*
 * coswitch(old_cs = rdi, new_cs = rsi, first = edx).  The saved stack
 * pointer is the one inside this routine, just below its return address, so
 * loading a context and returning resumes the coswitch call that saved it.
 */
asm(R"(
    .text
    .p2align 4
    .globl coswitch
    .type coswitch, @function
coswitch:
    .cfi_startproc
    movq %rsp, 0(%rdi)
    movq %rbp, 8(%rdi)
    movq %rbx, 16(%rdi)
    movq %r12, 24(%rdi)
    movq %r13, 32(%rdi)
    movq %r14, 40(%rdi)
    movq %r15, 48(%rdi)
    testl %edx, %edx
    jz 1f
    movq 0(%rsi), %rsp
    movq 8(%rsi), %rbp
    movq 16(%rsi), %rbx
    movq 24(%rsi), %r12
    movq 32(%rsi), %r13
    movq 40(%rsi), %r14
    movq 48(%rsi), %r15
    ret
1:
    movq 56(%rsi), %rsp
    jmp coswitch_fresh
    .cfi_endproc
    .size coswitch, .-coswitch

    .p2align 4
    .type coswitch_fresh, @function
coswitch_fresh:
    .cfi_startproc
    .cfi_undefined rip
    xorl %ebp, %ebp
    call coexpr_start@PLT
    ud2
    .cfi_endproc
    .size coswitch_fresh, .-coswitch_fresh
)");

#if VQ_ASAN_FIBERS
/*
 * The address sanitizer keeps the bounds of the stack it believes is
 * running; every switch tells it the bounds of the stack entered.  A
 * block with a native stack of its own has them in its layout; one that
 * runs on its thread's stack (a &main) has the bounds the sanitizer
 * reported when that stack was first left, kept per thread.
 */
static thread_local const void *thread_stack_bottom;
static thread_local size_t thread_stack_size;
static thread_local struct b_coexpr *switching_from;

static void stack_bounds(struct b_coexpr *ce, const void **bottom, size_t *size)
{
    if (ce->cstate[Cs_Top] == 0) {
        *bottom = thread_stack_bottom;
        *size = thread_stack_size;
        return;
    }
    char *top = reinterpret_cast<char *>(ce->cstate[Cs_Top]);
    char *low = ce->cstate[Cs_Guard] ? reinterpret_cast<char *>(ce->cstate[Cs_Guard]) + guard_page_bytes()
                                     : reinterpret_cast<char *>(ce->es_stacklimit);
    *bottom = low;
    *size = size_t(top - low);
}

/* In the context just entered: close the switch, and learn the bounds of a
   thread's own stack the first time it is left. */
static void finish_switch(void *fake_stack)
{
    const void *from_bottom;
    size_t from_size;
    __sanitizer_finish_switch_fiber(fake_stack, &from_bottom, &from_size);
    if (switching_from && switching_from->cstate[Cs_Top] == 0 && thread_stack_bottom == nullptr) {
        thread_stack_bottom = from_bottom;
        thread_stack_size = from_size;
    }
}
#endif

#if VQ_TSAN_FIBERS
/*
 * The thread sanitizer keeps one shadow stack and one clock per fiber; a
 * switch it does not hear of looks like a function that returns into
 * another thread's frames.  Every block gets a fiber the first time it is
 * entered (kept in the spare word of its context); a block that runs on a
 * native thread's own stack (a &main, a thread's start context) is that
 * thread's own fiber, learned when the block is first left.
 */
static void *fiber_of(struct b_coexpr *ce)
{
    void *f = reinterpret_cast<void *>(ce->cstate[Cs_Spare]);
    if (!f) {
        f = __tsan_create_fiber(0);
        ce->cstate[Cs_Spare] = reinterpret_cast<word>(f);
    }
    return f;
}

static void switch_fiber(struct b_coexpr *from, struct b_coexpr *to)
{
    if (from && from->cstate[Cs_Spare] == 0)
        from->cstate[Cs_Spare] = reinterpret_cast<word>(__tsan_get_current_fiber());
    __tsan_switch_to_fiber(fiber_of(to), 0);
}
#endif

/* What a block's switching left behind: the sanitizer's fiber of a block
   with a stack of its own.  Called before the block is freed. */
void release_switch_state(struct b_coexpr *ce)
{
#if VQ_TSAN_FIBERS
    if (ce->cstate[Cs_Spare] != 0 && ce->cstate[Cs_Top] != 0)
        __tsan_destroy_fiber(reinterpret_cast<void *>(ce->cstate[Cs_Spare]));
#endif
    ce->cstate[Cs_Spare] = 0;
}

/*
 * Leave `from` for `to`.  A context whose saved stack pointer is 0 has
 * never run and is started fresh whatever the caller believes, so that no
 * path (a failure transmitted to a co-expression never activated, say) can
 * load registers that were never saved.
 */
void coexpr_switch(struct b_coexpr *from, struct b_coexpr *to, int first)
{
    if (to->cstate[Cs_Sp] == 0)
        first = 0;
    if (!first && to->cstate[Cs_Top] == 0)
        syserr("co-expression without a native stack of its own started afresh");
#if VQ_ASAN_FIBERS
    const void *bottom;
    size_t size;
    stack_bounds(to, &bottom, &size);
    void *fake_stack = nullptr;
    switching_from = from;
    __sanitizer_start_switch_fiber(&fake_stack, bottom, size);
#if VQ_TSAN_FIBERS
    switch_fiber(from, to);
#endif
    coswitch(from->cstate, to->cstate, first);
    finish_switch(fake_stack);
#else
#if VQ_TSAN_FIBERS
    switch_fiber(from, to);
#endif
    coswitch(from->cstate, to->cstate, first);
#endif
}

/*
 * Leave the running context for good for `to`, a context that has run
 * before (a native thread's start context): nothing will load the context
 * left, so it is saved into scratch space, and the address sanitizer
 * drops its fake frames.
 */
void coexpr_switch_last(struct b_coexpr *to)
{
    static thread_local word dead_context[Cs_SavedWords + 3];
#if VQ_ASAN_FIBERS
    const void *bottom;
    size_t size;
    stack_bounds(to, &bottom, &size);
    switching_from = nullptr;
    __sanitizer_start_switch_fiber(nullptr, bottom, size);
#endif
#if VQ_TSAN_FIBERS
    switch_fiber(nullptr, to);
#endif
    coswitch(dead_context, to->cstate, 1);
    __builtin_unreachable();
}

/*
 * The bottom frame of every co-expression's native stack.  The
 * interpreter running the body never leaves by returning: the body ends
 * in an endless loop of failure transfers.
 */
extern "C" [[noreturn]] void coexpr_start()
{
#if VQ_ASAN_FIBERS
    finish_switch(nullptr);
#endif
    new_context();
    syserr("new_context() returned in coswitch");
}
