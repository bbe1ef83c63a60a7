/*
 * The builtins of controls, the menu bar and the standard dialogs:
 * WinButton, WinScrollBar, WinEditRegion, WinMenuBar, WinColorDialog,
 * WinFontDialog, WinOpenDialog, WinSaveDialog and WinSelectDialog.  They
 * find or make the control by name, supply the defaults of size and place
 * and turn the answers of the control routines into values.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/widgets/wcontrols.h"

/* Argument i, or the null value past the last one. */
static dptr arg(int nargs, dptr argv, int i)
{
    // Arguments count from 1, since argv[0] receives the result. Missing ones share the one
    // nulldesc, so the pointer is for reading only.
    return i <= nargs ? &argv[i] : const_cast<dptr>(&nulldesc);
}

static bool int_at(int nargs, dptr argv, int i, word dflt, word *out)
{
    return def_int_warg(arg(nargs, argv, i), dflt, out);
}

/* A text argument as a C++ string; absent or null takes the default. */
static bool str_at(int nargs, dptr argv, int i, const char *dflt, std::string *out)
{
    if (i > nargs || argv[i].dword == D_Null) {
        out->assign(dflt);
        return true;
    }
    // The conversion is written back into the argument's own slot, and the bytes are then copied
    // out, so callers hold a string independent of it.
    if (!str_warg(&argv[i], &argv[i]))
        return false;
    out->assign(StrLoc(argv[i]), size_t(StrLen(argv[i])));
    return true;
}

static int string_answer(dptr result, const std::string &s)
{
    // The text must be placed in the string region before it can be a result, because s belongs to
    // the caller and ends with it. Error 0 raises whatever error the failed allocation left
    // pending.
    char *p = alcstr(s.data(), word(s.size()));
    if (p == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(p, word(s.size()), result);
    return A_Continue;
}

/* The control's name: the builtin fails without one. */
static bool name_arg(int nargs, dptr argv, const struct wargs *a, std::string *name)
{
    // A missing name fails quietly, but an explicit null is accepted and stands for the empty
    // name.
    if (a->nown < 1)
        return false;
    return str_at(nargs, argv, a->first, "", name);
}

int ZWinButton(int nargs, dptr argv)
{
    struct wargs a;
    std::string name;
    if (window_arg(nargs, argv, &a) != 1 || !name_arg(nargs, argv, &a, &name))
        return A_Resume;
    struct wstate *ws = a.w->state;
    // The name and kind together identify a control, so a repeated call finds the earlier button
    // and merely moves it.
    struct childcontrol *c = find_control(ws, Ctl_Button, name.c_str());
    if (c == nullptr) {
        c = add_control(ws, Ctl_Button, name.c_str());
        if (c == nullptr) {
            err_msg(305, nullptr);
            return A_Resume;
        }
        makebutton(ws, c);
    }
    word x, y, w, h;
    int i = a.first + 1;
    // The default size follows the window's font: the label's width plus 10, and seven quarters of
    // the font height, so a height of 16 gives 28. The defaults apply to an existing button too,
    // so calling again with just the name puts it back at 0, 0.
    if (!int_at(nargs, argv, i, 0, &x) || !int_at(nargs, argv, i + 1, 0, &y) ||
        !int_at(nargs, argv, i + 2, sysTextWidth(a.w, name.data(), name.size()) + 10, &w) ||
        !int_at(nargs, argv, i + 3, sysFontHeight(a.w) * 7 / 4, &h))
        return A_Resume;
    movechild(c, int(x), int(y), int(w), int(h));
    return window_result(&a, argv);
}

int ZWinScrollBar(int nargs, dptr argv)
{
    struct wargs a;
    std::string name;
    if (window_arg(nargs, argv, &a) != 1 || !name_arg(nargs, argv, &a, &name))
        return A_Resume;
    struct wstate *ws = a.w->state;
    int i = a.first + 1;
    word lo, hi, step, x, y, w, h;
    // The range is converted before the lookup, so a bad bound raises its error without leaving a
    // new control behind.
    if (!int_at(nargs, argv, i, 0, &lo) || !int_at(nargs, argv, i + 1, 100, &hi))
        return A_Resume;
    struct childcontrol *c = find_control(ws, Ctl_ScrollBar, name.c_str());
    if (c == nullptr) {
        c = add_control(ws, Ctl_ScrollBar, name.c_str());
        if (c == nullptr) {
            err_msg(305, nullptr);
            return A_Resume;
        }
        makescrollbar(ws, c, int(lo), int(hi));
    }
    // By default the bar fills the right edge: in a window 400 wide with bars 16 wide, x is 384
    // and the height is the window's.
    if (!int_at(nargs, argv, i + 2, 10, &step) || !int_at(nargs, argv, i + 3, ws->width - sysScrollWidth(), &x) ||
        !int_at(nargs, argv, i + 4, 0, &y) || !int_at(nargs, argv, i + 5, sysScrollWidth(), &w) ||
        !int_at(nargs, argv, i + 6, ws->height, &h))
        return A_Resume;
    movechild(c, int(x), int(y), int(w), int(h));
    return window_result(&a, argv);
}

/* "!getsel": the selection's start and, when it is not empty, its end,
   both counted from 1. */
static int generate_selection(struct childcontrol *c, dptr argv)
{
    int start, end;
    getchildselection(c, &start, &end);
    // The control counts from 0 and the language from 1: a selection from 4 to 9 yields 5 and then
    // 10.
    MakeInt(start + 1, &argv[0]);
    if (end == start)
        return A_Continue;
    // Suspends with the start as the result. A_Resume means that another result is wanted; any
    // other signal is handed up unchanged, since the generator is then being left.
    int sig = interp_slot(G_Func, argv);
    if (sig != A_Resume)
        return sig;
    MakeInt(end + 1, &argv[0]);
    return A_Continue;
}

int ZWinEditRegion(int nargs, dptr argv)
{
    struct wargs a;
    std::string name;
    if (window_arg(nargs, argv, &a) != 1 || !name_arg(nargs, argv, &a, &name))
        return A_Resume;
    struct wstate *ws = a.w->state;
    struct childcontrol *c = find_control(ws, Ctl_EditRegion, name.c_str());
    // A name alone asks an existing region for its contents. When there is no such region, the
    // same call goes on to create one.
    if (c != nullptr && a.nown < 2) {
        if (!geteditregion(c, &argv[0])) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        return A_Continue;
    }
    if (c == nullptr) {
        c = add_control(ws, Ctl_EditRegion, name.c_str());
        if (c == nullptr) {
            err_msg(305, nullptr);
            return A_Resume;
        }
        makeeditregion(a.w, c);
    }
    int i = a.first + 1;
    // A null command is the way to give a position without touching the text.
    bool have_cmd = i <= nargs && argv[i].dword != D_Null;
    std::string cmd;
    if (have_cmd && !str_at(nargs, argv, i, "", &cmd))
        return A_Resume;
    word x, y, w, h;
    bool no_x = i + 1 > nargs;
    // These two slots are read before the command is examined, because they hold a position for
    // most commands but the ends of the selection for !setsel.
    if (!int_at(nargs, argv, i + 1, 0, &x) || !int_at(nargs, argv, i + 2, 0, &y))
        return A_Resume;
    if (no_x)
        y = 0;
    // The default extent is what remains right of and below the position, so x and y must be known
    // first: x = 100 in a window 400 wide gives 300.
    if (!int_at(nargs, argv, i + 3, ws->width - x, &w) || !int_at(nargs, argv, i + 4, ws->height - y, &h))
        return A_Resume;
    if (no_x)
        h = ws->height;

    // Cleared by commands that must leave the region where it is; otherwise the call ends by
    // moving it and giving it the focus.
    bool place = true;
    if (!have_cmd) {
    } else if (cmd == "!clear") {
        cleareditregion(c);
    } else if (cmd == "!copy") {
        copyeditregion(ws, c);
    } else if (cmd == "!cut") {
        cuteditregion(ws, c);
    } else if (cmd == "!paste") {
        pasteeditregion(ws, c);
    } else if (cmd == "!undo") {
        // Having nothing to undo, or any other refusal by the control, makes the builtin fail
        // without an error.
        if (undoeditregion(c) != Succeeded)
            return A_Resume;
    } else if (cmd.compare(0, 10, "!modified=") == 0) {
        // The number follows the 10 characters of the prefix; atoi reads text that is not a number
        // as 0. This test is separate from plain !modified, which asks instead of setting.
        setmodifiededitregion(c, std::atoi(cmd.c_str() + 10));
    } else if (cmd == "!modified") {
        // The answer is given by success or failure, not by a value.
        if (modifiededitregion(c) != Succeeded)
            return A_Resume;
    } else if (cmd.compare(0, 6, "!font=") == 0) {
        if (setchildfont(c, cmd.c_str() + 6) != Succeeded)
            return A_Resume;
        place = false;
    } else if (cmd == "!setsel") {
        // Here x and y are the ends of the selection, so using them to move the region would
        // misplace it.
        setchildselection(ws, c, int(x), int(y));
        place = false;
    } else if (cmd == "!getsel") {
        // Returns directly because the results are positions, whereas the other commands answer
        // the window.
        return generate_selection(c, argv);
    } else {
        // Anything not matched above becomes the region's new text, including an unknown word that
        // begins with an exclamation mark. The length is passed along, so the text need not end at
        // a zero byte.
        seteditregion(c, cmd.data(), cmd.size());
    }
    if (place) {
        movechild(c, int(x), int(y), int(w), int(h));
        setfocusonchild(ws, c, int(w), int(h));
    }
    return window_result(&a, argv);
}

int ZWinMenuBar(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) != 1 || a.nown < 1)
        return A_Resume;
    word n = 0;
    // The lists are all checked and their sizes added before the menu bar is touched: lists of 3
    // and 4 elements give n = 7, and a wrong type in a later argument changes nothing.
    for (int i = a.first; i <= nargs; i++) {
        if (argv[i].dword != D_List) {
            err_msg(108, &argv[i]);
            return A_Resume;
        }
        n += BlkLoc(argv[i])->list.size;
    }
    descrip bad;
    // The count passed is nargs + 1 because it includes the result slot argv[0]. On RunError, bad
    // holds the value to be reported.
    int rc = nativemenubar(a.w, int(n), nargs + 1, argv, a.first, &bad);
    if (rc == RunError) {
        err_msg(103, &bad);
        return A_Resume;
    }
    if (rc != Succeeded)
        return A_Resume;
    return window_result(&a, argv);
}

int ZWinColorDialog(int nargs, dptr argv)
{
    struct wargs a;
    std::string colour, out;
    if (window_arg(nargs, argv, &a) != 1 || !str_at(nargs, argv, a.first, "white", &colour))
        return A_Resume;
    long r, g, b, alpha;
    // The starting colour goes through the same parser as other colour texts; one it cannot read
    // makes the builtin fail before a dialog opens. The alpha it yields is not passed on.
    if (parsecolor(a.w, colour.c_str(), &r, &g, &b, &alpha) != Succeeded)
        return A_Resume;
    if (!nativecolordialog(a.w, r, g, b, &out))
        return A_Resume;
    return string_answer(&argv[0], out);
}

/* The chosen font, then, when resumed, its colour. */
int ZWinFontDialog(int nargs, dptr argv)
{
    /* A generator that is never resumed again never returns: nothing that
       owns memory may live across the suspension. */
    char colour[64] = "";
    {
        struct wargs a;
        std::string font;
        if (window_arg(nargs, argv, &a) != 1 || !str_at(nargs, argv, a.first, "fixed", &font))
            return A_Resume;
        char family[40] = "";
        // These are the starting values handed to parsefont, which receives their addresses and
        // may replace them.
        int flags = 0, size = -1, kind = 0;
        parsefont(font.c_str(), family, &flags, &size, &kind);
        std::string chosen = family, col;
        if (nativefontdialog(a.w, &chosen, flags, size, &col) != Succeeded)
            return A_Resume;
        // The colour is kept in the plain array, cut to 63 characters if need be, because col ends
        // with this block and the text is wanted after the suspension.
        snprintf(colour, sizeof colour, "%s", col.c_str());
        // An allocation failure must return here; going on would suspend without a valid result.
        int rc = string_answer(&argv[0], chosen);
        if (rc != A_Continue)
            return rc;
    }
    // The font name is delivered by this suspension; the colour follows only if the program asks
    // for a second result.
    int sig = interp_slot(G_Func, argv);
    if (sig != A_Resume)
        return sig;
    return string_answer(&argv[0], colour);
}

/* The filter's last character separates its descriptions and patterns. */
static std::vector<std::string> split_filter(const std::string &f)
{
    std::vector<std::string> parts;
    if (f.empty())
        return parts;
    // For "All Files(*.*)|*.*|" the separator is the bar and the parts are "All Files(*.*)" and
    // "*.*". As the text ends in its separator, the loop closes the last part and no tail remains.
    // Two separators in a row give an empty part.
    char sep = f.back();
    size_t start = 0;
    for (size_t i = 0; i < f.size(); i++)
        if (f[i] == sep) {
            parts.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

static int file_dialog(int nargs, dptr argv, bool save)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) != 1)
        return A_Resume;
    int i = a.first;
    std::string caption, name, filter, dir, answer;
    word size, index;
    // The conversions run from left to right and stop at the first that fails, so its error is the
    // one reported.
    if (!str_at(nargs, argv, i, save ? "Save:" : "Open:", &caption) || !str_at(nargs, argv, i + 1, "", &name) ||
        !int_at(nargs, argv, i + 2, 50, &size) ||
        !str_at(nargs, argv, i + 3, "All Files(*.*)|*.*|", &filter) || !int_at(nargs, argv, i + 4, 1, &index) ||
        !str_at(nargs, argv, i + 5, "", &dir))
        return A_Resume;
    if (filter.size() > 255)
        filter.resize(255);
    if (dir.size() > 255)
        dir.resize(255);
    // A false answer makes the builtin fail, so the program receives no text.
    if (!nativefiledialog(a.w, caption, name, split_filter(filter), dir, int(index), save, &answer))
        return A_Resume;
    return string_answer(&argv[0], answer);
}

int ZWinOpenDialog(int nargs, dptr argv)
{
    return file_dialog(nargs, argv, false);
}

int ZWinSaveDialog(int nargs, dptr argv)
{
    return file_dialog(nargs, argv, true);
}

/* The texts of a list, turned through once so that it ends unchanged. */
static bool list_texts(dptr l, std::vector<std::string> *out)
{
    // The size is taken once, before the loop, since each round removes an element and adds it
    // again; n rounds bring the list back to its first order.
    word n = BlkLoc(*l)->list.size;
    Tended<1> e;
    for (word k = 0; k < n; k++) {
        if (!c_get(&BlkLoc(*l)->list, &e[0]))
            break;
        // The element goes back before the conversion overwrites e, so a number in the list
        // remains a number and is not replaced by its text.
        c_put(l, &e[0]);
        if (!cnv_str(&e[0], &e[0])) {
            err_msg(103, &e[0]);
            return false;
        }
        out->emplace_back(StrLoc(e[0]), size_t(StrLen(e[0])));
    }
    return true;
}

int ZWinSelectDialog(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) != 1 || a.nown < 1)
        return A_Resume;
    int i = a.first;
    if (argv[i].dword != D_List) {
        err_msg(108, &argv[i]);
        return A_Resume;
    }
    std::vector<std::string> lines, names;
    if (!list_texts(&argv[i], &lines))
        return A_Resume;
    std::string message;
    // The break goes before each line but the first: "a" and "b" become "a\r\nb", with nothing
    // trailing.
    for (size_t k = 0; k < lines.size(); k++)
        message += (k > 0 ? "\r\n" : "") + lines[k];
    // An absent or null second argument leaves names empty, and select_button_set then chooses
    // from an empty list.
    if (i + 1 <= nargs && argv[i + 1].dword != D_Null) {
        if (argv[i + 1].dword != D_List) {
            err_msg(108, &argv[i + 1]);
            return A_Resume;
        }
        if (!list_texts(&argv[i + 1], &names))
            return A_Resume;
    }
    msgbox_buttons set = select_button_set(names);
    // Names that correspond to no button set fail here, before a dialog is shown.
    if (set == Btn_None)
        return A_Resume;
    std::string answer;
    if (!nativeselectdialog(a.w, set, message, &answer))
        return A_Resume;
    return string_answer(&argv[0], answer);
}
