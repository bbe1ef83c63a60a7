/*
 * WinPlayMedia and WinAssociate: the builtins that play media on a window
 * and ask the desktop which program opens a kind of file.
 */
#include "runtime/builtin.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wassoc.h"
#include "runtime/graphics/wmedia.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/sys/fileio.h"

/* WinPlayMedia(w, s, ...): each text in turn; the first that cannot be
   played fails the call and the later ones are not played. */
int ZWinPlayMedia(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) != 1)
        return A_Resume;
    for (int i = a.first; i < a.first + a.nown; i++) {
        if (!str_warg(&argv[i], &argv[i]))
            return A_Resume;
        if (playmedia(a.w, StrLoc(argv[i]), size_t(StrLen(argv[i]))) != Succeeded)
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
