/*
 * The text-cursor builtins: GotoRC by rows and columns of the window's
 * font, GotoXY by pixels (the baseline goes to y).
 */
#include "runtime/builtin.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wtext.h"

/* Two integer arguments, each defaulted only when it is omitted: a null
   value given is error 101. */
static int cursor_builtin(int nargs, dptr argv, word d1, word d2, void (*go)(struct wbinding *, int, int))
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) != 1)
        return A_Resume;
    word v[2] = {d1, d2};
    for (int i = 0; i < 2 && i < a.nown; i++)
        if (!int_warg(&argv[a.first + i], &v[i]))
            return A_Resume;
    struct wbinding *w = file_wbinding(a.file);
    if (w == nullptr || w->state == nullptr)
        return A_Resume;
    go(w, int(v[0]), int(v[1]));
    return window_result(&a, argv);
}

int ZGotoRC(int nargs, dptr argv)
{
    return cursor_builtin(nargs, argv, 1, 1, gotorc);
}

int ZGotoXY(int nargs, dptr argv)
{
    return cursor_builtin(nargs, argv, 0, 0, gotoxy);
}
