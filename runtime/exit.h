/*
 * Termination: every end of a run goes through `c_exit`, so that monitors,
 * threads, the termination dump and temporary files are dealt with in one
 * place.  The fatal paths (`startup_error`, `syserr`, `fatalerr`) end there
 * too; none of them returns.
 */
#ifndef VEQENT_RUNTIME_EXIT_H
#define VEQENT_RUNTIME_EXIT_H

#include "runtime/value.h"

/* Process-wide termination state. */
extern int term_error_flag;     /* 4 once a run-time error was raised (converted or not) */
extern int startup_error_flag;  /* set by startup_error: leave other threads alone */
extern int started_flag;        /* set just before the interpreter starts */
extern int abort_flag;          /* QENTCORE set: abort instead of exiting */
extern descrip k_dump;          /* &dump, integer, initially 0 */

[[noreturn]] void c_exit(int status);
/* The standard streams' last flush at the end of the run (the system
   interface): the status to exit with, not 0 when a flush failed. */
int finish_std_files(int status);
[[noreturn]] void startup_error(const char *file, const char *message);
[[noreturn]] void syserr(const char *message);
[[noreturn]] void fatalerr(int n, dptr v);
/* The placeholder entry of the operator and keyword tables. */
int err();
void xmfree();

#endif
