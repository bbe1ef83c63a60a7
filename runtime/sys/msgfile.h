/*
 * Message files as the builtins and operators see them: open, the body's
 * reads and writes, close, subscripts, key, !, get and pop, delete, the
 * response shown in images, and the descriptor.  Each routine answers as
 * the builtin that calls it does (A_Continue, A_Resume, or a generator's
 * signal) unless its comment says otherwise.
 */
#ifndef VEQENT_RUNTIME_SYS_MSGFILE_H
#define VEQENT_RUNTIME_SYS_MSGFILE_H

#include <string>

#include "runtime/value.h"

/* The file block of open(url, "m...", headers...), or null after the
   failure or the run-time error. */
struct b_file *open_message(dptr name, word status, dptr mode, int nargs, dptr argv);
int message_read_builtin(dptr argv, struct b_file *f);
int message_reads_builtin(dptr argv, struct b_file *f, word n);
/* Body bytes: n sent, -1 when the file takes no body, -2 when sending
   failed.  The bytes are copied before the thread waits. */
long message_put(struct b_file *f, const char *s, word n);
int message_close(dptr argv);
/* f[key], key a C string. */
int message_subscript(dptr argv, dptr X, dptr key);
int message_keys(dptr argv);
int message_get(dptr argv);
int message_delete(int nargs, dptr argv);
int bang_message(dptr argv, dptr X);
/* The last response's code and text, for "[%d:%s]"; false when none. */
bool message_last_response(struct b_file *f, int *code, std::string *text);
int message_socket(struct b_file *f);

#endif
