/*
 * The colour, palette, font and text builtins: Fg, Bg, Color, ColorValue,
 * NewColor, FreeColor, PaletteChars, PaletteColor, PaletteKey, Font,
 * TextWidth, Pattern and Clip.  The context and palette code does the
 * work; these choose between a mutable colour's number and a colour text,
 * and turn the answers into language values.  Displays here are
 * true-colour, so the mutable-colour routines refuse, and the builtins
 * that need one fail as the program would see on any such display.
 */
#include <cstdio>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"

namespace {

constexpr int MutableNameSize = 46;

/* A text into the string region as the result; 306 (or the pending
   error) when it cannot be had. */
int text_result(const char *s, dptr argv, int err)
{
    word len = word(strlen(s));
    char *p = alcstr(s, len);
    if (p == nullptr) {
        err_msg(err, nullptr);
        return A_Resume;
    }
    MakeStr(p, len, &argv[0]);
    return A_Continue;
}

/* Fg and Bg: set when given, then answer the colour's text. */
int colour_builtin(int nargs, dptr argv, bool fore)
{
    struct wargs a;
    if (window_or_texture_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown > 0) {
        dptr c = &argv[a.first];
        int rc;
        if (c->dword == D_Integer) {
            rc = fore ? isetfg(a.w, int(IntVal(*c))) : isetbg(a.w, int(IntVal(*c)));
        } else {
            Tended<1> s;
            if (!cnv_c_str(c, &s[0])) {
                err_msg(103, c);
                return A_Resume;
            }
            /* On a 3D window the foreground is the material. */
            rc = !fore ? setbg(a.w, StrLoc(s[0])) : a.w->context->is3d ? setmaterials(a.w, StrLoc(s[0]))
                                                                        : setfg(a.w, StrLoc(s[0]));
        }
        if (rc != Succeeded)
            return A_Resume;
    }
    char buf[256];
    (fore ? getfg : getbg)(a.w, buf, sizeof buf);
    if (fore && a.w->context->is3d)
        getmaterials(a.w, buf, sizeof buf);
    return text_result(buf, argv, 0);
}

/* The palette argument through palnum: 0 after the error or for none. */
int palette_arg(dptr d)
{
    int p = palnum(d);
    if (p == -1) {
        err_msg(103, d);
        return 0;
    }
    return p;
}

/*
 * A colour argument as text: a mutable colour's number gives its name
 * (false, without error, when there is none); any other value must be a
 * string.  *err tells a raised error from a plain failure.
 */
bool colour_text(struct wbinding *w, dptr c, dptr out, char *mbuf, bool *err)
{
    word n;
    *err = false;
    if (c->dword == D_Integer || (c->dword != D_List && cnv_c_int(c, &n))) {
        n = c->dword == D_Integer ? IntVal(*c) : n;
        if (w == nullptr || get_mutable_name(w, int(n), mbuf, MutableNameSize) != Succeeded)
            return false;
        MakeStr(mbuf, word(strlen(mbuf)), out);
        return true;
    }
    if (!cnv_c_str(c, out)) {
        err_msg(103, c);
        *err = true;
        return false;
    }
    return true;
}

} // namespace

int ZFg(int nargs, dptr argv)
{
    return colour_builtin(nargs, argv, true);
}

int ZBg(int nargs, dptr argv)
{
    return colour_builtin(nargs, argv, false);
}

int ZColor(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown == 0) {
        err_msg(101, nullptr);
        return A_Resume;
    }
    char buf[MutableNameSize];
    if (a.nown == 1) {
        word i;
        if (!int_warg(&argv[a.first], &i))
            return A_Resume;
        if (get_mutable_name(a.w, int(i), buf, sizeof buf) != Succeeded)
            return A_Resume;
        return text_result(buf, argv, 0);
    }
    if (a.nown % 2 != 0) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    /* A colour that is a number must be negative: that is an error of the
       program whatever the display, so it is raised before asking whether
       i names a mutable colour, which no true-colour display has. */
    for (int k = a.first; k < a.first + a.nown; k += 2) {
        word i;
        if (!int_warg(&argv[k], &i))
            return A_Resume;
        dptr c = &argv[k + 1];
        bool number = c->dword == D_Integer || c->dword == D_Lrgint;
        if (number && (c->dword == D_Lrgint || IntVal(*c) >= 0)) {
            err_msg(205, c);
            return A_Resume;
        }
        if (get_mutable_name(a.w, int(i), buf, sizeof buf) != Succeeded)
            return A_Resume;
        char text[MutableNameSize];
        Tended<1> s;
        if (number) {
            if (get_mutable_name(a.w, int(IntVal(*c)), text, sizeof text) != Succeeded ||
                set_mutable(a.w, int(i), text) != Succeeded)
                return A_Resume;
        } else {
            if (!cnv_c_str(c, &s[0])) {
                err_msg(103, c);
                return A_Resume;
            }
            snprintf(text, sizeof text, "%s", StrLoc(s[0]));
            if (set_mutable(a.w, int(i), StrLoc(s[0])) != Succeeded)
                return A_Resume;
        }
        if (set_mutable_name(a.w, int(i), text) != Succeeded)
            return A_Resume;
    }
    return window_result(&a, argv);
}

int ZColorValue(int nargs, dptr argv)
{
    struct wbinding *w = nullptr;
    int first = 1;
    if (nargs >= 1 && is_window(&argv[1])) {
        w = file_wbinding(&argv[1]);
        first = 2;
    } else {
        dptr kw = &curpstate->k_window;
        if (is_window(kw) && (BlkLoc(*kw)->file.status & Fs_Read))
            w = file_wbinding(kw);
    }
    if (nargs < first) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    char mbuf[MutableNameSize];
    bool err;
    Tended<1> s;
    if (!colour_text(w, &argv[first], &s[0], mbuf, &err))
        return A_Resume;
    long r, g, b, al;
    if (parsecolor(w, StrLoc(s[0]), &r, &g, &b, &al) != Succeeded)
        return A_Resume;
    char out[96];
    if (al > 65534)
        snprintf(out, sizeof out, "%ld,%ld,%ld", r, g, b);
    else
        snprintf(out, sizeof out, "%ld,%ld,%ld,%ld", r, g, b, al);
    return text_result(out, argv, 306);
}

/*
 * NewColor raises the error that mutable_color recorded when it answers
 * -8, rather than answering a number that names no colour.
 */
int ZNewColor(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    int n = 0;
    int rc = mutable_color(a.w, &argv[a.first], a.nown, &n);
    if (rc == RunError) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    if (rc != Succeeded)
        return A_Resume;
    MakeInt(n, &argv[0]);
    return A_Continue;
}

int ZFreeColor(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown == 0) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    for (int k = a.first; k < a.first + a.nown; k++) {
        dptr c = &argv[k];
        word n;
        if (c->dword == D_Integer || c->dword == D_Lrgint) {
            if (!int_warg(c, &n))
                return A_Resume;
            if (n < 0)
                free_mutable(a.w, int(n));
            continue;
        }
        Tended<1> s;
        if (!cnv_c_str(c, &s[0])) {
            err_msg(103, c);
            return A_Resume;
        }
        freecolor(a.w, StrLoc(s[0]));
    }
    return window_result(&a, argv);
}

int ZPaletteChars(int nargs, dptr argv)
{
    int first = nargs >= 1 && is_window(&argv[1]) ? 2 : 1;
    int p = 1;
    if (nargs >= first) {
        p = palnum(&argv[first]);
        if (p == -1) {
            err_msg(103, &argv[first]);
            return A_Resume;
        }
        if (p == 0)
            return A_Resume;
    }
    /* constant texts: the key lists and the bytes in order */
    if (p >= 1 && p <= 4)
        MakeStr(const_cast<char *>(palette_keylist(p)), word(strlen(palette_keylist(p))), &argv[0]);
    else if (p == 5 || p == 6)
        MakeStr(allchars, p == 5 ? 141 : 241, &argv[0]);
    else if (-p <= 64)
        MakeStr(const_cast<char *>(palette_keylist(4)), -p, &argv[0]);
    else
        MakeStr(allchars, -p, &argv[0]);
    return A_Continue;
}

int ZPaletteColor(int nargs, dptr argv)
{
    int first = nargs >= 1 && is_window(&argv[1]) ? 2 : 1;
    if (nargs < first + 1) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    int p = palette_arg(&argv[first]);
    if (p == 0)
        return A_Resume;
    char sbuf[MaxCvtLen];
    descrip key;
    if (!cnv_tstr(sbuf, &argv[first + 1], &key)) {
        err_msg(103, &argv[first + 1]);
        return A_Resume;
    }
    if (StrLen(key) != 1) {
        err_msg(205, &argv[first + 1]);
        return A_Resume;
    }
    struct palentry *e = palsetup(p);
    if (e == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    const struct palentry &k = e[static_cast<unsigned char>(*StrLoc(key))];
    if (!k.valid)
        return A_Resume;
    char out[64];
    snprintf(out, sizeof out, "%ld,%ld,%ld", long(k.red), long(k.green), long(k.blue));
    return text_result(out, argv, 306);
}

int ZPaletteKey(int nargs, dptr argv)
{
    struct wbinding *w = nullptr;
    int first = 1;
    if (nargs >= 1 && is_window(&argv[1])) {
        w = file_wbinding(&argv[1]);
        first = 2;
    } else if (is_window(&curpstate->k_window)) {
        w = file_wbinding(&curpstate->k_window);
    }
    if (nargs < first + 1) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    int p = palette_arg(&argv[first]);
    if (p == 0)
        return A_Resume;
    char mbuf[MutableNameSize];
    bool err;
    Tended<1> s;
    if (!colour_text(w, &argv[first + 1], &s[0], mbuf, &err))
        return A_Resume;
    long r, g, b, al;
    if (parsecolor(w, StrLoc(s[0]), &r, &g, &b, &al) != Succeeded)
        return A_Resume;
    int key = rgbkey(p, r / 65535.0, g / 65535.0, b / 65535.0);
    MakeStr(&allchars[key & 0xFF], 1, &argv[0]);
    return A_Continue;
}

int ZFont(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown > 0) {
        Tended<1> s;
        if (!cnv_c_str(&argv[a.first], &s[0])) {
            err_msg(103, &argv[a.first]);
            return A_Resume;
        }
        if (setfont(a.w, StrLoc(s[0])) != Succeeded)
            return A_Resume;
    }
    char buf[256];
    getfntnam(a.w, buf, sizeof buf);
    return text_result(buf, argv, 0);
}

int ZTextWidth(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown == 0) {
        err_msg(103, &nulldesc);
        return A_Resume;
    }
    char sbuf[MaxCvtLen];
    descrip s;
    if (!cnv_tstr(sbuf, &argv[a.first], &s)) {
        err_msg(103, &argv[a.first]);
        return A_Resume;
    }
    const struct wfont *f = a.w->context->font;
    int width = f != nullptr && f->face != nullptr ? wfont_textwidth(f->face, StrLoc(s), size_t(StrLen(s))) : 0;
    MakeInt(width, &argv[0]);
    return A_Continue;
}

int ZPattern(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    Tended<1> s;
    if (a.nown == 0 || !cnv_str(&argv[a.first], &s[0])) {
        err_msg(103, &nulldesc);
        return A_Resume;
    }
    int rc = SetPattern(a.w, StrLoc(s[0]), int(StrLen(s[0])));
    if (rc == RunError) {
        err_msg(145, &argv[a.first]);
        return A_Resume;
    }
    if (rc != Succeeded)
        return A_Resume;
    return window_result(&a, argv);
}

int ZClip(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    struct wcontext *wc = a.w->context;
    if (a.nown == 0) {
        wc->clipx = wc->clipy = 0;
        wc->clipw = wc->cliph = -1;
        unsetclip(a.w);
        return window_result(&a, argv);
    }
    int x, y, w, h;
    int bad = rectargs(a.w, nargs, argv, a.first, &x, &y, &w, &h);
    if (bad >= 0) {
        err_msg(101, &argv[bad]);
        return A_Resume;
    }
    wc->clipx = x;
    wc->clipy = y;
    wc->clipw = w;
    wc->cliph = h;
    setclip(a.w);
    return window_result(&a, argv);
}
