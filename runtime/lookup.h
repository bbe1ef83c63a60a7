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

/* The static blocks of the constant cset keywords; their size words hold
   the member counts. */
extern struct b_cset k_ascii, k_cset, k_digits, k_lcase, k_letters, k_ucase;

#endif
