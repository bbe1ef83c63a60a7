/*
 * Source positions of code: the line, column, syntax kind and file name of
 * a code address, read from the line and file-name tables the linker writes
 * beside the code.  Error reports, tracebacks, trace lines and the keywords
 * &line, &column and &file all ask here; the lookups never allocate.
 */
#ifndef VEQENT_RUNTIME_IPCPOS_H
#define VEQENT_RUNTIME_IPCPOS_H

#include <cstdint>
#include "runtime/value.h"

struct progstate;
struct b_coexpr;

/* The two tables as they lie in the loaded code. */
struct ipc_fname {
    word ipc;            /* code offset from which the file holds */
    word fname;          /* string-space offset of its NUL-terminated name */
};
struct ipc_line {
    word ipc;            /* code offset */
    uint32_t line;       /* line in bits 0-15, syntax 16-20, column 21-31 (signed) */
    uint32_t zero;
};
static_assert(sizeof(ipc_fname) == 16 && sizeof(ipc_line) == 16);

uint32_t ipc_line_info(const char *ipc);
uint32_t ipc_line_info_in(const char *ipc, struct progstate *p);
word ipc_line(const char *ipc);
word ipc_line_in(const char *ipc, struct progstate *p);
word ipc_column(const char *ipc);
int ipc_syntax(const char *ipc);
int ipc_syntax_exact(const char *ipc);
const char *ipc_file_name(const char *ipc);
const char *ipc_file_name_in(const char *ipc, struct progstate *p);
char *ipc_at_level(struct b_coexpr *ce, int level);

#endif
