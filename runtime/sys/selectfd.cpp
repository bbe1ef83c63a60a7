/*
 * The descriptors behind the kinds of file select waits on, and the
 * accept of a listening socket it found ready.  Sockets keep their
 * descriptor in the handle, process pipes in their record; message files
 * have none until their subsystem fills in its case of file_descriptor.
 */
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/hooks.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/process.h"
#include "runtime/sys/selectfd.h"
#include "runtime/sys/socket.h"

int file_poll_fd(struct b_file *f)
{
    return file_descriptor(f, Fs_Read | Fs_Socket | Fs_Messaging);
}

int pipe_poll_fd(struct b_file *f)
{
    return f->fd.fp != nullptr ? proc_pipe_read_fd(f) : -1;
}

int findactivewindow(dptr list, dptr result)
{
    return vq_hooks.find_active_windows(list, result);
}

/*
 * A listening socket accepts outside the running count, then stands for
 * the connection: read, write and socket.  While it waits, its entry in the
 * listener registry counts it as waiting, so that a close by another thread
 * marks the entry closed instead of closing the socket under the accept;
 * afterwards the file no longer holds the listener, which the registry
 * closes once no file and no accept uses it.  A file another thread closed
 * or changed meanwhile gets the accepted socket closed and is left out.
 */
bool select_accept(dptr file)
{
    struct b_file *f = &BlkLoc(*file)->file;
    if (!(f->status & Fs_Listen))
        return true;
    int ls = int(f->fd.fd);
    word serial = f->serial;
    bool registered = listener_take(ls, serial);
    int s = accept_on(ls);
    int e = errno;
    f = &BlkLoc(*file)->file;   /* the block may have moved */
    if (s == 0 || !(f->status & Fs_Listen) || int(f->fd.fd) != ls) {
        if (s != 0)
            close(s);
        if (registered)
            listener_unref(ls);
        errno = e;
        return false;
    }
    if (registered) {
        listener_drop(ls, serial);
        listener_unref(ls);
    }
    f->fd.fd = s;
    f->status = Fs_Read | Fs_Write | Fs_Socket;
    f->serial = next_socket_serial();
    return true;
}
