/*
 * Assignment: the one step that stores a value into a variable of any form,
 * shared by every assignment operator, and the routines behind the trapped
 * variables whose assignment must run code (substrings, table elements,
 * elements of packed arrays).
 */
#ifndef VEQENT_RUNTIME_OPASSIGN_H
#define VEQENT_RUNTIME_OPASSIGN_H

#include "runtime/value.h"

/*
 * Store the value y (already dereferenced) into the variable x.  Answers
 * A_Continue when stored, A_Resume when the assignment failed; a run-time
 * error has then been raised through err_msg already (it returns only when
 * &error converts it), so the caller simply fails.
 */
int general_assign(dptr x, dptr y);

/* The trapped-variable routines: -7 done, -8 error pending, -5 not done. */
int assign_substring(dptr tv, dptr value);
int assign_table_element(dptr tv, dptr value);
int assign_array_element(dptr var, dptr value);

#endif
