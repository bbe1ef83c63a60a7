/*
 * The entry points of the subsystems that are not linked into every
 * program: the window system and the system interface.  The core calls
 * them through this one table and never by name, so that it builds and
 * runs the same whether a subsystem is there or not, and a reader finds in
 * one place everything the core expects of each.
 *
 * Every entry starts as the least behaviour that is right while its
 * subsystem is absent (hooks.cpp): no window is open, no signal is caught,
 * no socket, pipe, temporary or dbm file exists.  A subsystem fills its
 * entries when the program starts, from a static object in its own file,
 * in the way a program state fills its routine table:
 *
 *     static const vq_hook_filler fill_signals([] {
 *         vq_hooks.run_pending_signals = sig_run_pending;
 *     });
 *
 * The table is constant-initialised, so it holds its defaults before any
 * filler runs, and nothing changes it after start-up: threads read it
 * without a lock.
 */
#ifndef VEQENT_RUNTIME_HOOKS_H
#define VEQENT_RUNTIME_HOOKS_H

#include "runtime/value.h"

struct b_file;

struct vq_hook_table {
    /* ---- window system ------------------------------------------------- */
    /* Dispatch pending window messages; answers the next poll countdown.
       The interpreter calls it whenever its countdown runs out. */
    int (*pollevent)();
    /* A window file's label, or null when it has none. */
    const char *(*window_label)(struct b_file *f);
    /* Keep &x and &y, &col and &row in step after one of them was
       assigned (the keyword variable x); answers nonzero on a change. */
    int (*xyrowcol)(dptr x);
    /* A window file's canvas and context serial numbers: 1, or 0 when
       the file holds no window any more. */
    int (*window_serials)(struct b_file *f, word *canvas, word *context);
    /* The collector's roots in the window records, each given to mark. */
    void (*mark_window_roots)(void (*mark)(dptr));
    /* Termination: release every window. */
    void (*close_windows)();

    /* ---- system interface ---------------------------------------------- */
    /* Signals caught since the last checkpoint run their handlers. */
    void (*run_pending_signals)();
    /* Termination: close what the program left open. */
    void (*remove_temp_files)();
    void (*close_odbc_connections)();
    /* Fetch a dbm record: 1 with the string in *result, 0 when the key is
       absent. */
    int (*dbm_fetch_string)(struct b_file *f, dptr key, dptr result);
    /*
     * The socket and pipe routines messaging uses (msgqueue.cpp).
     *   sock_send: bytes sent, negative on a socket error.
     *   sock_read_line: up to size bytes, to and including a newline, into
     *     buf: the length read, -1 when the connection ended with nothing
     *     read, -3 on a socket error.
     *   sock_pushback: give n bytes back to the front of the socket's
     *     read-ahead buffer.
     *   sock_read_available: everything the socket or low-level file holds
     *     now, as a new string in *result (empty when nothing waits); null
     *     on a read error.  The default reads a plain descriptor without
     *     waiting.
     *   pipe_read_available: the same for the reading end of a command pipe.
     *   datagram_send, datagram_receive: the datagram forms of send and
     *     receive (argument vectors as the builtins got them).
     */
    word (*sock_send)(int fd, const char *s, word n);
    word (*sock_read_line)(char *buf, word size, int fd);
    void (*sock_pushback)(int fd, const char *s, word n);
    dptr (*sock_read_available)(int fd, word size, word status, dptr result);
    dptr (*pipe_read_available)(struct b_file *fp, dptr result);
    int (*datagram_send)(dptr argv);
    int (*datagram_receive)(dptr argv);

    /* ---- window system: text output ------------------------------------ */
    /* n bytes of text on a window file, as a terminal shows them: 0, or
       -1 when the file holds no window that can take text. */
    int (*window_write)(struct b_file *f, const char *s, word n);
};

extern vq_hook_table vq_hooks;

/* Runs a subsystem's filling routine during static initialisation. */
struct vq_hook_filler {
    explicit vq_hook_filler(void (*fill)()) { fill(); }
};

#endif
