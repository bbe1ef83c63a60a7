/*
 * The hook table's defaults: what each absent subsystem's entry point
 * answers, right for a program that has no window, catches no signal and
 * has opened no socket, pipe, temporary or dbm file (see hooks.h).
 */
#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/hooks.h"
#include "runtime/builtin.h"

namespace {

/* ------------------------------------------------------- window system */

/* No window: no message to dispatch, only the next count to set. */
int least_pollevent()
{
    return 400;
}

const char *least_window_label(struct b_file *) { return nullptr; }

/* With no window open, the position keywords have no partner to keep in
   step. */
int least_xyrowcol(dptr) { return 0; }

int least_window_serials(struct b_file *, word *, word *) { return 0; }
void least_mark_window_roots(void (*)(dptr)) {}
void least_close_windows() {}

/* ---------------------------------------------------- system interface */

/* Until signals can be caught, none is ever pending. */
void least_run_pending_signals() {}

void least_remove_temp_files() {}
void least_close_odbc_connections() {}

int least_dbm_fetch_string(struct b_file *, dptr, dptr)
{
    syserr("dbm file read before the system interface exists");
}

/* No socket can be open: every socket operation fails as a socket would. */
word least_sock_send(int, const char *, word)
{
    return -1;
}

word least_sock_read_line(char *, word, int)
{
    return -3;
}

void least_sock_pushback(int, const char *, word) {}

/* What a descriptor holds now: read while poll says more is ready, so a
   read never blocks. */
dptr least_sock_read_available(int fd, word, word, dptr result)
{
    std::string got;
    char buf[1536];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            set_syserrortext(errno);
            return nullptr;
        }
        if (n == 0 || !(p.revents & (POLLIN | POLLHUP)))
            break;
        ssize_t k = read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0) {
            set_syserrortext(errno);
            return nullptr;
        }
        if (k == 0)
            break;
        got.append(buf, size_t(k));
    }
    char *s = got.empty() ? nullptr : alcstr(got.data(), word(got.size()));
    if (!got.empty() && !s) {
        err_msg(0, nullptr);
        return nullptr;
    }
    if (s)
        MakeStr(s, word(got.size()), result);
    else
        *result = emptystr;
    return result;
}

dptr least_pipe_read_available(struct b_file *, dptr)
{
    return nullptr;
}

int least_datagram_send(dptr argv)
{
    err_msg(121, &argv[1]);
    return A_Resume;
}

int least_datagram_receive(dptr argv)
{
    err_msg(121, &argv[1]);
    return A_Resume;
}

/* Without the window system no window file exists to write to. */
int least_window_write(struct b_file *, const char *, word)
{
    return -1;
}

}  // namespace

constinit vq_hook_table vq_hooks = {
    least_pollevent,
    least_window_label,
    least_xyrowcol,
    least_window_serials,
    least_mark_window_roots,
    least_close_windows,
    least_run_pending_signals,
    least_remove_temp_files,
    least_close_odbc_connections,
    least_dbm_fetch_string,
    least_sock_send,
    least_sock_read_line,
    least_sock_pushback,
    least_sock_read_available,
    least_pipe_read_available,
    least_datagram_send,
    least_datagram_receive,
    least_window_write,
};
