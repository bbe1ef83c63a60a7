/*
 * close, seek, where and flush of the kinds of file built here: disk files,
 * directories, wildcard listings, gzip streams and dbm databases.
 * Positions are counted from 1 and are 64-bit, so that files over 2 GiB
 * report correctly.
 */
#include <cerrno>
#include <dirent.h>
#include <zlib.h>

#include "runtime/sys/msgfile.h"
#include "runtime/sys/fileio.h"
#include "runtime/sys/odbc.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/socket.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/hooks.h"

// Carries out four builtins on a file value, each choosing its path by the status bits of the file
// block. Each first passes its argument through file_arg, which raises error 105 and gives null
// for anything but a file, and the builtin then answers A_Resume. Zclose sets the status to zero
// on the kinds it closes itself, and Zseek and Zwhere take a zero status as a closed file. Zseek
// and Zwhere share one numbering, so a position got from one can be handed to the other.
static struct b_file *file_arg(dptr a)
{
    if (a->dword != D_File) {
        err_msg(105, a);
        return nullptr;
    }
    return &BlkLoc(*a)->file;
}

// Tests the kinds from the most special to the plain C stream, since the last step treats the
// handle as a FILE. The result is the file itself, except that a database connection or gzip
// stream closed without error answers 0.
int Zclose(dptr argv)
{
    struct b_file *f = file_arg(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    argv[0] = argv[1];
    word st = f->status;
    if (st & Fs_ODBC) {
        f->status = 0;
        if (odbc_close(static_cast<struct odbc_conn *>(f->fd.fp)) != 0)
            return A_Resume;
        argv[0] = zerodesc;
        return A_Continue;
    }
    // A file already closed has neither bit, so closing it again succeeds and does nothing.
    if (!(st & (Fs_Read | Fs_Write)))
        return A_Continue;
    if (st & Fs_Socket)
        return socket_close(argv);
    if ((st & Fs_Messaging) && !(st & Fs_Window))
        return message_close(argv);
    if ((st & (Fs_ProcPipe | Fs_Pipe)) && !(st & (Fs_Messaging | Fs_ODBC | Fs_Window)))
        return close_pipe_file(f, argv);
    if (st & Fs_Window) {
        close_window_file(f);
        return A_Continue;
    }
    if (st & (Fs_Messaging | Fs_ODBC | Fs_ProcPipe | Fs_Window | Fs_Pipe)) {
        err_msg(121, &argv[1]);
        return A_Resume;
    }
    if (st & Fs_Directory) {
        f->status = 0;
        closedir(static_cast<DIR *>(f->fd.fp));
        return A_Continue;
    }
    if (st & Fs_Compress) {
        // Cleared before gzclose, because the handle must not be used again even when the close
        // reports an error.
        f->status = 0;
        errno = 0;
        int rc = gzclose(static_cast<gzFile>(f->fd.fp));
        if (rc != Z_OK) {
            if (rc == Z_ERRNO)
                set_syserrortext(errno);
            return A_Resume;
        }
        argv[0] = zerodesc;
        return A_Continue;
    }
    if (st & Fs_Dbm) {
        // close_dbm also gives up the lock on the database. A walk of its keys that is still
        // suspended sees the cleared status when resumed and ends.
        f->status = 0;
        close_dbm(f);
        return A_Continue;
    }
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    /* The standard streams stay open underneath: what the program writes
       to them after a close is refused by the status, and the end of the
       program still flushes them. */
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    int rc = (fp == stdin || fp == stdout || fp == stderr) ? std::fflush(fp) : std::fclose(fp);
    if (rc != 0) {
        MakeInt(errno, &ts->k_errno);
        // fclose gives up the stream even when it fails, so the file must count as closed. A
        // standard stream was only flushed and stays usable, so it keeps its status.
        if (fp != stdin && fp != stdout && fp != stderr)
            f->status = 0;
        return A_Resume;
    }
    f->status = 0;
    return A_Continue;
}

int Zseek(dptr argv)
{
    struct b_file *f = file_arg(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    word i;
    if (!int_arg(&argv[2], true, 1, &i))
        return A_Resume;
    argv[0] = argv[1];
    // Must come before is_plain_file, which accepts a standard stream by its handle whatever the
    // status says.
    if (f->status == 0) {
        set_errortext(214);
        return A_Resume;
    }
    if (f->status & (Fs_Directory | Fs_Window)) {
        set_errortext(174);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    // Handled ahead of is_plain_file, which refuses gzip streams. Only positions from 1 up are
    // taken, as gzseek cannot seek from the end.
    if (f->status & Fs_Compress) {
        gzFile gz = static_cast<gzFile>(f->fd.fp);
        if (i < 1) {
            set_errortext(214);
            return A_Resume;
        }
        if (gzseek(gz, z_off_t(i - 1), SEEK_SET) == -1) {
            if (!gzeof(gz)) {
                MakeInt(214, &ts->k_errno);
                set_file_errortext(gz);
            }
            return A_Resume;
        }
        return A_Continue;
    }
    if (!is_plain_file(f)) {
        set_errortext(174);
        return A_Resume;
    }
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    // Position 1 is offset 0 and 5 is offset 4; 0 is the end of the file and -3 is three bytes
    // before it.
    int rc = i > 0 ? fseeko(fp, off_t(i - 1), SEEK_SET) : fseeko(fp, off_t(i), SEEK_END);
    if (rc != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    return A_Continue;
}

int Zwhere(dptr argv)
{
    struct b_file *f = file_arg(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    if (f->status == 0) {
        set_errortext(212);
        return A_Resume;
    }
    if (f->status & Fs_Directory) {
        set_errortext(174);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    if (f->status & Fs_Window) {
        set_errortext(214);
        return A_Resume;
    }
    if (!is_plain_file(f)) {
        set_errortext(174);
        return A_Resume;
    }
    off_t pos = ftello(static_cast<FILE *>(f->fd.fp));
    if (pos == -1) {
        set_syserrortext(errno);
        return A_Resume;
    }
    // At the start of the file ftello gives 0 and the answer is 1.
    MakeInt(word(pos) + 1, &argv[0]);
    return A_Continue;
}

int Zflush(dptr argv)
{
    struct b_file *f = file_arg(&argv[1]);
    if (f == nullptr)
        return A_Resume;
    argv[0] = argv[1];
    word st = f->status;
    // Closed files, directories and sockets skip the flush and still answer with the file.
    if ((st & (Fs_Read | Fs_Write)) && !(st & (Fs_Directory | Fs_Socket))) {
        struct threadstate *ts = get_curtstate();
        ts->pollctr = (ts->pollctr >> 1) + 1;
        if (!(st & Fs_Window) && is_plain_file(f)) {
            std::fflush(static_cast<FILE *>(f->fd.fp));
            vq_hooks.console_flush(static_cast<FILE *>(f->fd.fp));
        }
    }
    return A_Continue;
}
