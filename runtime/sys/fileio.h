/*
 * What the file builtins of the system interface share: the tests of a
 * file's kind, the line reader and bulk readers of C streams, the writer of
 * strings, temporary listing files, the environment lookups that take the
 * process-wide environment lock, and the console's raw mode.
 *
 * Every routine here is called by builtins only; none raises a run-time
 * error, they answer by their results as each comment says.
 */
#ifndef VEQENT_RUNTIME_SYS_FILEIO_H
#define VEQENT_RUNTIME_SYS_FILEIO_H

#include <cstdio>
#include <string>
#include <pthread.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"

/* The kinds that are not a C stream under the handle. */
constexpr word Fs_NotPlain = Fs_Window | Fs_Directory | Fs_Dbm | Fs_Socket | Fs_Window3D | Fs_ODBC |
                             Fs_Messaging | Fs_Compress | Fs_ProcPipe;

/* 1 when f is a standard stream or a C stream of no other kind. */
int is_plain_file(struct b_file *f);
/* 1 when the status is readable and names a plain C stream. */
int is_plain_file_status(word status);
/* 1 when a read of f would not wait (end of file counts as ready). */
int file_has_input(struct b_file *f);
/* The plain readable files of a list that have input waiting, as a new
   list in *result (null when none): 0, or -1 after the allocator's error. */
int ready_files(dptr list, dptr result);
/* f onto the end of the list of ready files in *ready (tended by the
   caller), which is made when *ready is not yet a list: 0, or -1 when the
   list could not be made. */
int put_ready(dptr ready, dptr f);

/*
 * One line of a C stream, its line end removed, appended to *line.  A "\r"
 * ends a line too (a following "\n" is taken with it) unless untranslated.
 * Answers 1 for a line, 0 at the end of input with nothing read, -1 on an
 * error (errno set).  The caller is outside the running count when the
 * stream may wait.
 */
int read_line(FILE *fp, bool untranslated, std::string *line);

/* Up to count bytes of a C stream or a gzip stream into buf; the number
   delivered. */
size_t long_read(char *buf, size_t count, FILE *fp);
long long long_read_gz(char *buf, long long count, void *gz);

/* Write a string's bytes: -7 written, -5 failed. */
int put_string(FILE *fp, dptr s);

/*
 * A new temporary file, open for reading and writing and already removed
 * from its directory, so that nothing of it is left however the program
 * ends.  Null on failure (errno set).
 */
FILE *open_temp_file();

/* The environment, under the one process-wide lock that setenv takes too. */
extern pthread_mutex_t env_mutex;
/* 0 with the value in buf, or -1 with errno ENOENT (absent) or ERANGE (the
   value needs more than size - 1 bytes). */
int getenv_r(const char *name, char *buf, size_t size);
/* The value in the environment and its entry's index; null when absent
   (the index is then the number of entries).  Caller holds env_mutex. */
char *find_env_entry(const char *name, int *index);
/* The program-wide lookup: a copy in a static buffer, null when unset or
   longer than 1535 bytes. */
const char *prog_getenv(const char *name);

/* Raw mode of a terminal descriptor: 0 done, -1 failed. */
int console_raw_mode(int fd, bool on);

/* A builtin's string result: a new string of the n bytes at s in *result.
   A_Continue, or A_Resume after the allocator's error was raised (the one
   routine here that raises an error). */
int string_result(dptr result, const char *s, word n);

/* "~/" at the front of a name becomes HOME; false when the name stays. */
bool expand_home(const char *name, std::string *out, size_t limit);

/* The open of a dbm file: the file block, or null after setting what the
   failure reports (or raising a run-time error that &error converted). */
struct b_file *open_dbm(dptr name, word status, int nargs, dptr argv);

/* Close a dbm file's database and lock. */
void close_dbm(struct b_file *f);

/* 1 when the file read the next line into *line, 0 at its end; -1 after a
   raised error.  Reads a directory, a gzip stream or a C stream. */
int file_read_line(struct b_file *f, std::string *line);

#endif
