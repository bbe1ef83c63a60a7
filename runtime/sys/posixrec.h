/*
 * The records the POSIX-style builtins answer with (posix_stat,
 * posix_passwd, ...): made by the run time on first use, without the
 * program declaring them.
 */
#ifndef VEQENT_RUNTIME_SYS_POSIXREC_H
#define VEQENT_RUNTIME_SYS_POSIXREC_H

#include <string_view>

#include "runtime/builtin.h"

enum PosixRecord
{
    Posix_lock, Posix_message, Posix_servent, Posix_hostent, Posix_timeval,
    Posix_rusage, Posix_group, Posix_passwd, Posix_stat
};

/* A new record of that type with every field null in *result, which the
   caller keeps tended; false after the allocator's error was raised. */
bool new_posix_record(PosixRecord type, dptr result);

/* Set field i (from 0) of the record in *rec; a string may move the record,
   which *rec follows.  False after the allocator's error was raised. */
bool set_field_str(dptr rec, int i, std::string_view s);
void set_field_int(dptr rec, int i, word v);

#endif
