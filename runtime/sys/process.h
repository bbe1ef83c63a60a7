/*
 * What the process builtins, command pipes and process pipes share: the
 * start of a child with its three streams and nothing else, the table of
 * children whose end status someone may still ask for, and the command
 * line's split into words.
 */
#ifndef VEQENT_RUNTIME_SYS_PROCESS_H
#define VEQENT_RUNTIME_SYS_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/filestat.h"

/* Why a child was started, which decides who may reap it. */
enum ChildKind
{
    Child_Unwaited = 1,   /* system without waiting: reaped by the VM, status kept */
    Child_Pipe = 2        /* behind a command or process pipe: reaped by close */
};

/*
 * Start the program at path (a full path) with argv, its standard input,
 * output and error on fds[0..2] (-1: the VM's own).  Every signal is at its
 * default and none is blocked in the child.  Streams are flushed first and
 * finished unwaited children reaped.  The pid, or -1 with errno set.
 */
pid_t spawn_child(const char *path, char *const argv[], const int fds[3]);

/* The shell, /bin/sh -c line: the same otherwise. */
pid_t spawn_shell(const char *line, const int fds[3]);

/* Record a child whose status the VM keeps or whose reaping it owns. */
void note_child(pid_t pid, ChildKind kind);

/*
 * Wait for child pid (or any child for -1) outside the running count, as
 * waitpid with options; a status the VM kept for it is answered first.
 * The pid reaped with *status, 0 for WNOHANG with nothing ended, or -1 with
 * errno set.  A pipe's child is never answered to a wait for any child.
 */
pid_t wait_child(pid_t pid, int options, int *status);

/* Reap finished unwaited children without blocking, keeping their status. */
void reap_children();

/* The exit status a program sees: the exit code, 128 + n after signal n. */
int exit_code(int status);

/*
 * A command line split into words: quotes keep blanks inside a word and
 * a word that opens with a double quote keeps them; `unquote` drops them.
 * An unquoted word holding * ? or [ is replaced by the names it matches.
 */
std::vector<std::string> split_command_line(const char *line, bool unquote);

/* The full path of a program named without '/', found along PATH only;
   a name holding '/' as it stands.  False when there is none. */
bool find_program(const std::string &name, std::string *path);

/* The line a shell runs: its first word, when it names a program on PATH,
   becomes that program's path in single quotes.  `found` tells whether it
   did; `known` (may be null) whether the word has no '/' and was absent. */
std::string shell_line(const char *line, bool *found);

/* The descriptor under an open file, -1 when it has none, -2 when it lacks
   every bit of `required` (0: no bits required). */
int file_descriptor(struct b_file *f, word required);

/* The process-pipe record under a file of that kind: its first word is
   the parent's read end. */
struct proc_pipe;
/* Start a command line with its input on one pipe and its output and error
   on the other; null with errno set. */
struct proc_pipe *open_pipe_process(const char *line);

/* wait(x, options) for a process id x of -1 or more: the builtin's answer. */
int wait_process(dptr argv, word pid, dptr options);

/* A string, an integer or a large integer as a C int; false (after error
   101) when out of range. */
bool small_int_arg(dptr d, int *out);

#endif
