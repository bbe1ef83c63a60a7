/*
 * Running a procedure of the program from native code and waiting for its
 * outcome: what signal handlers, the pattern matcher's unevaluated calls
 * and similar run-time code use, since the interpreter runs only icode.
 */
#ifndef VEQENT_RUNTIME_CALLC_H
#define VEQENT_RUNTIME_CALLC_H

#include "runtime/value.h"

/*
 * Invoke `proc` (anything `invoke` accepts) with the n descriptors at args
 * and answer the address of its result, or null when it failed.  The
 * result lies on the current co-expression's stack above its top and is
 * valid only until the stack is used again: copy it at once.  Calls nest:
 * each has its own instruction sequence.
 */
dptr call_procedure_from_c(dptr proc, dptr args, int n);

/* Write the sequence of a call with n arguments at code (8-aligned, room
   for 68 + 16n bytes); answers its length. */
word callc_write_sequence(char *code, int n);

/*
 * The first execution of the `mark` of a call's sequence: its label is
 * relative to the sequence, not to any program.  Rewrites the mark in place
 * and answers true when opnd_area (the address after a mark's opcode)
 * belongs to the innermost running sequence of this thread.
 */
bool callc_quicken_mark(char *opnd_area);

#endif
