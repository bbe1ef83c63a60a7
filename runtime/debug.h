/*
 * The build variants of the virtual machine, in one place.  Each is chosen
 * from how the program is built, never by hand in a source file, and each
 * is a build the test command runs (test.sh), since a switch nobody runs
 * rots:
 *
 *   VQ_COMPUTED_GOTO  the interpreter dispatches through a table of label
 *                     addresses; 0 gives the plain switch.  The switch is
 *                     taken under AddressSanitizer (whose frames of many
 *                     labels grow too large for a co-expression's stack) and
 *                     when VEQENT_SWITCH_DISPATCH is defined.
 *   VQ_ASAN           built with AddressSanitizer (-DVEQENT_SANITIZE=ON): the
 *                     collector unpoisons what it moves (gc_compact.cpp).
 *   VQ_ASAN_FIBERS    the co-expression switch tells AddressSanitizer of
 *                     every change of stack (coswitch.cpp).
 *   VQ_TSAN_FIBERS    the same for ThreadSanitizer (-DVEQENT_TSAN=ON).
 *
 * Switches read when the program runs, not when it is built:
 *   VEQENT_GCTORTURE=n  collect at every n-th allocation and move every
 *                       live block (gc.cpp), so that a heap pointer held
 *                       across an allocation without being tended faults
 *                       at once;
 *   VLOG                the file that a run-time error's report is copied
 *                       to (errors.cpp);
 * The program's own settings from the environment (TRACE, NOERRBUF, MTENV,
 * QENTCORE, the storage sizes) are read in init.cpp.
 */
#ifndef VEQENT_RUNTIME_DEBUG_H
#define VEQENT_RUNTIME_DEBUG_H

#if defined(__GNUC__) && !defined(VEQENT_SWITCH_DISPATCH) && !defined(__SANITIZE_ADDRESS__)
#define VQ_COMPUTED_GOTO 1
#else
#define VQ_COMPUTED_GOTO 0
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VQ_ASAN 1
#else
#define VQ_ASAN 0
#endif
#define VQ_ASAN_FIBERS VQ_ASAN

#if defined(__SANITIZE_THREAD__)
#define VQ_TSAN_FIBERS 1
#else
#define VQ_TSAN_FIBERS 0
#endif

#endif
