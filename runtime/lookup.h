/*
 * Services the interpreter, monitoring and the builtins that take names
 * share: dereferencing returned variables of a vanishing frame, record
 * constructors made at run time, the monitor's value-mask test, and the
 * lookup of variables and keyword csets by name.
 */
#ifndef VEQENT_RUNTIME_LOOKUP_H
#define VEQENT_RUNTIME_LOOKUP_H

#include "runtime/value.h"

struct progstate;

/* One node of a program's constructor cache (C heap, never freed before exit). */
struct dynrec_node {
    struct b_proc *proc;
    struct dynrec_node *next;
};

void retderef(dptr d, word *low, word *high);
struct b_proc *dynrecord(dptr name, dptr fields, int nfields);
/* Before the root program runs, loaded or compiled: its cache of
   constructors, and the constructor of method records, which it answers;
   a fatal error when either cannot be made. */
struct b_proc *start_dynrecords();
void free_dynrecords(struct progstate *p);   /* at exit */
int in_value_mask(struct progstate *p, int code, dptr value);   /* -7 / -5 / -8 */
int cset_keyword_lookup(const char *name, dptr result);          /* -7 / -5 */
int find_variable(const char *name, dptr result);  /* -7 keyword, 2 arg, 3 local, 1 static, 0 global, -5 */

/*
 * Compiled code keeps a procedure's variables in native frames that the
 * interpreter's frame records do not describe (a co-expression running
 * compiled code has no interpreter frame).  Its run time answers, through
 * this hook, the procedure at a level of a co-expression with where its
 * parameters and locals lie; null while no compiled program runs.
 */
struct native_frame {
    struct b_proc *proc;
    dptr params;   /* the first parameter */
    dptr locals;   /* the first local */
    /* Where that procedure is in the source (its own position when it
       runs, else the call it waits in); "" and 0 without line numbers. */
    const char *file;
    word line;
};
struct b_coexpr;
extern bool (*native_frame_at)(struct b_coexpr *ce, word level, struct native_frame *f);
/* The program whose co-expressions run compiled code, else null. */
extern struct progstate *native_program;
bool native_frames(const struct b_coexpr *ce);
/* The compiled program's globals hold blocks of their own for the builtins
   they name: the one of the builtin bp, else bp; null while no compiled
   program runs. */
extern struct b_proc *(*native_builtin)(struct b_proc *bp);
/* find_variable with the procedure scope of the native frame f. */
int find_variable_in(const char *name, dptr result, const struct native_frame *f);  /* -7 keyword, 2 arg, 3 local, 1 static, 0 global, -5 */

/* The static blocks of the constant cset keywords; their size words hold
   the member counts. */
extern struct b_cset k_ascii, k_cset, k_digits, k_lcase, k_letters, k_ucase;

#endif
