/*
 * Controls, the menu bar and the dialogs of a window (wcontrols.h).  The
 * records hold everything a program can ask of a control, so its builtins
 * answer alike on every back end; the clipboard of cut, copy and paste is
 * the window system's, through the back end.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/threads.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wmenu.h"
#include "runtime/graphics/widgets/wnative.h"

/* The font of controls and of the measures the builtins size them by. */
static const char SystemFont[] = "mono";

// The record is made on first need and zeroed, so it starts with no focus and no menu bar. Null
// means that there is none yet or, with make, that memory ran out.
static struct wcontrols *controls_of(struct wstate *ws, bool make)
{
    if (ws->controls == nullptr && make)
        ws->controls = new (std::nothrow) wcontrols();
    return ws->controls;
}

// Kind and name together are the key: a button and a scroll bar may share a name.
struct childcontrol *find_control(struct wstate *ws, int kind, const char *name)
{
    struct wcontrols *cs = controls_of(ws, false);
    if (cs == nullptr)
        return nullptr;
    for (auto &c : cs->controls)
        if (c->kind == kind && c->name == name)
            return c.get();
    return nullptr;
}

/*
 * The list grows while the other threads are held, as they may be reading
 * it.  Another thread may have made the same control meanwhile, so it is
 * looked up by name once more before one is made.
 */
struct childcontrol *add_control(struct wstate *ws, int kind, const char *name)
{
    // Read once, so that the release below matches the hold even if is_concurrent were to change
    // in between.
    bool held = is_concurrent;
    if (held)
        thread_control(3);
    struct childcontrol *c = find_control(ws, kind, name);
    struct wcontrols *cs = c == nullptr ? controls_of(ws, true) : nullptr;
    if (c == nullptr && cs != nullptr) {
        auto made = std::unique_ptr<childcontrol>(new (std::nothrow) childcontrol());
        if (made != nullptr) {
            made->kind = kind;
            made->name = name;
            // Counting from 1 keeps 0 free for focuschild's "no control".
            made->id = int(cs->controls.size()) + 1;
            // Taken before the move, which leaves `made` null. The record stays at this address
            // when the vector grows, since only the owning pointers move.
            c = made.get();
            cs->controls.push_back(std::move(made));
        }
    }
    if (held)
        thread_control(2);
    return c;
}

void free_controls(struct wstate *ws)
{
    // The controls and the menu bar are torn down while their records still exist; the delete
    // below then frees the records themselves.
    if (ws->controls != nullptr)
        for (auto &c : ws->controls->controls)
            ctl_destroy(c.get());
    if (ws->controls != nullptr)
        menu_destroy(ws->controls);
    delete ws->controls;
    // Lookups on this window state now find no controls instead of following a dangling pointer.
    ws->controls = nullptr;
}

void makebutton(struct wstate *ws, struct childcontrol *c)
{
    // The control starts with an empty rectangle; movechild gives it its place.
    c->x = c->y = c->width = c->height = 0;
    ctl_realize(ws, c);
}

void makescrollbar(struct wstate *ws, struct childcontrol *c, int minimum, int maximum)
{
    c->x = c->y = c->width = c->height = 0;
    c->minimum = minimum;
    c->maximum = maximum;
    // Range and position are set before ctl_realize is handed the control, so it never sees a
    // scroll bar with stale values.
    c->position = minimum;
    ctl_realize(ws, c);
}

// Uses the font of the window's context, or the system font when that has no name. A Failed answer
// concerns the font only: the control has been realized by then and stays in the list.
int makeeditregion(struct wbinding *w, struct childcontrol *c)
{
    c->x = c->y = c->width = c->height = 0;
    ctl_realize(w->state, c);
    const char *font = w->context->font != nullptr && w->context->font->name != nullptr ? w->context->font->name
                                                                                         : SystemFont;
    return setchildfont(c, font);
}

int setchildfont(struct childcontrol *c, const char *fonttext)
{
    const struct wface *f = wfont_face(fonttext);
    // A refused font leaves the control with the one it had. The old face is not freed when
    // replaced, as faces belong to the process-wide cache.
    if (f == nullptr)
        return Failed;
    c->font = f;
    ctl_redraw(c);
    return Succeeded;
}

void movechild(struct childcontrol *c, int x, int y, int width, int height)
{
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    ctl_place(c);
}

void setfocusonchild(struct wstate *ws, struct childcontrol *c, int on1, int on2)
{
    struct wcontrols *cs = controls_of(ws, false);
    // Either flag gives c the focus; with both zero no control has it, whichever had it before.
    if (cs != nullptr)
        cs->focuschild = on1 != 0 || on2 != 0 ? c->id : 0;
}

void setchildselection(struct wstate *ws, struct childcontrol *c, int start, int end)
{
    // The positions come in counted from 1 and eb_select counts from 0: 1 and 4 become 0 and 3,
    // the first three bytes. The max keeps a 0 from turning into a huge size_t.
    eb_select(&c->edit, size_t(std::max(start - 1, 0)), size_t(std::max(end - 1, 0)));
    setfocusonchild(ws, c, 1, 1);
    ctl_redraw(c);
}

void getchildselection(struct childcontrol *c, int *start, int *end)
{
    *start = int(eb_sel_start(&c->edit));
    *end = int(eb_sel_end(&c->edit));
}

bool geteditregion(struct childcontrol *c, dptr out)
{
    const std::string &t = c->edit.text;
    char *p = alcstr(t.data(), word(t.size()));
    // On failure *out is left untouched.
    if (p == nullptr)
        return false;
    MakeStr(p, word(t.size()), out);
    return true;
}

void seteditregion(struct childcontrol *c, const char *s, size_t n)
{
    eb_set_text(&c->edit, s, n);
    // eb_set_text puts the caret at the start, so the view scrolls back there with it.
    c->topline = c->leftpx = 0;
    ctl_redraw(c);
}

// Removes the selected text only, not the whole region, and as an ordinary edit that undo can take
// back.
void cleareditregion(struct childcontrol *c)
{
    eb_replace(&c->edit, "", 0);
    ctl_redraw(c);
}

// The window through which the clipboard is reached; null when the state has neither, and then
// copy and paste leave clipboard and text alone.
static plat_window *clipboard_owner(struct wstate *ws)
{
    return ws->nativewindow != nullptr ? ws->nativewindow : ws->shownwindow;
}

void copyeditregion(struct wstate *ws, struct childcontrol *c)
{
    std::string s = eb_selected(&c->edit);
    plat_window *pw = clipboard_owner(ws);
    // An empty selection leaves the clipboard's present contents in place.
    if (!s.empty() && pw != nullptr)
        window_backend()->set_selection(pw, s.data(), s.size());
}

void cuteditregion(struct wstate *ws, struct childcontrol *c)
{
    // The copy comes first, since clearing leaves nothing selected to copy.
    copyeditregion(ws, c);
    cleareditregion(c);
}

void pasteeditregion(struct wstate *ws, struct childcontrol *c)
{
    std::string s;
    plat_window *pw = clipboard_owner(ws);
    // A failed read changes nothing, while an empty clipboard text that was read still replaces,
    // and so deletes, the selection.
    if (pw != nullptr && window_backend()->get_selection(pw, &s))
        eb_replace(&c->edit, s.data(), s.size());
    ctl_redraw(c);
}

int undoeditregion(struct childcontrol *c)
{
    bool done = eb_undo(&c->edit);
    ctl_redraw(c);
    return done ? Succeeded : Failed;
}

// The answer is a yes or no, with Failed meaning unmodified rather than an error.
int modifiededitregion(struct childcontrol *c)
{
    return c->edit.modified ? Succeeded : Failed;
}

int setmodifiededitregion(struct childcontrol *c, int flag)
{
    c->edit.modified = flag != 0;
    return Succeeded;
}

/*
 * Identifiers run across all the lists, the titles included, and every
 * text is kept at its identifier: a chosen entry's event is that text.
 * Each list is turned through once (front to back) so that it ends as it
 * was.
 */
int nativemenubar(struct wbinding *w, int n, int end, dptr argv, int start, dptr bad)
{
    struct wcontrols *cs = controls_of(w->state, true);
    if (cs == nullptr)
        return Failed;
    // Sized from the caller's count before the walk, so each text can go straight to its
    // identifier.
    cs->menustrings.assign(size_t(n), std::string());
    cs->menustarts.clear();
    int id = 0;
    Tended<1> e;
    for (int i = start; i < end; i++) {
        word size = BlkLoc(argv[i])->list.size;
        // With lists of 3 and 2 strings the starts are 0 and 3, and the second title is
        // menustrings[3]. An empty list adds no start, so menustarts can be shorter than the
        // number of lists.
        if (size > 0)
            cs->menustarts.push_back(id);
        for (word k = 0; k < size; k++) {
            if (!c_get(&BlkLoc(argv[i])->list, &e[0]))
                break;
            // Put back before its type is checked, so the list loses no element even when this one
            // is refused.
            c_put(&argv[i], &e[0]);
            if (!Qual(e[0])) {
                *bad = e[0];
                return RunError;
            }
            // A string beyond the n announced is counted but not stored, which keeps the write
            // inside menustrings.
            if (id < n)
                cs->menustrings[size_t(id)].assign(StrLoc(e[0]), size_t(StrLen(e[0])));
            id++;
        }
    }
    menu_realize(w->state);
    return Succeeded;
}

msgbox_buttons select_button_set(const std::vector<std::string> &names)
{
    bool ok = false, yesno = false, cancel = false, retry = false;
    for (const std::string &n : names) {
        std::string k;
        // Eight characters are more than any known name has, so the cut makes no longer word
        // match: "cancelled" becomes "cancelle" and is refused. The cast is needed because tolower
        // is undefined for negative char values.
        for (size_t i = 0; i < n.size() && i < 8; i++)
            k += char(std::tolower(static_cast<unsigned char>(n[i])));
        if (k == "ok" || k == "okay")
            ok = true;
        else if (k == "yes" || k == "no")
            yesno = true;
        else if (k == "cancel")
            cancel = true;
        else if (k == "retry")
            retry = true;
        else
            return Btn_None;
    }
    // OK goes with neither Yes/No nor Retry, and Retry needs Cancel beside it: "retry" alone is
    // refused, "retry" with "cancel" passes.
    if ((ok && (yesno || retry)) || (retry && (yesno || !cancel)))
        return Btn_None;
    if (retry)
        return Btn_RetryCancel;
    // One of "yes" and "no" is enough to get both buttons.
    if (yesno)
        return cancel ? Btn_YesNoCancel : Btn_YesNo;
    if (ok && cancel)
        return Btn_OkCancel;
    // Also reached when no names are given.
    return Btn_Ok;
}

// A message with both marks shows '!', as that is looked for first.
char select_symbol(const std::string &message)
{
    if (message.find('!') != std::string::npos)
        return '!';
    if (message.find('?') != std::string::npos)
        return '?';
    return 'i';
}

std::string file_dialog_answer(const std::string &chosen, const std::string &pattern)
{
    size_t slash = chosen.find_last_of('/');
    // Only the part after the last slash counts, so a dot in a directory name does not pass for an
    // extension.
    std::string last = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (last.find('.') != std::string::npos)
        return chosen;
    size_t dot = pattern.find('.');
    if (dot == std::string::npos)
        return chosen;
    std::string ext = pattern.substr(dot);
    /* A pattern's extension ends where the next pattern of a list begins. */
    size_t stop = ext.find_first_of(";*? ", 1);
    // For "notes" under "*.txt;*.log" the extension ".txt;*.log" is cut to ".txt", giving
    // "notes.txt". The search starts at 1 to step over the dot.
    if (stop != std::string::npos)
        ext.erase(stop);
    // Under "*.*" only "." is left after the cut, and the name is answered unchanged.
    return ext.size() > 1 ? chosen + ext : chosen;
}

int sysScrollWidth()
{
    return 16;
}

int sysFontHeight(struct wbinding *)
{
    const struct wface *f = wfont_face(SystemFont);
    // SystemFont names no size, so wfont_face takes its default of 14 pixels; the fallback gives
    // the same height when no face can be loaded.
    return f != nullptr ? wfont_height(f) : 14;
}

int sysTextWidth(struct wbinding *, const char *s, size_t n)
{
    const struct wface *f = wfont_face(SystemFont);
    // Without a face each byte counts as 8 pixels wide, so 5 bytes measure 40.
    return f != nullptr ? wfont_textwidth(f, s, n) : int(n) * 8;
}
