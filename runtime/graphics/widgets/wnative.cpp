/*
 * The controls' native windows (wnative.h): their drawing with the
 * rasteriser and their input.  The look is plain: a raised face for a
 * button (sunken while pressed), arrows, track and thumb for a scroll
 * bar, a white text area with a scroll bar on the right and at the
 * bottom for an edit region.
 */
#include <algorithm>
#include <cstring>

#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/raster/raster.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wnative.h"

namespace {

// Gives each child control a window and a canvas of its own, paints it by its kind and turns its
// messages into a ctl_action for the caller. ctl_realize must come first and then ctl_place, which
// sizes the canvas; until then ctl_input ignores messages. Buttons and scroll bars just report
// what was done, and a scroll bar's position is left for the caller to change. An edit region
// changes its own text, selection and scrolling and reports no action. The geometry helpers serve
// both painting and hit tests, so a change to one side must be made on the other.
constexpr uint32_t Face = 0xD8D8D8, Light = 0xFFFFFF, Shadow = 0x808080, Dark = 0x404040, Ink = 0x000000,
                   Track = 0xEEEEEE, Paper = 0xFFFFFF, SelBack = 0x3060C0, SelInk = 0xFFFFFF;
/* The scroll bar's parts, as a press finds them. */
enum { Part_None, Part_Up, Part_Down, Part_PageUp, Part_PageDown, Part_Thumb };
/* The line numbers of the edit region's keys (the key numbers). */
constexpr int K_PgUp = 33, K_PgDn = 34, K_End = 35, K_Home = 36, K_Left = 37, K_Up = 38, K_Right = 39,
              K_Down = 40;

// May still be null when neither font is there, so callers test the result before measuring or
// drawing.
const wface *face_of(const childcontrol *c)
{
    return c->font != nullptr ? c->font : wfont_face("mono");
}

rs_canvas canvas_of(childcontrol *c)
{
    if (c->rows.size() != size_t(c->ch) || (c->ch > 0 && c->rows[0] != c->canvas.data()))
        c->rows = rs_rows(c->canvas.data(), c->cw, c->ch).rows;
    return rs_canvas{c->rows.data(), c->cw, c->ch};
}

void fill(childcontrol *c, int x, int y, int w, int h, uint32_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    rs_canvas cv = canvas_of(c);
    rs_gc gc;
    rs_gc_init(&gc, colour, colour);
    rs_rect r{x, y, w, h};
    rs_box b{0, 0, 0, 0};
    rs_fillrects(&cv, &gc, &r, 1, &b);
}

void line(childcontrol *c, int x1, int y1, int x2, int y2, uint32_t colour)
{
    rs_canvas cv = canvas_of(c);
    rs_gc gc;
    rs_gc_init(&gc, colour, colour);
    rs_segment s{x1, y1, x2, y2};
    rs_box b{0, 0, 0, 0};
    rs_segments(&cv, &gc, &s, 1, &b);
}

/* A raised (or, pressed, sunken) box. */
void bevel(childcontrol *c, int x, int y, int w, int h, bool sunken, uint32_t face)
{
    fill(c, x, y, w, h, face);
    // Below two pixels the opposite edges would fall on each other, so just the face is filled.
    if (w < 2 || h < 2)
        return;
    uint32_t tl = sunken ? Shadow : Light, br = sunken ? Light : Dark;
    line(c, x, y, x + w - 1, y, tl);
    line(c, x, y, x, y + h - 1, tl);
    // The dark or light lower edges are drawn last and so own the corners they share with the
    // upper ones.
    line(c, x, y + h - 1, x + w - 1, y + h - 1, br);
    line(c, x + w - 1, y, x + w - 1, y + h - 1, br);
}

void text(childcontrol *c, int x, int baseline, const char *s, size_t n, uint32_t colour, int x0, int y0, int x1,
          int y1)
{
    const wface *f = face_of(c);
    // The caller's clip box is cut down to the canvas here, so callers may pass limits that reach
    // outside it.
    if (f != nullptr)
        wfont_draw(f, c->canvas.data(), c->cw, c->ch, x, baseline, s, n, colour, std::max(x0, 0),
                   std::max(y0, 0), std::min(x1, c->cw), std::min(y1, c->ch));
}

/* A solid triangle pointing up, down, left or right in the box. */
void arrow(childcontrol *c, int x, int y, int w, int h, char dir, bool sunken)
{
    bevel(c, x, y, w, h, sunken, Face);
    // r is a quarter of the shorter side, at least 2. In a box of 16 by 16 the centre is (8, 8)
    // and r is 4, so the upward triangle has its base from (4, 10) to (12, 10) and its tip at (8,
    // 5).
    int cx = x + w / 2, cy = y + h / 2, r = std::max(std::min(w, h) / 4, 2);
    rs_point p[3];
    switch (dir) {
    case 'u': p[0] = {cx - r, cy + r / 2}; p[1] = {cx + r, cy + r / 2}; p[2] = {cx, cy - r / 2 - 1}; break;
    case 'd': p[0] = {cx - r, cy - r / 2}; p[1] = {cx + r, cy - r / 2}; p[2] = {cx, cy + r / 2 + 1}; break;
    case 'l': p[0] = {cx + r / 2, cy - r}; p[1] = {cx + r / 2, cy + r}; p[2] = {cx - r / 2 - 1, cy}; break;
    default: p[0] = {cx - r / 2, cy - r}; p[1] = {cx - r / 2, cy + r}; p[2] = {cx + r / 2 + 1, cy}; break;
    }
    rs_canvas cv = canvas_of(c);
    rs_gc gc;
    rs_gc_init(&gc, Ink, Ink);
    rs_box b{0, 0, 0, 0};
    rs_polygon(&cv, &gc, p, 3, &b);
}

/*
 * The geometry of a scroll bar along its length len and across it thick:
 * the arrows at both ends, the track between, the thumb in it at the
 * position's share of the range.
 */
struct bar_geom {
    // All are pixels along the bar: arrow is the length of each arrow box, a and b the start and
    // end of the track, thumb the thumb's length and top its start, counted from the bar's start.
    int arrow, a, b, thumb, top;
};

// With len 100, thick 16, a range of 0 to 50 and position 25, the arrows take 16 each, the track
// runs from 16 to 84, the thumb is 16 long and room is 52, so top is 16 + 25 * 52 / 50 = 42.
bar_geom bar_geometry(int len, int thick, int minimum, int maximum, int position)
{
    bar_geom g;
    // The limit of a third keeps a short bar usable: length 30 and thickness 16 give arrows of 10
    // and a track of 10, which the thumb then fills.
    g.arrow = std::min(thick, len / 3);
    g.a = g.arrow;
    g.b = len - g.arrow;
    g.thumb = std::max(std::min(thick, g.b - g.a), 0);
    int room = g.b - g.a - g.thumb, range = maximum - minimum;
    // A maximum below the minimum is allowed. For 10 down to 0 at position 4, at is -6 and range
    // is -10, so the share is still 6 tenths.
    int at = std::clamp(position, std::min(minimum, maximum), std::max(minimum, maximum)) - minimum;
    // The product is formed in 64 bits because a large range times the room can overflow an int.
    // An empty range or a track without room puts the thumb at the start.
    g.top = g.a + (range != 0 && room > 0 ? int(int64_t(at) * room / range) : 0);
    return g;
}

/* The position for a thumb whose top is at t. */
int bar_position(const bar_geom &g, int t, int minimum, int maximum)
{
    // The reverse of bar_geometry, with room / 2 added to round to the nearest position. In the
    // example there, t 42 gives (26 * 50 + 26) / 52 = 25 again. Without room for the thumb to move
    // the answer is the minimum.
    int room = g.b - g.a - g.thumb;
    if (room <= 0)
        return minimum;
    t = std::clamp(t, g.a, g.a + room);
    return minimum + int((int64_t(t - g.a) * (maximum - minimum) + room / 2) / room);
}

/* A scroll bar in the box (x, y, w, h) of the canvas, along y when
   vertical; pressed is the part held down. */
void draw_bar(childcontrol *c, int x, int y, int w, int h, bool vertical, int minimum, int maximum, int position,
              int pressed)
{
    // From here on len and thick follow the bar's direction, so one geometry serves both kinds.
    int len = vertical ? h : w, thick = vertical ? w : h;
    bar_geom g = bar_geometry(len, thick, minimum, maximum, position);
    fill(c, x, y, w, h, Track);
    if (vertical) {
        arrow(c, x, y, w, g.arrow, 'u', pressed == Part_Up);
        arrow(c, x, y + g.b, w, g.arrow, 'd', pressed == Part_Down);
        // In a very short bar the thumb has no length and is left out.
        if (g.thumb > 0)
            bevel(c, x, y + g.top, w, g.thumb, false, Face);
    } else {
        arrow(c, x, y, g.arrow, h, 'l', pressed == Part_Up);
        arrow(c, x + g.b, y, g.arrow, h, 'r', pressed == Part_Down);
        if (g.thumb > 0)
            bevel(c, x + g.top, y, g.thumb, h, false, Face);
    }
}

// Taken from the shape alone; a square bar counts as vertical. scroll_input asks the same
// question, so the pointer is read along the axis that was drawn.
bool is_vertical(const childcontrol *c)
{
    return c->height >= c->width;
}

void draw_button(childcontrol *c)
{
    // The button springs up while the pointer is dragged off it and sinks again on return, as
    // button_input keeps inside up to date.
    bool down = c->pressed && c->inside;
    bevel(c, 0, 0, c->cw, c->ch, down, Face);
    const wface *f = face_of(c);
    if (f == nullptr)
        return;
    int tw = wfont_textwidth(f, c->name.data(), c->name.size());
    int x = (c->cw - tw) / 2 + (down ? 1 : 0);
    // wfont_draw wants a baseline, so the ascent is added to the centred top. The last term shifts
    // the text along with the sunken face.
    int y = (c->ch - wfont_height(f)) / 2 + wfont_ascent(f) + (down ? 1 : 0);
    text(c, x, y, c->name.data(), c->name.size(), Ink, 2, 2, c->cw - 2, c->ch - 2);
}

/* The edit region's text area and its scroll bars. */
constexpr int Inset = 3;

// Both bars appear together or not at all. With a scroll width of 16 the region must be at least
// 48 by 48; otherwise the result is 0 and the text gets the space.
int bar_size(const childcontrol *c)
{
    int s = sysScrollWidth();
    return c->cw >= 3 * s && c->ch >= 3 * s ? s : 0;
}

// The first column past the text, used as an exclusive clip limit; text_bottom is the same for
// rows.
int text_right(const childcontrol *c)
{
    return c->cw - bar_size(c) - Inset;
}

int text_bottom(const childcontrol *c)
{
    return c->ch - bar_size(c) - Inset;
}

// Counts whole lines, and at least one. A height of 120 with a 16 pixel bar puts the bottom at
// 101, so lines of 14 give 98 / 14 = 7.
int visible_lines(const childcontrol *c)
{
    const wface *f = face_of(c);
    int lh = f != nullptr ? std::max(wfont_height(f), 1) : 14;
    return std::max((text_bottom(c) - Inset) / lh, 1);
}

/* The pixel width of the longest line, the horizontal bar's range. */
int widest_line(const childcontrol *c)
{
    // Measures the whole text on every call, and draw_edit calls it at each painting with bars, so
    // its cost grows with the text.
    const wface *f = face_of(c);
    if (f == nullptr)
        return 0;
    int best = 0;
    const std::string &t = c->edit.text;
    size_t start = 0;
    // The test includes t.size() because a text ending in a newline has one more, empty line
    // there.
    while (start <= t.size()) {
        size_t nl = t.find('\n', start);
        size_t end = nl == std::string::npos ? t.size() : nl;
        best = std::max(best, wfont_textwidth(f, t.data() + start, end - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return best;
}

/* Scroll so that the caret is in view. */
void caret_in_view(childcontrol *c)
{
    const wface *f = face_of(c);
    if (f == nullptr)
        return;
    size_t ln, col;
    eb_line_col(&c->edit, c->edit.caret, &ln, &col);
    int rows = visible_lines(c);
    if (int(ln) < c->topline)
        c->topline = int(ln);
    else if (int(ln) >= c->topline + rows)
        c->topline = int(ln) - rows + 1;
    size_t ls = eb_pos(&c->edit, ln, 0);
    int px = wfont_textwidth(f, c->edit.text.data() + ls, col);
    // The 2 keeps the one pixel caret clear of the right limit when it stands at the end of the
    // visible text.
    int width = text_right(c) - Inset - 2;
    if (px < c->leftpx)
        c->leftpx = px;
    else if (width > 0 && px > c->leftpx + width)
        c->leftpx = px - width;
}

void draw_edit(childcontrol *c)
{
    fill(c, 0, 0, c->cw, c->ch, Paper);
    line(c, 0, 0, c->cw - 1, 0, Shadow);
    line(c, 0, 0, 0, c->ch - 1, Shadow);
    line(c, 0, c->ch - 1, c->cw - 1, c->ch - 1, Light);
    line(c, c->cw - 1, 0, c->cw - 1, c->ch - 1, Light);
    const wface *f = face_of(c);
    int sb = bar_size(c);
    // The bars are drawn before the font is tested, so a region without a font still shows its
    // frame and bars.
    if (sb > 0) {
        int lines = int(eb_line_count(&c->edit));
        // The range ends at the last line's number, so the text can scroll until its last line is
        // at the top. edit_bar_press and the wheel use the same limit.
        draw_bar(c, c->cw - sb - 1, 1, sb, c->ch - sb - 2, true, 0, std::max(lines - 1, 0), c->topline, 0);
        draw_bar(c, 1, c->ch - sb - 1, c->cw - sb - 2, sb, false, 0, std::max(widest_line(c), 0), c->leftpx, 0);
        // Covers the square where the two bars meet, which belongs to neither.
        fill(c, c->cw - sb - 1, c->ch - sb - 1, sb, sb, Face);
    }
    if (f == nullptr)
        return;
    int lh = std::max(wfont_height(f), 1), asc = wfont_ascent(f);
    int x1 = text_right(c), y1 = text_bottom(c);
    size_t s0 = eb_sel_start(&c->edit), s1 = eb_sel_end(&c->edit);
    const std::string &t = c->edit.text;
    size_t nlines = eb_line_count(&c->edit);
    for (int row = 0; c->topline + row < int(nlines); row++) {
        int top = Inset + row * lh;
        // Stops at the first line that starts below the area; a line that is partly visible is
        // still drawn and clipped.
        if (top >= y1)
            break;
        size_t ls = eb_pos(&c->edit, size_t(c->topline + row), 0);
        size_t nl = t.find('\n', ls);
        size_t le = nl == std::string::npos ? t.size() : nl;
        int x = Inset - c->leftpx;
        /* The line in up to three parts: before, in and after the
           selection; a selected line end shows as a space's width. */
        size_t a = std::clamp(s0, ls, le), b = std::clamp(s1, ls, le);
        // xa and xb are where the selected part starts and ends on screen. Each part is measured
        // from the one before, so the three pieces join up.
        int xa = x + wfont_textwidth(f, t.data() + ls, a - ls);
        int xb = xa + wfont_textwidth(f, t.data() + a, b - a);
        if (s0 != s1) {
            // Marks a selected newline. In "ab\ncd" with 1 to 4 selected, the first line ends at 2
            // and 4 lies beyond it, so it gets the extra width; the second ends at 5 and does not.
            int extra = s0 <= le && s1 > le ? wfont_textwidth(f, " ", 1) : 0;
            // fill has no clip box of its own, so the band is cut to the text area here; otherwise
            // it would run over the margin and the scroll bar.
            int l = std::max(xa, Inset), r = std::min(xb + extra, x1);
            if (r > l)
                fill(c, l, top, r - l, std::min(lh, y1 - top), SelBack);
        }
        text(c, x, top + asc, t.data() + ls, a - ls, Ink, Inset, Inset, x1, y1);
        text(c, xa, top + asc, t.data() + a, b - a, SelInk, Inset, Inset, x1, y1);
        text(c, xb, top + asc, t.data() + b, le - b, Ink, Inset, Inset, x1, y1);
        // The end is included so that a caret after the last character shows on this line. The
        // next line starts one past the newline, so no caret position matches two lines.
        if (c->edit.caret >= ls && c->edit.caret <= le) {
            int cx = x + wfont_textwidth(f, t.data() + ls, c->edit.caret - ls);
            if (cx >= Inset - 1 && cx < x1)
                fill(c, cx, top, 1, std::min(lh, y1 - top), Ink);
        }
    }
}

// Any kind other than a button or scroll bar is painted as an edit region, and ctl_input makes the
// same choice.
void draw(childcontrol *c)
{
    if (c->canvas.empty())
        return;
    switch (c->kind) {
    case Ctl_Button:
        draw_button(c);
        break;
    case Ctl_ScrollBar:
        draw_bar(c, 0, 0, c->cw, c->ch, is_vertical(c), c->minimum, c->maximum, c->position, c->part);
        break;
    default:
        draw_edit(c);
        break;
    }
}

/* The part of a scroll bar under the pointer at p along its length. */
int bar_part(const bar_geom &g, int p, int len)
{
    // The arrows are tested first, then the track on each side of the thumb. With the example of
    // bar_geometry, 10 is the first arrow, 30 a page back, 42 to 57 the thumb, 58 to 83 a page on
    // and 84 the last arrow.
    if (p < g.arrow)
        return Part_Up;
    if (p >= len - g.arrow)
        return Part_Down;
    if (p < g.top)
        return Part_PageUp;
    if (p >= g.top + g.thumb)
        return Part_PageDown;
    return Part_Thumb;
}

// The second number of an Act_Scroll is 0 or 1 for the arrows, 2 or 3 for the track, 5 while the
// thumb is dragged, 4 when it is let go, and 6 or 7 for Home and End. The third is a position for
// 4 and 5 and otherwise 0.
ctl_action scroll_input(childcontrol *c, const plat_msg &m)
{
    bool vert = is_vertical(c);
    int len = vert ? c->ch : c->cw, thick = vert ? c->cw : c->ch, p = vert ? m.c : m.b;
    bar_geom g = bar_geometry(len, thick, c->minimum, c->maximum, c->position);
    ctl_action act{Act_None, 0, 0};
    switch (m.kind) {
    case PM_Button:
        if (m.a != 1)
            break;
        c->part = bar_part(g, p, len);
        switch (c->part) {
        case Part_Up: act = {Act_Scroll, 0, 0}; break;
        case Part_Down: act = {Act_Scroll, 1, 0}; break;
        case Part_PageUp: act = {Act_Scroll, 2, 0}; break;
        case Part_PageDown: act = {Act_Scroll, 3, 0}; break;
        // Remembers where in the thumb the press fell, so that it does not jump to the pointer.
        // Pressed at 47 with top 42 the offset is 5; dragged to 60, the thumb's top is taken as
        // 55, which for 0 to 50 is position 38.
        default: c->dragoff = p - g.top; break;
        }
        ctl_redraw(c);
        break;
    case PM_Motion:
        // In a motion message m.a is tested as a mask of held buttons, while in a press or release
        // it is the button's number.
        if ((m.a & 1) && c->part == Part_Thumb)
            act = {Act_Scroll, 5, bar_position(g, p - c->dragoff, c->minimum, c->maximum)};
        break;
    case PM_ButtonUp:
        if (m.a != 1)
            break;
        // The last position is worked out while part still names the thumb; clearing part first
        // would lose the final report.
        if (c->part == Part_Thumb)
            act = {Act_Scroll, 4, bar_position(g, p - c->dragoff, c->minimum, c->maximum)};
        c->part = Part_None;
        ctl_redraw(c);
        break;
    case PM_Key:
        if (m.a == K_Home)
            act = {Act_Scroll, 6, 0};
        else if (m.a == K_End)
            act = {Act_Scroll, 7, 0};
        else
            act = {Act_Forward, 0, 0};
        break;
    case PM_KeyCode:
    case PM_KeyUp:
    case PM_Char:
        act = {Act_Forward, 0, 0};
        break;
    default:
        break;
    }
    return act;
}

// A click counts when the left button is both pressed and released on the control. Keys are not
// used here and are forwarded.
ctl_action button_input(childcontrol *c, const plat_msg &m)
{
    ctl_action act{Act_None, 0, 0};
    bool in = m.b >= 0 && m.c >= 0 && m.b < c->cw && m.c < c->ch;
    switch (m.kind) {
    case PM_Button:
        if (m.a == 1) {
            c->pressed = c->inside = true;
            ctl_redraw(c);
        }
        break;
    case PM_Motion:
        // Repaints just when the pointer crosses the edge, not on every motion.
        if (c->pressed && in != c->inside) {
            c->inside = in;
            ctl_redraw(c);
        }
        break;
    case PM_ButtonUp:
        if (m.a == 1 && c->pressed) {
            // The button is shown raised before the command is returned, so it does not stay
            // sunken while the caller acts on it.
            c->pressed = false;
            ctl_redraw(c);
            if (in)
                act = {Act_Command, 0, 0};
        }
        break;
    case PM_Key:
    case PM_KeyCode:
    case PM_KeyUp:
    case PM_Char:
        act = {Act_Forward, 0, 0};
        break;
    default:
        break;
    }
    return act;
}

/* The text position nearest the point (x, y) of the canvas. */
size_t edit_hit(childcontrol *c, int x, int y)
{
    const wface *f = face_of(c);
    if (f == nullptr)
        return c->edit.caret;
    int lh = std::max(wfont_height(f), 1);
    // Above the text area this is -1, the line before the first visible one, so dragging out at
    // the top selects upwards and caret_in_view scrolls along. Dragging below the area works the
    // same way downwards.
    int row = y < Inset ? -1 : (y - Inset) / lh;
    // Keeps a point above the first or below the last line on an existing line.
    int ln = std::clamp(c->topline + row, 0, int(eb_line_count(&c->edit)) - 1);
    size_t ls = eb_pos(&c->edit, size_t(ln), 0);
    const std::string &t = c->edit.text;
    size_t nl = t.find('\n', ls);
    size_t le = nl == std::string::npos ? t.size() : nl;
    int want = x - Inset + c->leftpx, px = 0;
    size_t p = ls;
    while (p < le) {
        int adv = wfont_textwidth(f, t.data() + p, 1);
        // Stops at the boundary nearest the point: with characters 8 wide and want 11, the first
        // fails at 4, the second stops at 8 + 4 = 12, and the result is one character in. Past the
        // line's end the result is the line's end.
        if (px + adv / 2 >= want)
            break;
        px += adv;
        p++;
    }
    return p;
}

// With extend the anchor stays, so the selection runs from it to the new caret; otherwise both
// meet and nothing is selected.
void select_to(childcontrol *c, size_t pos, bool extend)
{
    c->edit.caret = std::min(pos, c->edit.text.size());
    if (!extend)
        c->edit.anchor = c->edit.caret;
}

/* A press on one of the edit region's own scroll bars scrolls it by a
   line (or a character's width) per arrow, a page per track click. */
bool edit_bar_press(childcontrol *c, int x, int y)
{
    int sb = bar_size(c);
    if (sb == 0)
        return false;
    const wface *f = face_of(c);
    int step = f != nullptr ? std::max(wfont_maxwidth(f), 1) : 8;
    int lines = int(eb_line_count(&c->edit));
    // The bar's place and length repeat those given to draw_bar in draw_edit. It starts one pixel
    // in, hence the y - 1 below.
    if (x >= c->cw - sb - 1 && y < c->ch - sb - 1) {
        int len = c->ch - sb - 2;
        bar_geom g = bar_geometry(len, sb, 0, std::max(lines - 1, 0), c->topline);
        int part = bar_part(g, y - 1, len), rows = visible_lines(c);
        // A press on the thumb moves nothing, but the function still returns true, so the press is
        // not taken for one in the text.
        int d = part == Part_Up ? -1 : part == Part_Down ? 1 : part == Part_PageUp ? -rows
                : part == Part_PageDown ? rows : 0;
        c->topline = std::clamp(c->topline + d, 0, std::max(lines - 1, 0));
        return true;
    }
    if (y >= c->ch - sb - 1) {
        int len = c->cw - sb - 2, widest = widest_line(c);
        bar_geom g = bar_geometry(len, sb, 0, widest, c->leftpx);
        // A page is the width of the text area, but never less than one arrow step.
        int part = bar_part(g, x - 1, len), page = std::max(text_right(c) - Inset, step);
        int d = part == Part_Up ? -step : part == Part_Down ? step : part == Part_PageUp ? -page
                : part == Part_PageDown ? page : 0;
        c->leftpx = std::clamp(c->leftpx + d, 0, std::max(widest, 0));
        return true;
    }
    return false;
}

// Every path returns Act_None: the edit region deals with its messages itself.
ctl_action edit_input(struct wstate *ws, childcontrol *c, const plat_msg &m)
{
    ctl_action none{Act_None, 0, 0};
    bool shift = (m.mods & PlatShift) != 0, ctrl = (m.mods & PlatControl) != 0;
    // Cleared by the bar press and the wheel, which move the view and not the caret; caret_in_view
    // would at once undo their scrolling.
    bool follow = true;
    switch (m.kind) {
    case PM_Button:
        if (m.a != 1)
            return none;
        if (ws->controls != nullptr)
            ws->controls->focuschild = c->id;
        // Tested before pressed is set, so a drag that begins on a bar does not select text.
        if (edit_bar_press(c, m.b, m.c)) {
            follow = false;
            break;
        }
        c->pressed = true;
        select_to(c, edit_hit(c, m.b, m.c), shift);
        break;
    case PM_Motion:
        // Needs the button held and a press that began in the text.
        if (!(m.a & 1) || !c->pressed)
            return none;
        select_to(c, edit_hit(c, m.b, m.c), true);
        break;
    case PM_ButtonUp:
        if (m.a == 1)
            c->pressed = false;
        return none;
    case PM_Wheel:
        // Three lines a notch, towards the start for a positive m.a, and held within the text.
        c->topline = std::clamp(c->topline + (m.a > 0 ? -3 : 3), 0,
                                std::max(int(eb_line_count(&c->edit)) - 1, 0));
        follow = false;
        break;
    case PM_Key: {
        eb_move how;
        switch (m.a) {
        case K_Left: how = EB_Left; break;
        case K_Right: how = EB_Right; break;
        case K_Up: how = EB_Up; break;
        case K_Down: how = EB_Down; break;
        case K_Home: how = ctrl ? EB_DocHome : EB_Home; break;
        case K_End: how = ctrl ? EB_DocEnd : EB_End; break;
        case K_PgUp:
        case K_PgDn:
            for (int k = visible_lines(c); k > 0; k--)
                eb_move_caret(&c->edit, m.a == K_PgUp ? EB_Up : EB_Down, shift);
            ctl_redraw(c);
            return none;
        default: return none;
        }
        eb_move_caret(&c->edit, how, shift);
        break;
    }
    case PM_Char: {
        unsigned char ch = static_cast<unsigned char>(m.a);
        // The control codes come first and printable bytes fall to the default. Return and line
        // feed are both stored as a newline, the one line separator that the drawing and hit tests
        // look for.
        switch (ch) {
        case 8: eb_backspace(&c->edit); break;
        case 127: eb_delete(&c->edit); break;
        case '\r':
        case '\n': eb_replace(&c->edit, "\n", 1); break;
        case '\t': eb_replace(&c->edit, "\t", 1); break;
        case 1: eb_select(&c->edit, 0, c->edit.text.size()); break;        /* Control-A */
        // Copying leaves text and caret as they are, so it returns without scrolling or painting.
        case 3: copyeditregion(ws, c); return none;                        /* Control-C */
        case 0x18: cuteditregion(ws, c); break;                            /* Control-X */
        case 0x16: pasteeditregion(ws, c); break;                          /* Control-V */
        case 0x1A: eb_undo(&c->edit); break;                               /* Control-Z */
        default:
            if (ch < 32)
                return none;
            {
                char b = char(ch);
                eb_replace(&c->edit, &b, 1);
            }
            break;
        }
        break;
    }
    default:
        return none;
    }
    if (follow)
        caret_in_view(c);
    ctl_redraw(c);
    return none;
}

} // namespace

// The control's number goes above the window's serial, so control 3 of window 7 has the cookie
// 0x0000000300000007. This needs pointers of 64 bits. cookie_serial and cookie_control take it
// apart again.
void *control_cookie(const struct wstate *ws, const struct childcontrol *c)
{
    return reinterpret_cast<void *>((intptr_t(c->id) << 32) | intptr_t(uint32_t(ws->serial)));
}

int cookie_serial(void *cookie)
{
    return int(uint32_t(reinterpret_cast<intptr_t>(cookie) & 0xFFFFFFFF));
}

int cookie_control(void *cookie)
{
    return int(reinterpret_cast<intptr_t>(cookie) >> 32);
}

// Numbers start at 1, so 3 is controls[2]. Numbers out of range give null, and the slot itself may
// hold none, so callers must test the result.
struct childcontrol *control_by_number(struct wstate *ws, int id)
{
    if (ws->controls == nullptr || id < 1 || size_t(id) > ws->controls->controls.size())
        return nullptr;
    return ws->controls->controls[size_t(id - 1)].get();
}

// Does nothing when the window already exists or the backend has no child windows. The new window
// is 1 by 1 and gets its place and canvas from ctl_place.
void ctl_realize(struct wstate *ws, struct childcontrol *c)
{
    const plat_backend *b = window_backend();
    if (c->native != nullptr || b == nullptr || b->create_child == nullptr || ws->nativewindow == nullptr ||
        std::strcmp(b->name, "null") == 0)
        return;
    c->native = b->create_child(ws->nativewindow, control_cookie(ws, c), 0, 0, 1, 1);
}

void ctl_place(struct childcontrol *c)
{
    if (c->native == nullptr)
        return;
    // At least one pixel each way, so the canvas is never empty once placed; an empty one means
    // not yet placed to draw and ctl_input.
    int w = std::max(c->width, 1), h = std::max(c->height, 1);
    // A mere move keeps the canvas. cw and ch must change together with it, since the drawing code
    // takes them as its dimensions.
    if (w != c->cw || h != c->ch) {
        c->canvas.assign(size_t(w) * size_t(h), Face);
        c->cw = w;
        c->ch = h;
    }
    const plat_backend *b = window_backend();
    b->move_resize(c->native, c->x, c->y, w, h);
    b->map(c->native);
    // A new size changes how many lines fit, so the caret may have dropped out of view.
    if (c->kind == Ctl_EditRegion)
        caret_in_view(c);
    ctl_redraw(c);
}

// Sends the canvas as last painted, without painting again; ctl_redraw is the call to use after a
// change of state.
void ctl_show(struct childcontrol *c)
{
    if (c->native != nullptr && !c->canvas.empty())
        window_backend()->present(c->native, canvas_of(c).rows, c->cw, c->ch, 0, 0, c->cw, c->ch);
}

void ctl_redraw(struct childcontrol *c)
{
    if (c->native == nullptr)
        return;
    draw(c);
    ctl_show(c);
}

// Drops the window without a call to the backend, where ctl_destroy would destroy it. The canvas
// and the control's state stay.
void ctl_forget(struct childcontrol *c)
{
    c->native = nullptr;
}

void ctl_destroy(struct childcontrol *c)
{
    if (c->native != nullptr)
        window_backend()->destroy(c->native);
    // Cleared so that a second call does nothing and ctl_realize can make a new window.
    c->native = nullptr;
}

ctl_action ctl_input(struct wstate *ws, struct childcontrol *c, const plat_msg &m)
{
    if (c->canvas.empty())
        return ctl_action{Act_None, 0, 0};
    switch (c->kind) {
    case Ctl_Button:
        return button_input(c, m);
    case Ctl_ScrollBar:
        return scroll_input(c, m);
    default:
        return edit_input(ws, c, m);
    }
}
