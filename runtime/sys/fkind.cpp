/*
 * Tests of a file's kind that several builtins share, the writer of a
 * string to a C stream, and whether a file has input waiting.
 */
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>

#include "runtime/sys/fileio.h"

static bool standard_stream(void *h)
{
    return h == stdin || h == stdout || h == stderr;
}

int is_plain_file(struct b_file *f)
{
    if (standard_stream(f->fd.fp))
        return 1;
    return (f->status & Fs_NotPlain) == 0;
}

int is_plain_file_status(word status)
{
    constexpr word Mask = Fs_Read | Fs_Window | Fs_Directory | Fs_Dbm | Fs_Socket | Fs_ODBC | Fs_Messaging |
                          Fs_Compress | Fs_ProcPipe;
    return (status & Mask) == Fs_Read;
}

int file_has_input(struct b_file *f)
{
    if (f == nullptr || !(f->status & Fs_Read) || f->fd.fp == nullptr)
        return 0;
    FILE *fp = static_cast<FILE *>(f->fd.fp);
    if (std::feof(fp) || fp->_IO_read_ptr < fp->_IO_read_end)
        return 1;
    int fd = fileno(fp);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return 1;
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) ? 1 : 0;
}

int put_string(FILE *fp, dptr s)
{
    if (StrLen(*s) == 0)
        return -7;
    return std::fwrite(StrLoc(*s), 1, size_t(StrLen(*s)), fp) == size_t(StrLen(*s)) ? -7 : -5;
}

int put_ready(dptr ready, dptr f)
{
    if (ready->dword != D_List) {
        struct b_list *l = alclist(0, 8);
        if (l == nullptr)
            return -1;
        MakeDesc(D_List, reinterpret_cast<union block *>(l), ready);
    }
    c_put(ready, f);
    return 0;
}

/*
 * The files of a list that have input waiting, in the list's order, as a
 * new list; null when none has (or the list is null).  The elements are
 * read by position each time, since making the result may move the list.
 */
int ready_files(dptr list, dptr result)
{
    *result = nulldesc;
    if (list == nullptr || list->dword != D_List)
        return 0;
    Tended<3> t;
    t[0] = *list;
    word n = BlkLoc(t[0])->list.size;
    for (word i = 1; i <= n; i++) {
        if (i > BlkLoc(t[0])->list.size || list_element_var(&BlkLoc(t[0])->list, i, &t[1]) == 0)
            continue;
        deref(&t[1], &t[1]);
        if (t[1].dword != D_File)
            continue;
        struct b_file *f = &BlkLoc(t[1])->file;
        if (!is_plain_file_status(f->status) || !file_has_input(f))
            continue;
        if (put_ready(&t[2], &t[1]) < 0)
            return -1;
    }
    if (t[2].dword == D_List)
        *result = t[2];
    return 0;
}
