/*
 * The descriptors behind the kinds of file select waits on, and the
 * accept of a listening socket it found ready.  Sockets keep their
 * descriptor in the handle, process pipes in their record; message files
 * have none until their subsystem fills in its case of file_descriptor.
 */
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/process.h"
#include "runtime/sys/selectfd.h"

int file_poll_fd(struct b_file *f)
{
    return file_descriptor(f, Fs_Read | Fs_Socket | Fs_Messaging);
}

int pipe_poll_fd(struct b_file *f)
{
    return f->fd.fp != nullptr ? proc_pipe_read_fd(f) : -1;
}

int findactivewindow(dptr, dptr result)
{
    *result = nulldesc;
    return 0;
}

/*
 * A listening socket accepts outside the running count, then stands for
 * the connection: read, write and socket.  A file another thread closed or
 * changed meanwhile gets the accepted socket closed and is left out.
 */
bool select_accept(dptr file)
{
    if (!(BlkLoc(*file)->file.status & Fs_Listen))
        return true;
    int ls = int(BlkLoc(*file)->file.fd.fd);
    leave_running();
    int s = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    enter_running();
    if (s < 0)
        return false;
    struct b_file *f = &BlkLoc(*file)->file;   /* the block may have moved */
    if (!(f->status & Fs_Listen) || int(f->fd.fd) != ls) {
        close(s);
        return false;
    }
    f->fd.fd = s;
    f->status = Fs_Read | Fs_Write | Fs_Socket;
    return true;
}
