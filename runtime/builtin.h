/*
 * The one header a builtin function or an operator includes: the answers it
 * gives (A_Resume, A_Continue, ...), suspension, raising run-time errors,
 * allocation, conversion, lists and the current program's standard values.
 * The system interface, patterns and graphics are written against it, so
 * that the interpreter's own headers can change without touching them.
 */
#ifndef VEQENT_RUNTIME_BUILTIN_H
#define VEQENT_RUNTIME_BUILTIN_H

#include "runtime/value.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/lists.h"
#include "runtime/pstate.h"
#include "runtime/interp.h"

#endif
