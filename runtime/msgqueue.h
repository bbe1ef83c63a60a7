/*
 * Messages between threads: the queues behind @>, @>>, <@ and <<@, the
 * send and receive builtins, activation of a thread that runs on a native
 * thread of its own, and the limits of a queue.
 *
 * A message queue is a list whose header carries a capacity, the counts of
 * senders and receivers asleep on it and two condition variables bound to
 * its mutex (value.h's b_list: max, full, empty, cvfull, cvempty).  Every
 * co-expression gets an inbox and an outbox on its first messaging
 * operation (init_msgqueues, alloc.h); condvar(L) makes any list one.  A
 * list that was never made a queue has its shared flag 0: it is unbounded,
 * nobody waits on it, and a receive from it fails when it is empty.
 *
 * These operations are the only code that waits on a queue's conditions;
 * put, push, get, pop and pull on a queue wake its waiters too (through
 * queue_added and queue_taken), or a thread asleep in <<@ L would sleep on
 * beside the element a put had given it.
 */
#ifndef VEQENT_RUNTIME_MSGQUEUE_H
#define VEQENT_RUNTIME_MSGQUEUE_H

#include "runtime/value.h"

struct b_coexpr;
struct b_file;

/*
 * send and receive between threads.  `current` is the caller's &current;
 * `target` a co-expression descriptor, or null for the caller's own queues
 * (send: its outbox, receive: its inbox).
 *   thread_send: *msg into target's inbox; block nonzero waits while the
 *     inbox is full (until the target thread ends), else a full inbox
 *     fails.  On success *msg becomes the queue's size.  7 or 1.
 *   thread_receive: the first element of target's outbox into *result;
 *     ms -1 waits without limit (until the target ends), 0 not at all, a
 *     positive ms up to ms milliseconds.  7 or 1.
 * Both raise 307 (and answer 1) when the queues cannot be made.
 */
int thread_send(dptr current, dptr target, dptr msg, int block);
int thread_receive(dptr current, dptr target, dptr result, word ms);

/* The capacity of list *l becomes n, under its lock; senders asleep on it
   are all woken, since a raised limit may give each of them room.
   Answers n. */
word set_queue_limit(dptr l, word n);
/* A list builtin added to or took from list *q, whose lock it holds: a
   receiver, or the senders once the queue has drained, are woken when q
   is a queue with any asleep on it; nothing happens for any other list. */
void queue_added(dptr q);
void queue_taken(dptr q);

/* The size of a queue read under its lock: other threads may be changing it. */
word locked_size(dptr q);

/*
 * Transfer between two co-expressions that both run at the same time on
 * native threads of their own (co_chng): the value goes to the outbox of
 * the one that transfers, waiting for room, and no control changes hands.
 * Queues that cannot be made end the program (error 307).
 */
void coexpr_outbox_put(struct b_coexpr *ce, dptr value);

/* A thread is ending: wake every receiver asleep on its outbox and every
   sender asleep on its inbox, so that those that watch it see it dead. */
void wake_queue_waiters(struct b_coexpr *ce);

/* The socket and pipe routines it uses are the system interface's
   entries of the hook table (runtime/hooks.h). */

#endif
