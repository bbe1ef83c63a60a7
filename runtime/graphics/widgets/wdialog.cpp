/*
 * The dialog kit (wdialog.h): drawing, input and the modal loop.
 */
#include <algorithm>
#include <cstring>
#include <fnmatch.h>

#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/raster/raster.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/widgets/wdialog.h"

namespace {

// Paints a dialog's items into one pixel buffer, d->px, and turns window messages into changes of
// the items. dlg_run creates the window and polls; messages reach deliver, which hands them to
// key_input or mouse_input and then repaints the whole dialog while done is still 0. The input
// code changes focus, selection or text and reports through the button and changed callbacks, and
// a nonzero done ends the loop. Items are known by their index in d->items, whose order also sets
// the painting order, the Tab order and which of two overlapping items gets a press.
constexpr uint32_t Face = 0xD8D8D8, Light = 0xFFFFFF, Shadow = 0x808080, Dark = 0x404040, Ink = 0x000000,
                   Paper = 0xFFFFFF, SelBack = 0x3060C0, SelInk = 0xFFFFFF;
constexpr int Pad = 4;

const wface *sysface()
{
    return wfont_face("mono");
}

int fheight()
{
    const wface *f = sysface();
    return f != nullptr ? std::max(wfont_height(f), 1) : 14;
}

// At least 3, since fheight is at least 1, so the divisions by it in the list code are sound.
// Drawing and the press test in mouse_input both use it and must agree.
int row_h()
{
    return fheight() + 2;
}

// Without a font each byte counts as 8 pixels, so "Cancel" measures 48 and the layout still works
// although text draws nothing.
int twidth(const wface *f, const std::string &s)
{
    return f != nullptr ? wfont_textwidth(f, s.data(), s.size()) : int(s.size()) * 8;
}

// Empty and negative sizes are dropped here, so callers may pass a computed size such as the check
// mark's s - 6 without testing it.
void fill(dialog *d, int x, int y, int w, int h, uint32_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    // The table of row pointers is built for each call, so none outlives a reassignment of px.
    rs_rows rr(d->px.data(), d->w, d->h);
    rs_canvas cv{rr.data(), d->w, d->h};
    rs_gc gc;
    rs_gc_init(&gc, colour, colour);
    rs_rect r{x, y, w, h};
    rs_box b{0, 0, 0, 0};
    rs_fillrects(&cv, &gc, &r, 1, &b);
}

// The bottom and right edges come last, so the corners they share with the top and left edges take
// the br colour.
void frame(dialog *d, int x, int y, int w, int h, uint32_t tl, uint32_t br)
{
    fill(d, x, y, w, 1, tl);
    fill(d, x, y, 1, h, tl);
    fill(d, x, y + h - 1, w, 1, br);
    fill(d, x + w - 1, y, 1, h, br);
}

/* Text with its top at y, clipped to the box. */
void text(dialog *d, const wface *f, int x, int y, const std::string &s, uint32_t colour, int x0, int y0, int x1,
          int y1)
{
    if (f != nullptr)
        wfont_draw(f, d->px.data(), d->w, d->h, x, y + wfont_ascent(f), s.data(), s.size(), colour,
                   std::max(x0, 0), std::max(y0, 0), std::min(x1, d->w), std::min(y1, d->h));
}

// Painting also settles the scrolling: a field's leftpx and a list's top are adjusted here and not
// in the input code. The list press in mouse_input reads the top left by the last painting.
void draw_item(dialog *d, int index)
{
    ditem &it = d->items[size_t(index)];
    const wface *f = sysface();
    bool focused = index == d->focus;
    switch (it.kind) {
    case It_Label:
        text(d, f, it.x, it.y, it.text, Ink, it.x, it.y, it.x + it.w, it.y + it.h);
        break;
    case It_Button: {
        bool down = index == d->pressed;
        fill(d, it.x, it.y, it.w, it.h, Face);
        frame(d, it.x, it.y, it.w, it.h, down ? Shadow : Light, down ? Light : Dark);
        // This ring lies one pixel outside the button's box, so the layout must leave that pixel
        // free around a default button.
        if (it.id == d->defaultid)
            frame(d, it.x - 1, it.y - 1, it.w + 2, it.h + 2, Ink, Ink);
        // Centred, then moved one pixel right and down while held. A 48 pixel text in an 80 pixel
        // button starts at 16, or at 17 when pressed.
        int tx = it.x + (it.w - twidth(f, it.text)) / 2 + (down ? 1 : 0);
        int ty = it.y + (it.h - fheight()) / 2 + (down ? 1 : 0);
        text(d, f, tx, ty, it.text, Ink, it.x + 1, it.y + 1, it.x + it.w - 1, it.y + it.h - 1);
        break;
    }
    case It_Field: {
        fill(d, it.x, it.y, it.w, it.h, Paper);
        frame(d, it.x, it.y, it.w, it.h, Shadow, Light);
        const std::string &t = it.field.text;
        int cx = twidth(f, t.substr(0, it.field.caret));
        int room = it.w - 2 * Pad;
        // Scrolls just far enough to show the caret. In a field 100 wide, room is 92: a caret at
        // 120 with leftpx 0 gives leftpx 28, and moving it back to 20 then gives leftpx 20.
        if (cx - it.leftpx > room)
            it.leftpx = cx - room;
        if (cx < it.leftpx)
            it.leftpx = cx;
        int ty = it.y + (it.h - fheight()) / 2;
        text(d, f, it.x + Pad - it.leftpx, ty, t, Ink, it.x + 2, it.y + 2, it.x + it.w - 2, it.y + it.h - 2);
        if (focused)
            fill(d, it.x + Pad - it.leftpx + cx, ty, 1, fheight(), Ink);
        break;
    }
    case It_List: {
        fill(d, it.x, it.y, it.w, it.h, Paper);
        frame(d, it.x, it.y, it.w, it.h, focused ? Ink : Shadow, focused ? Ink : Light);
        // The 4 is two pixels of border above and below. A height of 100 with rows of 16 shows 6
        // rows, and a very low box still counts as one.
        int rows = std::max((it.h - 4) / row_h(), 1);
        if (it.sel >= 0 && it.sel < it.top)
            it.top = it.sel;
        if (it.sel >= it.top + rows)
            it.top = it.sel - rows + 1;
        for (int r = 0; r < rows && it.top + r < int(it.lines.size()); r++) {
            int k = it.top + r, y = it.y + 2 + r * row_h();
            if (k == it.sel)
                fill(d, it.x + 2, y, it.w - 4, row_h(), SelBack);
            text(d, f, it.x + Pad, y + 1, it.lines[size_t(k)], k == it.sel ? SelInk : Ink, it.x + 2, it.y + 2,
                 it.x + it.w - 2, it.y + it.h - 2);
        }
        break;
    }
    case It_Check: {
        // The square is no taller than the item or the font. The mark is inset by 3 on each side,
        // so a square of 6 pixels or less shows none.
        int s = std::min(it.h, fheight());
        fill(d, it.x, it.y, s, s, Paper);
        frame(d, it.x, it.y, s, s, Shadow, Light);
        if (it.on)
            fill(d, it.x + 3, it.y + 3, s - 6, s - 6, Ink);
        text(d, f, it.x + s + Pad, it.y, it.text, Ink, it.x, it.y, it.x + it.w, it.y + it.h);
        break;
    }
    case It_Swatch:
        fill(d, it.x, it.y, it.w, it.h, it.colour);
        frame(d, it.x, it.y, it.w, it.h, Dark, Dark);
        break;
    case It_Preview:
        fill(d, it.x, it.y, it.w, it.h, Paper);
        frame(d, it.x, it.y, it.w, it.h, Shadow, Light);
        if (it.face != nullptr) {
            // A face taller than the box starts 2 pixels down and loses its lower part to the
            // clip, rather than its top.
            int ty = it.y + std::max((it.h - wfont_height(it.face)) / 2, 2);
            text(d, it.face, it.x + Pad, ty, it.text, it.colour, it.x + 2, it.y + 2, it.x + it.w - 2,
                 it.y + it.h - 2);
        }
        break;
    default:
        break;
    }
}

// The right and bottom edges are outside the box, so items that touch never both match. The first
// match in adding order wins; -1 means no item.
int item_at(const dialog *d, int x, int y)
{
    for (size_t i = 0; i < d->items.size(); i++) {
        const ditem &it = d->items[i];
        if (x >= it.x && y >= it.y && x < it.x + it.w && y < it.y + it.h)
            return int(i);
    }
    return -1;
}

// Decides the first focus in dlg_add and the stops of Tab. key_input treats a focused item that is
// not a list as a field, so a new kind here needs its own branch there.
bool takes_keys(const ditem &it)
{
    return it.kind == It_Field || it.kind == It_List;
}

// The common end of Return, a released button and a pressed swatch. Identifier 2 cancels without
// asking the callback; for other identifiers the dialog stays open unless the callback returns
// true.
void press(dialog *d, int id)
{
    if (id == 2) {
        d->done = -1;
        return;
    }
    if (d->button && d->button(*d, id))
        d->done = 1;
}

void changed(dialog *d, int index)
{
    if (d->changed)
        d->changed(*d, index);
}

// Escape, Return and Tab are handled before the focus is looked at, so they work in a dialog that
// has no field or list.
void key_input(dialog *d, const plat_msg &m)
{
    if (m.kind == PM_Char && m.a == 27) {
        d->done = -1;
        return;
    }
    if (m.kind == PM_Char && m.a == '\r') {
        press(d, d->defaultid);
        return;
    }
    if (m.kind == PM_Char && m.a == '\t') {
        /* Tab goes round the fields and lists. */
        int n = int(d->items.size());
        for (int k = 1; k <= n; k++) {
            // Starts after the current item and tries that item last. With 4 items and focus 3 the
            // first try is (3 + 1 + 4) % 4 = 0, and a focus of -1 also starts at 0. With no items
            // the loop does not run, so n is never a zero divisor.
            int i = (d->focus + k + n) % n;
            if (takes_keys(d->items[size_t(i)])) {
                d->focus = i;
                break;
            }
        }
        return;
    }
    if (d->focus < 0)
        return;
    ditem &it = d->items[size_t(d->focus)];
    bool shift = (m.mods & PlatShift) != 0;
    if (it.kind == It_List) {
        if (m.kind == PM_Key && (m.a == 38 || m.a == 40) && !it.lines.empty()) {
            it.sel = std::clamp(it.sel + (m.a == 40 ? 1 : -1), 0, int(it.lines.size()) - 1);
            changed(d, d->focus);
        }
        return;
    }
    if (m.kind == PM_Char) {
        unsigned char c = static_cast<unsigned char>(m.a);
        // The control codes are tested before the printable range because 127 is above 32 and
        // would otherwise be inserted as text. Other codes below 32 return without reporting a
        // change.
        if (c == 8)
            eb_backspace(&it.field);
        else if (c == 127)
            eb_delete(&it.field);
        else if (c == 1)
            eb_select(&it.field, 0, it.field.text.size());
        else if (c >= 32) {
            char b = char(c);
            eb_replace(&it.field, &b, 1);
        } else
            return;
        changed(d, d->focus);
    } else if (m.kind == PM_Key) {
        switch (m.a) {
        case 37: eb_move_caret(&it.field, EB_Left, shift); break;
        case 39: eb_move_caret(&it.field, EB_Right, shift); break;
        case 36: eb_move_caret(&it.field, EB_Home, shift); break;
        case 35: eb_move_caret(&it.field, EB_End, shift); break;
        default: break;
        }
    }
}

// Fields, lists, check boxes and swatches act on the press, a button on the release.
void mouse_input(dialog *d, const plat_msg &m)
{
    int i = item_at(d, m.b, m.c);
    if (m.kind == PM_Button && m.a == 1) {
        if (i < 0)
            return;
        ditem &it = d->items[size_t(i)];
        switch (it.kind) {
        case It_Button:
            d->pressed = i;
            break;
        case It_Field:
            d->focus = i;
            eb_move_caret(&it.field, EB_End, false);
            break;
        case It_List: {
            d->focus = i;
            // The 2 is the list's top border. With top 4 and rows of 16, a press 35 pixels below
            // the list's edge gives 4 + 33 / 16 = 6. The range test below drops presses on the
            // blank space after the last line.
            int k = it.top + (m.c - it.y - 2) / row_h();
            if (k >= 0 && k < int(it.lines.size())) {
                it.sel = k;
                changed(d, i);
            }
            break;
        }
        case It_Check:
            it.on = !it.on;
            changed(d, i);
            break;
        case It_Swatch:
            // Identifier 0, the default of dlg_add, makes a swatch that shows a colour and ignores
            // presses.
            if (it.id != 0)
                press(d, it.id);
            break;
        default:
            break;
        }
    } else if (m.kind == PM_ButtonUp && m.a == 1 && d->pressed >= 0) {
        int held = d->pressed;
        // Cleared before press runs, so a callback that redraws shows the button raised. Letting
        // go over another item also releases it, without a press.
        d->pressed = -1;
        if (i == held)
            press(d, d->items[size_t(held)].id);
    }
}

// The callback given to modal_poll, with the dialog as ctx. A paint message has no work of its own
// and falls through to the redraw; kinds not listed return without one.
void deliver(void *ctx, const plat_msg &m)
{
    dialog *d = static_cast<dialog *>(ctx);
    switch (m.kind) {
    case PM_Paint:
        break;
    case PM_Close:
    case PM_Destroy:
        d->done = -1;
        return;
    case PM_Char:
    case PM_Key:
        key_input(d, m);
        break;
    case PM_Button:
    case PM_ButtonUp:
        mouse_input(d, m);
        break;
    default:
        return;
    }
    if (d->done == 0)
        dlg_redraw(d);
}

} // namespace

// A field's text goes into its edit buffer, other kinds keep it in text. A list starts with no
// lines, which the caller puts into the item. The first field or list added gets the focus.
int dlg_add(dialog *d, int kind, int x, int y, int w, int h, const std::string &text, int id)
{
    ditem it{};
    it.kind = kind;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.id = id;
    if (kind == It_Field)
        eb_set_text(&it.field, text.data(), text.size());
    else
        it.text = text;
    d->items.push_back(std::move(it));
    int index = int(d->items.size()) - 1;
    if (d->focus < 0 && takes_keys(d->items.back()))
        d->focus = index;
    return index;
}

std::string dlg_text(const dialog *d, int index)
{
    const ditem &it = d->items[size_t(index)];
    return it.kind == It_Field ? it.field.text : it.text;
}

// Neither redraws nor calls changed. For a field the caret goes to the end and the next painting
// scrolls to it. The index is not checked.
void dlg_set_text(dialog *d, int index, const std::string &s)
{
    ditem &it = d->items[size_t(index)];
    if (it.kind == It_Field) {
        eb_set_text(&it.field, s.data(), s.size());
        eb_move_caret(&it.field, EB_End, false);
        it.leftpx = 0;
    } else {
        it.text = s;
    }
}

void dlg_redraw(dialog *d)
{
    if (d->win == nullptr)
        return;
    fill(d, 0, 0, d->w, d->h, Face);
    for (size_t i = 0; i < d->items.size(); i++)
        draw_item(d, int(i));
    window_backend()->present(d->win, rs_rows(d->px.data(), d->w, d->h).data(), d->w, d->h, 0, 0, d->w, d->h);
}

bool dlg_run(struct wbinding *w, dialog *d, const char *title)
{
    const plat_backend *b = window_backend();
    // A dialog needs the key grab, so a backend without it is refused before anything is created.
    // The caller sees the same false as for a cancel.
    if (b == nullptr || std::strcmp(b->name, "null") == 0 || b->grab_keys == nullptr)
        return false;
    struct wstate *ws = w->state;
    /* Over the middle of the program's window. */
    int x = std::max(ws->posx + (ws->width - d->w) / 2, 0), y = std::max(ws->posy + (ws->height - d->h) / 2, 0);
    // The upper 32 bits of the cookie carry the number by which the messages are told apart; the
    // lower half, a window's serial in the other cookies, is 0.
    d->win = b->create(reinterpret_cast<void *>(intptr_t(DialogNumber) << 32), title, x, y, d->w, d->h);
    if (d->win == nullptr)
        return false;
    // Must come before the first dlg_redraw, which writes w times h pixels.
    d->px.assign(size_t(d->w) * size_t(d->h), Face);
    b->map(d->win);
    dlg_redraw(d);
    bool grabbed = false;
    // done is not reset here, so a dialog that is run a second time needs it set back to 0 first.
    while (d->done == 0) {
        modal_poll(DialogNumber, deliver, d);
        // The grab may fail at first, so it is tried again each round until it succeeds, and the
        // dialog is then painted once more.
        if (!grabbed && (grabbed = b->grab_keys(d->win)))
            dlg_redraw(d);
        if (d->done == 0)
            b->wait(20);
    }
    b->destroy(d->win);
    // Makes any later dlg_redraw do nothing. The items keep their values for the caller to read.
    d->win = nullptr;
    return d->done > 0;
}

// Spaces before a pattern are skipped, so "*.c; *.h" tests "*.c" and "*.h". Spaces after it count,
// and an empty pattern matches nothing.
bool dlg_pattern_match(const std::string &patterns, const std::string &name)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        while (!p.empty() && p.front() == ' ')
            p.erase(0, 1);
        // "*.*" has its own test because fnmatch would demand a dot and refuse a name like
        // "Makefile".
        if (p == "*.*" || p == "*" || (!p.empty() && fnmatch(p.c_str(), name.c_str(), 0) == 0))
            return true;
        // After the last pattern this is one past the size and ends the loop: "a;b" has starts 0,
        // 2 and then 4.
        start = end + 1;
    }
    return false;
}
