/*
 * What select and ready need of the kinds of file that wait on a
 * descriptor: sockets, message files, pipe ends and process pipes.  Each
 * kind answers through one routine here (selectfd.cpp), so that a kind's
 * subsystem plugs in by filling in its case and nothing else.
 */
#ifndef VEQENT_RUNTIME_SYS_SELECTFD_H
#define VEQENT_RUNTIME_SYS_SELECTFD_H

#include "runtime/value.h"

/* The descriptor that select polls for reading for a file that is none of
   window, process pipe or plain C stream: -2 when the file is not open
   for reading (or as a socket or message file), -1 when its kind has no
   descriptor. */
int file_poll_fd(struct b_file *f);

/* The parent's read end of a process pipe, or -1. */
int pipe_poll_fd(struct b_file *f);

/* The windows of a list (a list of window files) whose event queues are
   not empty, as a new list in *result, or &null: 0, or -1 after the
   allocator's error.  No window can be open in the console build. */
int findactivewindow(dptr list, dptr result);

/* A file select found readable (*file, a tended descriptor): a listening
   socket first accepts its pending connection and becomes that
   connection.  true when the file goes into select's result. */
bool select_accept(dptr file);

#endif
