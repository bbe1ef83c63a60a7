/*
 * WinPlayMedia and WinAssociate: the builtins that play media on a window
 * and ask the desktop which program opens a kind of file.
 */
#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/wassoc.h"
#include "runtime/graphics/wmedia.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/sys/fileio.h"

/* WinPlayMedia(w, s, ...): each text in turn; the first that cannot be
   played fails the call and the later ones are not played. */
int ZWinPlayMedia(int nargs, dptr argv)
{
    int first = 2;
    dptr w = &argv[1];
    if (nargs < 1 || w->dword != D_File) {
        w = &curpstate->k_window;
        first = 1;
    }
    if (w->dword != D_File || !(BlkLoc(*w)->file.status & Fs_Window)) {
        err_msg(140, w);
        return A_Resume;
    }
    for (int i = first; i <= nargs; i++) {
        if (!cnv_str(&argv[i], &argv[i])) {
            err_msg(103, &argv[i]);
            return A_Resume;
        }
        struct wbinding *b = static_cast<struct wbinding *>(BlkLoc(*w)->file.fd.fp);
        if (playmedia(b, StrLoc(argv[i]), size_t(StrLen(argv[i]))) != Succeeded)
            return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

/* WinAssociate(ext): the extension must already be a string. */
int ZWinAssociate(dptr argv)
{
    if (!Qual(argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    std::string program;
    if (!associated_program(std::string(StrLoc(argv[1]), size_t(StrLen(argv[1]))), &program))
        return A_Resume;
    return string_result(&argv[0], program.data(), word(program.size()));
}
