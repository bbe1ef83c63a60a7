/*
 * The menu bar's strip and pop-up (wmenu.h), drawn by the rasteriser in
 * the system fixed font.  A press on a title opens its menu (or closes it
 * when open); moving over the other titles meanwhile opens theirs.  In
 * the pop-up the pointer or the arrow keys pick an entry, a release on it
 * or Return chooses it, Escape or a press outside closes the menu.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/raster/raster.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wmenu.h"
#include "runtime/graphics/widgets/wnative.h"

// Shows a window's menus as a strip of titles and a pop-up of entries, each painted into its own
// canvas and presented whole. menu_realize makes the strip; menu_input sends each message by its
// cookie number to strip_input, which opens and closes menus, or to popup_input, which picks an
// entry. All menus share one flat list, menustrings, with menustarts giving the index of each
// title, and a choice is returned as an index into that list. open and hot hold the state, and the
// windows are repainted after they change. The boxes and rows are computed by the same formulas
// for painting and for hit tests, so these must change together.
struct wmenubar {
    plat_window *strip = nullptr, *popup = nullptr;
    // These hold sw * sh and pw * ph pixels. fill and text do not check that, so a new size needs
    // a new assign before the next painting.
    std::vector<uint32_t> scanvas, pcanvas;
    int sw = 0, sh = 0, pw = 0, ph = 0;
    int open = -1;      /* the open menu's number, -1 none */
    int hot = -1;       /* its picked entry (0 the first after the title), -1 none */
    // Needed to place the pop-up, and learned from the pointer by find_origin just before a menu
    // opens.
    int originx = 0, originy = 0;   /* the strip's screen position */
    int serial = 0;     /* the window's, for the cookies */
};

namespace {

constexpr uint32_t Face = 0xD8D8D8, Ink = 0x000000, Light = 0xFFFFFF, Shadow = 0x808080, Paper = 0xF4F4F4,
                   SelBack = 0x3060C0, SelInk = 0xFFFFFF;
constexpr int TitlePad = 8, Margin = 4;

const wface *menu_face()
{
    return wfont_face("mono");
}

// Never below 1, which keeps row_height at 5 or more, a valid divisor in popup_input.
int font_height()
{
    const wface *f = menu_face();
    return f != nullptr ? std::max(wfont_height(f), 1) : 14;
}

// The 4 leaves two pixels above and below the text; draw_popup starts the text at top + 2 to
// match.
int row_height()
{
    return font_height() + 4;
}

int text_width(const std::string &s)
{
    const wface *f = menu_face();
    return f != nullptr ? wfont_textwidth(f, s.data(), s.size()) : int(s.size()) * 8;
}

void fill(std::vector<uint32_t> &px, int cw, int ch, int x, int y, int w, int h, uint32_t colour)
{
    rs_rows rr(px.data(), cw, ch);
    rs_canvas cv{rr.data(), cw, ch};
    rs_gc gc;
    rs_gc_init(&gc, colour, colour);
    rs_rect r{x, y, w, h};
    rs_box b{0, 0, 0, 0};
    rs_fillrects(&cv, &gc, &r, 1, &b);
}

void frame(std::vector<uint32_t> &px, int cw, int ch, int x, int y, int w, int h, uint32_t tl, uint32_t br)
{
    fill(px, cw, ch, x, y, w, 1, tl);
    fill(px, cw, ch, x, y, 1, h, tl);
    fill(px, cw, ch, x, y + h - 1, w, 1, br);
    fill(px, cw, ch, x + w - 1, y, 1, h, br);
}

// Draws nothing without a font, while text_width still gives 8 pixels per byte, so boxes keep
// their sizes.
void text(std::vector<uint32_t> &px, int cw, int ch, int x, int top, const std::string &s, uint32_t colour)
{
    const wface *f = menu_face();
    if (f != nullptr)
        wfont_draw(f, px.data(), cw, ch, x, top + wfont_ascent(f), s.data(), s.size(), colour, 0, 0, cw, ch);
}

/* The menus' count, a menu's title and its entries' identifiers. */
int menu_count(const wcontrols *cs)
{
    return int(cs->menustarts.size());
}

// One past the menu's last string: the next title's index, or the end of the list for the last
// menu. With starts 0 and 3 and 5 strings, menu 0 ends at 3 and menu 1 at 5.
int menu_end(const wcontrols *cs, int k)
{
    return k + 1 < menu_count(cs) ? cs->menustarts[size_t(k + 1)] : int(cs->menustrings.size());
}

// The 1 is the title itself. In that example menu 0 has 3 - 0 - 1 = 2 entries and menu 1 has 5 - 3
// - 1 = 1.
int entry_count(const wcontrols *cs, int k)
{
    return menu_end(cs, k) - cs->menustarts[size_t(k)] - 1;
}

// A reference into menustrings, good until that list is changed.
const std::string &title(const wcontrols *cs, int k)
{
    return cs->menustrings[size_t(cs->menustarts[size_t(k)])];
}

/* The title's left edge and width on the strip. */
void title_box(const wcontrols *cs, int k, int *x, int *w)
{
    // Positions are summed afresh from the titles before k. With two titles 32 pixels wide the
    // first box starts at 4 and is 48 wide, so the second starts at 52.
    int at = Margin;
    for (int i = 0; i < k; i++)
        at += text_width(title(cs, i)) + 2 * TitlePad;
    *x = at;
    *w = text_width(title(cs, k)) + 2 * TitlePad;
}

// The boxes adjoin without gaps, so -1 means the left margin or the space after the last title.
int title_at(const wcontrols *cs, int x)
{
    for (int k = 0; k < menu_count(cs); k++) {
        int tx, tw;
        title_box(cs, k, &tx, &tw);
        if (x >= tx && x < tx + tw)
            return k;
    }
    return -1;
}

void draw_strip(wcontrols *cs)
{
    wmenubar *mb = cs->menubar;
    if (mb->strip == nullptr || mb->scanvas.empty())
        return;
    fill(mb->scanvas, mb->sw, mb->sh, 0, 0, mb->sw, mb->sh, Face);
    fill(mb->scanvas, mb->sw, mb->sh, 0, mb->sh - 1, mb->sw, 1, Shadow);
    for (int k = 0; k < menu_count(cs); k++) {
        int tx, tw;
        title_box(cs, k, &tx, &tw);
        // Covers rows 1 to sh - 2, which leaves the shadow line on the last row unbroken.
        if (k == mb->open)
            frame(mb->scanvas, mb->sw, mb->sh, tx, 1, tw, mb->sh - 2, Shadow, Light);
        text(mb->scanvas, mb->sw, mb->sh, tx + TitlePad, (mb->sh - font_height()) / 2, title(cs, k), Ink);
    }
    window_backend()->present(mb->strip, rs_rows(mb->scanvas.data(), mb->sw, mb->sh).data(), mb->sw, mb->sh, 0, 0, mb->sw, mb->sh);
}

void draw_popup(wcontrols *cs)
{
    wmenubar *mb = cs->menubar;
    if (mb->popup == nullptr || mb->open < 0)
        return;
    fill(mb->pcanvas, mb->pw, mb->ph, 0, 0, mb->pw, mb->ph, Paper);
    frame(mb->pcanvas, mb->pw, mb->ph, 0, 0, mb->pw, mb->ph, Light, Shadow);
    // Entry e starts at 2 + e * rh. popup_input inverts this to find the row under the pointer.
    int first = cs->menustarts[size_t(mb->open)] + 1, rh = row_height();
    for (int e = 0; e < entry_count(cs, mb->open); e++) {
        int top = 2 + e * rh;
        if (e == mb->hot)
            fill(mb->pcanvas, mb->pw, mb->ph, 2, top, mb->pw - 4, rh, SelBack);
        text(mb->pcanvas, mb->pw, mb->ph, TitlePad, top + 2, cs->menustrings[size_t(first + e)],
             e == mb->hot ? SelInk : Ink);
    }
    window_backend()->present(mb->popup, rs_rows(mb->pcanvas.data(), mb->pw, mb->ph).data(), mb->pw, mb->ph, 0, 0, mb->pw, mb->ph);
}

// The number fills the upper 32 bits and the serial the lower, as control_cookie does. The cast to
// uint32_t keeps a negative serial from spreading its sign over the number.
void *menu_cookie(const wmenubar *mb, int number)
{
    return reinterpret_cast<void *>((intptr_t(number) << 32) | intptr_t(uint32_t(mb->serial)));
}

// Also works with no menu open, when it just clears the state and repaints the strip; strip_input
// relies on that for a press beside the titles.
void close_menu(wcontrols *cs)
{
    wmenubar *mb = cs->menubar;
    if (mb->popup != nullptr)
        window_backend()->destroy(mb->popup);
    mb->popup = nullptr;
    mb->open = mb->hot = -1;
    draw_strip(cs);
}

void open_menu(wcontrols *cs, int k)
{
    wmenubar *mb = cs->menubar;
    // Sliding from title to title comes here with a pop-up still shown, and mb->popup can hold
    // just one.
    if (mb->popup != nullptr)
        window_backend()->destroy(mb->popup);
    mb->popup = nullptr;
    mb->open = k;
    mb->hot = -1;
    int width = 0, n = entry_count(cs, k), first = cs->menustarts[size_t(k)] + 1;
    for (int e = 0; e < n; e++)
        width = std::max(width, text_width(cs->menustrings[size_t(first + e)]));
    int tx, tw;
    title_box(cs, k, &tx, &tw);
    // The widest entry plus padding, but no narrower than the title's box: entries up to 100
    // pixels give 116.
    mb->pw = std::max(width + 2 * TitlePad, tw);
    // The 4 is two pixels of border at the top and bottom. Three entries in rows of 18 give 58.
    mb->ph = std::max(n, 1) * row_height() + 4;
    mb->pcanvas.assign(size_t(mb->pw) * size_t(mb->ph), Paper);
    // A menu without entries gets no window, but open is set all the same, so its title looks
    // pressed and a second press on it closes it.
    if (n > 0)
        mb->popup = window_backend()->create_popup(menu_cookie(mb, MenuPopupNumber), title(cs, k).c_str(),
                                                   mb->originx + tx, mb->originy + mb->sh, mb->pw, mb->ph);
    draw_strip(cs);
    draw_popup(cs);
}

/* The strip's screen position, from the pointer's place on it. */
void find_origin(wmenubar *mb, const plat_msg &m)
{
    int rx, ry;
    const plat_backend *b = window_backend();
    // The pointer's screen position less its position on the strip: (500, 300) and (20, 5) give
    // (480, 295). If the backend cannot tell, the earlier origin stays.
    if (b->query_rootpointer != nullptr && b->query_rootpointer(&rx, &ry)) {
        mb->originx = rx - m.b;
        mb->originy = ry - m.c;
    }
}

// Returns -1 in every case, since a choice is made in the pop-up.
int strip_input(wcontrols *cs, const plat_msg &m)
{
    wmenubar *mb = cs->menubar;
    switch (m.kind) {
    case PM_Paint:
        draw_strip(cs);
        break;
    case PM_Size:
        // Repeated messages with the same size, and empty sizes, are ignored. The canvas is
        // reassigned before the strip is drawn at its new size.
        if (m.a > 0 && m.b > 0 && (m.a != mb->sw || m.b != mb->sh)) {
            mb->sw = m.a;
            mb->sh = m.b;
            mb->scanvas.assign(size_t(mb->sw) * size_t(mb->sh), Face);
            draw_strip(cs);
        }
        break;
    case PM_Button: {
        if (m.a != 1)
            break;
        int k = title_at(cs, m.b);
        // Comes before open_menu, which places the pop-up by this origin.
        find_origin(mb, m);
        // A press on the open title toggles it shut, and one beside the titles closes whatever is
        // open.
        if (k < 0 || k == mb->open)
            close_menu(cs);
        else
            open_menu(cs, k);
        break;
    }
    case PM_Char:
        /* The keyboard follows the pointer, which may still be on the
           strip. */
        if (m.a == 27 && mb->open >= 0)
            close_menu(cs);
        break;
    case PM_Motion: {
        int k = title_at(cs, m.b);
        // Moving opens a menu just when another is open already. Over the blank part of the strip
        // the open one stays.
        if (mb->open >= 0 && k >= 0 && k != mb->open) {
            find_origin(mb, m);
            open_menu(cs, k);
        }
        break;
    }
    default:
        break;
    }
    return -1;
}

int popup_input(wcontrols *cs, const plat_msg &m)
{
    wmenubar *mb = cs->menubar;
    // Messages may still come after the menu has closed; open would then be no valid index.
    if (mb->open < 0)
        return -1;
    int n = entry_count(cs, mb->open), rh = row_height();
    bool inside = m.b >= 0 && m.c >= 0 && m.b < mb->pw && m.c < mb->ph;
    // With 3 entries in rows of 18, y 20 is row 18 / 18 = 1, while y 56 on the lower border gives
    // 3, which the next test turns into -1. Used by the motion and release cases.
    int row = inside && m.c >= 2 ? (m.c - 2) / rh : -1;
    if (row >= n)
        row = -1;
    int chosen = -1;
    switch (m.kind) {
    case PM_Paint:
        draw_popup(cs);
        break;
    case PM_Motion:
        if (row != mb->hot) {
            mb->hot = row;
            draw_popup(cs);
        }
        break;
    // A press inside does nothing yet; the choice waits for the release.
    case PM_Button:
        if (!inside)
            close_menu(cs);
        break;
    case PM_ButtonUp:
        if (m.a == 1 && row >= 0)
            chosen = cs->menustarts[size_t(mb->open)] + 1 + row;
        break;
    case PM_Char:
        if (m.a == 27)
            close_menu(cs);
        else if (m.a == '\r' && mb->hot >= 0)
            chosen = cs->menustarts[size_t(mb->open)] + 1 + mb->hot;
        break;
    case PM_Key:
        if (m.a == 38 || m.a == 40) {
            // Wraps round. With 3 entries, Down goes from -1 to 0 and from 2 to 0, and Up goes
            // from -1 or 0 to 2.
            mb->hot = m.a == 40 ? (mb->hot + 1) % n : (mb->hot <= 0 ? n - 1 : mb->hot - 1);
            draw_popup(cs);
        }
        break;
    default:
        break;
    }
    // chosen has been worked out by now, which matters because close_menu resets open and hot.
    if (chosen >= 0)
        close_menu(cs);
    return chosen;
}

} // namespace

void menu_realize(struct wstate *ws)
{
    const plat_backend *b = window_backend();
    wcontrols *cs = ws->controls;
    // Both the strip and the pop-up calls are required before either window is made, as a strip
    // that could not open menus would be of no use.
    if (cs == nullptr || b == nullptr || b->create_strip == nullptr || b->create_popup == nullptr ||
        ws->nativewindow == nullptr)
        return;
    if (cs->menubar == nullptr)
        cs->menubar = new (std::nothrow) wmenubar();
    wmenubar *mb = cs->menubar;
    if (mb == nullptr)
        return;
    // An open pop-up was sized from the menus as they were when it opened, so it is closed before
    // the strip is drawn from the present lists.
    if (mb->popup != nullptr)
        close_menu(cs);
    // Later calls keep the strip and just redraw it. If it could not be created the pointer stays
    // null, draw_strip does nothing, and the next call tries again.
    if (mb->strip == nullptr) {
        mb->sh = row_height() + 2;
        // A first guess from the window; the strip's size messages correct it.
        mb->sw = std::max(ws->width, 1);
        mb->serial = ws->serial;
        mb->strip = b->create_strip(ws->nativewindow, menu_cookie(mb, MenuStripNumber), mb->sh);
        mb->scanvas.assign(size_t(mb->sw) * size_t(mb->sh), Face);
    }
    draw_strip(cs);
}

// Returns -1 for numbers that are not the menu's, and when there is no menu bar.
int menu_input(struct wstate *ws, int number, const plat_msg &m)
{
    wcontrols *cs = ws->controls;
    if (cs == nullptr || cs->menubar == nullptr || (number != MenuStripNumber && number != MenuPopupNumber))
        return -1;
    if (m.kind == PM_Destroy) {
        if (number == MenuStripNumber && cs->menubar->strip != nullptr) {
            window_backend()->destroy(cs->menubar->strip);
            // With the pointer cleared draw_strip does nothing, and menu_realize can make a new
            // strip.
            cs->menubar->strip = nullptr;
        }
        return -1;
    }
    return number == MenuStripNumber ? strip_input(cs, m) : popup_input(cs, m);
}

// Accepts a wcontrols without a menu bar. The pointer is cleared after the delete, so a later
// message is ignored by menu_input and a second call does nothing.
void menu_destroy(struct wcontrols *cs)
{
    wmenubar *mb = cs->menubar;
    if (mb == nullptr)
        return;
    const plat_backend *b = window_backend();
    if (b != nullptr) {
        if (mb->popup != nullptr)
            b->destroy(mb->popup);
        if (mb->strip != nullptr)
            b->destroy(mb->strip);
    }
    delete mb;
    cs->menubar = nullptr;
}
