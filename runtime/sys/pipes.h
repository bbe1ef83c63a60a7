/*
 * Command pipes (open with "p": a command line run by the shell, read or
 * written as a C stream) and process pipes (open with "prw": a program with
 * its input on one pipe and its output and error on the other): where the
 * file layer's open, read, write and close hand these kinds over.
 */
#ifndef VEQENT_RUNTIME_SYS_PIPES_H
#define VEQENT_RUNTIME_SYS_PIPES_H

#include <cstdio>
#include <string>

#include "runtime/value.h"

/* open's pipe kinds: the file block, or null after setting what the
   failure reports (or raising an error). */
struct b_file *open_command_pipe(dptr name, word status);
struct b_file *open_process_pipe(dptr name, word status);

/* close of either kind; the builtin's answer, result in argv[0]. */
int close_pipe_file(struct b_file *f, dptr argv);

/* Close a command pipe's stream and wait for its command: the exit code,
   or -1 with errno set. */
int finish_command(FILE *fp);

/* One line of a process pipe, its line end removed: 1, or 0 at the end
   (&errornumber 214 set). */
int proc_pipe_read_line(struct b_file *f, std::string *line);

/* reads of a process pipe: what one read delivers, at most n bytes. */
int proc_pipe_reads(struct b_file *f, word n, dptr result);

/* Write n bytes to a process pipe: 0, or -1 when the child is gone. */
int proc_pipe_write(struct b_file *f, const char *s, word n);

/* Write n bytes to a command pipe's stream and, with `flush`, flush it,
   outside the running count since a full pipe waits for the command: 0, or
   -1 with what could not be written dropped (as for a full disk). */
int cmd_pipe_put(FILE *fp, const char *s, word n, bool flush);

/* select and ready of a process pipe: the parent's read end, the bytes
   already read ahead from it, and taking up to n of those into out (the
   number taken). */
int proc_pipe_read_fd(struct b_file *f);
size_t proc_pipe_buffered(struct b_file *f);
size_t proc_pipe_take(struct b_file *f, char *out, size_t n);

#endif
