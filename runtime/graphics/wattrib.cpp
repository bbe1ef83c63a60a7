/*
 * Window attributes by name (wattrib.h): the table of names, the parsing
 * of "name" and "name=value", the set and query branch of every
 * attribute, and the size and position setters.  Setting a size or a
 * position only records it; the caller applies it with do_config, once
 * for all the attributes of one call.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtin.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wevents.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

/* The attribute codes, which select the branches below. */
enum {
    // Codes start at 1 and run without a gap to At_fullscreen, which has to stay last because
    // attribs_in_order compares it with the number of names. At_light0 to At_light7 must stay
    // consecutive: the light branches subtract At_light0 to get the light's number.
    At_ascent = 1, At_bg, At_canvas, At_ceol, At_cliph, At_clipw, At_clipx, At_clipy, At_col, At_columns,
    At_cursor, At_depth, At_descent, At_display, At_displayheight, At_displaywidth, At_drawop, At_dx, At_dy,
    At_echo, At_fg, At_fheight, At_fillstyle, At_font, At_fwidth, At_gamma, At_geometry, At_height, At_iconic,
    At_iconimage, At_iconlabel, At_iconpos, At_image, At_inputmask, At_label, At_leading, At_lines,
    At_linestyle, At_linewidth, At_pattern, At_pointercol, At_pointerrow, At_pointerx, At_pointery, At_pointer,
    At_pos, At_posx, At_posy, At_resize, At_reverse, At_rgbmode, At_row, At_rows, At_size, At_visual, At_width,
    At_windowlabel, At_x, At_y, At_selection, At_dim, At_eye, At_eyepos, At_eyedir, At_eyeup, At_light,
    At_light0, At_light1, At_light2, At_light3, At_light4, At_light5, At_light6, At_light7, At_texture,
    At_texmode, At_texcoord, At_titlebar, At_buffer, At_meshmode, At_slices, At_rings, At_pick, At_normode,
    At_fovangle, At_glversion, At_glvendor, At_glrenderer, At_aa, At_fullscreen,
};

// Row 0 is not a name: its number is the count of the rows after it, 90 here, and has to change
// whenever a name is added or removed.
constexpr stringint attribs_rows[] = {
    {nullptr, 90},
    {"aa", At_aa}, {"ascent", At_ascent}, {"bg", At_bg}, {"buffer", At_buffer}, {"canvas", At_canvas},
    {"ceol", At_ceol}, {"cliph", At_cliph}, {"clipw", At_clipw}, {"clipx", At_clipx}, {"clipy", At_clipy},
    {"col", At_col}, {"columns", At_columns}, {"cursor", At_cursor}, {"depth", At_depth},
    {"descent", At_descent}, {"dim", At_dim}, {"display", At_display}, {"displayheight", At_displayheight},
    {"displaywidth", At_displaywidth}, {"drawop", At_drawop}, {"dx", At_dx}, {"dy", At_dy}, {"echo", At_echo},
    {"eye", At_eye}, {"eyedir", At_eyedir}, {"eyepos", At_eyepos}, {"eyeup", At_eyeup}, {"fg", At_fg},
    {"fheight", At_fheight}, {"fillstyle", At_fillstyle}, {"font", At_font}, {"fovangle", At_fovangle},
    {"fullscreen", At_fullscreen}, {"fwidth", At_fwidth}, {"gamma", At_gamma}, {"geometry", At_geometry},
    {"glrenderer", At_glrenderer}, {"glvendor", At_glvendor}, {"glversion", At_glversion},
    {"height", At_height}, {"iconic", At_iconic}, {"iconimage", At_iconimage}, {"iconlabel", At_iconlabel},
    {"iconpos", At_iconpos}, {"image", At_image}, {"inputmask", At_inputmask}, {"label", At_label},
    {"leading", At_leading}, {"light", At_light}, {"light0", At_light0}, {"light1", At_light1},
    {"light2", At_light2}, {"light3", At_light3}, {"light4", At_light4}, {"light5", At_light5},
    {"light6", At_light6}, {"light7", At_light7}, {"lines", At_lines}, {"linestyle", At_linestyle},
    {"linewidth", At_linewidth}, {"meshmode", At_meshmode}, {"normode", At_normode}, {"pattern", At_pattern},
    {"pick", At_pick}, {"pointer", At_pointer}, {"pointercol", At_pointercol}, {"pointerrow", At_pointerrow},
    {"pointerx", At_pointerx}, {"pointery", At_pointery}, {"pos", At_pos}, {"posx", At_posx},
    {"posy", At_posy}, {"resize", At_resize}, {"reverse", At_reverse}, {"rgbmode", At_rgbmode},
    {"rings", At_rings}, {"row", At_row}, {"rows", At_rows}, {"selection", At_selection}, {"size", At_size},
    {"slices", At_slices}, {"texcoord", At_texcoord}, {"texmode", At_texmode}, {"texture", At_texture},
    {"titlebar", At_titlebar}, {"visual", At_visual}, {"width", At_width}, {"windowlabel", At_windowlabel},
    {"x", At_x}, {"y", At_y},
};

/* The binary search needs the names in strictly ascending byte order,
   and every code must be reachable: checked when the table is built. */
constexpr bool attribs_in_order()
{
    // n counts row 0 as well, so 91 rows give n - 1 = 90. That must equal both the count stored in
    // row 0 and the last code; with as many names as codes, the absence of a repeated code further
    // down proves that none is missing.
    constexpr size_t n = sizeof attribs_rows / sizeof attribs_rows[0];
    if (attribs_rows[0].i != int(n - 1) || n - 1 != At_fullscreen)
        return false;
    // The comparison starts at row 2 because row 0 holds a null name, which must not be
    // dereferenced, and row 1 has no name before it.
    for (size_t k = 2; k < n; k++) {
        const char *a = attribs_rows[k - 1].s, *b = attribs_rows[k].s;
        while (*a != '\0' && *a == *b) {
            a++;
            b++;
        }
        // A name that is a prefix of the next one stops at its NUL, which sorts first: "light"
        // against "light0" compares 0 with '0'. Two equal names both stop at NUL and are refused
        // by the >=.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    // One bit for each code, 64 to a word: code 70 is bit 6 of seen[1]. Two words hold codes up to
    // 127, so a longer enum would need a third.
    unsigned long long seen[2] = {0, 0};
    for (size_t k = 1; k < n; k++) {
        int c = attribs_rows[k].i;
        if (seen[c / 64] & (1ULL << (c % 64)))
            return false;
        seen[c / 64] |= 1ULL << (c % 64);
    }
    return true;
}
static_assert(attribs_in_order(), "attribute names out of order, or codes missing or repeated");

// This is the table that wattrib searches, copied row by row from the checked one. A new attribute
// needs one more ROW here besides its code, its row and the count, since the static_assert looks
// at attribs_rows alone.
const stringint attribs[] = {
#define ROW(k) attribs_rows[k]
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10),
    ROW(11), ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20), ROW(21),
    ROW(22), ROW(23), ROW(24), ROW(25), ROW(26), ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32),
    ROW(33), ROW(34), ROW(35), ROW(36), ROW(37), ROW(38), ROW(39), ROW(40), ROW(41), ROW(42), ROW(43),
    ROW(44), ROW(45), ROW(46), ROW(47), ROW(48), ROW(49), ROW(50), ROW(51), ROW(52), ROW(53), ROW(54),
    ROW(55), ROW(56), ROW(57), ROW(58), ROW(59), ROW(60), ROW(61), ROW(62), ROW(63), ROW(64), ROW(65),
    ROW(66), ROW(67), ROW(68), ROW(69), ROW(70), ROW(71), ROW(72), ROW(73), ROW(74), ROW(75), ROW(76),
    ROW(77), ROW(78), ROW(79), ROW(80), ROW(81), ROW(82), ROW(83), ROW(84), ROW(85), ROW(86), ROW(87),
    ROW(88), ROW(89), ROW(90),
#undef ROW
};

/* The attributes whose value may be longer than the value buffer. */
static bool takes_long_value(int code)
{
    // A code not listed here makes wattrib fail with -5 as soon as the value passes 255 bytes,
    // before set_attr sees it. A new attribute that keeps free text or hands on long data belongs
    // in this list.
    switch (code) {
    case At_ascent: case At_col: case At_columns: case At_depth: case At_descent: case At_displayheight:
    case At_displaywidth: case At_dx: case At_dy: case At_fheight: case At_fwidth: case At_height:
    case At_iconimage: case At_iconlabel: case At_label: case At_leading: case At_lines: case At_linewidth:
    case At_pointercol: case At_pointerrow: case At_pointerx: case At_pointery: case At_row: case At_rows:
    case At_width: case At_windowlabel: case At_x: case At_y: case At_selection: case At_texture:
        return true;
    default:
        return false;
    }
}

/* Dividing by a metric a program may have set to 0 divides by 1. */
static int per(int n, int d)
{
    return n / (d != 0 ? d : 1);
}

// -7 is the success code of the setters, -5 a plain failure and -8 an error. The number is stored
// unchecked here; the branches of set_attr that call this and setheight refuse values below 1
// first.
int setwidth(struct wbinding *w, int n)
{
    w->state->width = n;
    return -7;
}

int setheight(struct wbinding *w, int n)
{
    w->state->height = n;
    return -7;
}

/* A number of the geometry grammar: digits after an optional sign. */
static bool geometry_number(const char **p, int *out)
{
    // The text is read through a local pointer, and *p and *out change only on success, so a
    // caller that gets false still has its old position and value.
    const char *s = *p;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    if (!isdigit(static_cast<unsigned char>(*s)))
        return false;
    long v = 0;
    while (isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        // Testing after each digit stops a long run of digits early and keeps the result within an
        // int, negated or not: 1000000000 passes, 1000000001 is refused.
        if (v > 1000000000L)
            return false;
    }
    *out = int(neg ? -v : v);
    *p = s;
    return true;
}

// Returns 1 when a size was read, 2 for a position, 3 for both and 0 for a malformed text.
// "800x600+10-20" gives width 800, height 600, x 10, y -20 and 3; "+10-20" gives 2. The outputs
// may be partly filled when 0 is returned, so they count only according to the bits.
int parsegeometry(const char *s, int *x, int *y, int *width, int *height)
{
    int bits = 0;
    if (isdigit(static_cast<unsigned char>(*s))) {
        if (!geometry_number(&s, width) || *width <= 0 || *s++ != 'x')
            return 0;
        if (!geometry_number(&s, height) || *height <= 0)
            return 0;
        bits = 1;
    }
    if (*s != '+' && *s != '-')
        return bits;
    // A position needs both numbers, each with its sign, and the sign of y also marks where x
    // ends. "800x600+10" therefore yields 0 even though its size was well formed.
    if (!geometry_number(&s, x) || (*s != '+' && *s != '-'))
        return 0;
    if (!geometry_number(&s, y) || *s != '\0')
        return 0;
    return bits | 2;
}

// The text is parsed into locals first, so a malformed geometry leaves the recorded size and
// position untouched. The -8 makes wattrib raise error 145 with the value given.
int setgeometry(struct wbinding *w, const char *s)
{
    int x = 0, y = 0, width = 0, height = 0;
    int bits = parsegeometry(s, &x, &y, &width, &height);
    if (bits == 0)
        return -8;
    if (bits & 1) {
        w->state->width = width;
        w->state->height = height;
    }
    if (bits & 2) {
        w->state->posx = x;
        w->state->posy = y;
    }
    return -7;
}

/* A number of the position and size texts: an optional "-", digits and
   an optional fraction that is dropped. */
static bool pos_number(const char **p, int *out, bool check_first)
{
    // With check_first the number must begin right here with '-' or a digit; without it, white
    // space before the number is skipped. A '+' is refused in both cases. "12.9" is read as 12.
    const char *s = *p;
    if (check_first && *s != '-' && !isdigit(static_cast<unsigned char>(*s)))
        return false;
    while (!check_first && isspace(static_cast<unsigned char>(*s)))
        s++;
    bool neg = false;
    if (*s == '-') {
        neg = true;
        s++;
    }
    if (!isdigit(static_cast<unsigned char>(*s)))
        return false;
    long v = 0;
    while (isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        if (v > 1000000000L)
            return false;
    }
    if (*s == '.') {
        s++;
        while (isdigit(static_cast<unsigned char>(*s)))
            s++;
    }
    *out = int(neg ? -v : v);
    *p = s;
    return true;
}

// Both numbers must fill the text, apart from white space at its start. check_second decides about
// a space after the comma: setsize passes false and takes "800, 600", setpos passes true and
// refuses "10, 20".
static bool two_numbers(const char *s, int *a, int *b, bool check_second)
{
    while (isspace(static_cast<unsigned char>(*s)))
        s++;
    if (!pos_number(&s, a, true) || *s++ != ',')
        return false;
    return pos_number(&s, b, check_second) && *s == '\0';
}

// The pair is rewritten in the geometry grammar, where each coordinate must carry a sign: "10,-5"
// becomes "+10-5". As no size part is present, setgeometry changes the position and leaves the
// width and height as they are.
int setpos(struct wbinding *w, const char *s)
{
    int x, y;
    if (!two_numbers(s, &x, &y, true))
        return -8;
    char g[64];
    snprintf(g, sizeof g, "%s%d%s%d", x >= 0 ? "+" : "", x, y >= 0 ? "+" : "", y);
    return setgeometry(w, g);
}

// "800,600" becomes "800x600", which sets the size alone. Zero and negative sizes need no test
// here, because parsegeometry answers 0 for texts such as "0x600", "-5x600" and "800x-600", and
// setgeometry turns that into -8.
int setsize(struct wbinding *w, const char *s)
{
    int width, height;
    if (!two_numbers(s, &width, &height, false))
        return -8;
    char g[64];
    snprintf(g, sizeof g, "%dx%d", width, height);
    return setgeometry(w, g);
}

// The numbers are indexes into the list of names in query_attr's rgbmode branch, so both must
// change together. "normal" and "norm" read back as "normalized". An unknown word fails with -5
// and raises no error.
int setrgbmode(struct wbinding *w, const char *s)
{
    int mode;
    if (strcmp(s, "24") == 0)
        mode = 1;
    else if (strcmp(s, "48") == 0)
        mode = 2;
    else if (strcmp(s, "auto") == 0)
        mode = 0;
    else if (strcmp(s, "normalized") == 0 || strcmp(s, "normal") == 0 || strcmp(s, "norm") == 0)
        mode = 3;
    else
        return -5;
    w->context->rgbmode = mode;
    return -7;
}

// Here bit 1 stands for the position and bit 2 for the size, the opposite of the bits
// parsegeometry returns. For a part whose bit is clear the backend is handed -1 as x or as width.
int do_config(struct wbinding *w, int bits)
{
    struct wstate *ws = w->state;
    const plat_backend *b = window_backend();
    // The canvas is grown and the size, position and native window are copied in one locked
    // stretch, so they belong together. The backend is called with the copies after the lock is
    // released. Without a backend or a native window the new values are only recorded.
    winrsc_lock();
    canvas_grow(ws, ws->width, ws->height);
    plat_window *pw = ws->nativewindow;
    int x = ws->posx, y = ws->posy, width = ws->width, height = ws->height;
    winrsc_unlock();
    if (b != nullptr && pw != nullptr)
        b->move_resize(pw, (bits & 1) ? x : -1, y, (bits & 2) ? width : -1, height);
    wpoll(true);
    return -7;
}

namespace {

/* A branch's own refusal: the error is pending, with no value. */
constexpr int OwnError = -9;

// The separate code keeps wattrib from treating the refusal as -8, where it would replace the
// pending error with 145 and attach the value.
int own_error(int n)
{
    set_pending_error(n);
    return OwnError;
}

/* One call of wattrib: the binding, the value and the answer. */
struct attr_call {
    // ws and wc are the state and context of w, kept here for short access. The state holds the
    // size, position, text cursor and flags; the context holds the font, offsets, clipping and
    // leading.
    struct wbinding *w;
    struct wstate *ws;
    struct wcontext *wc;
    const char *value;     /* NUL-terminated */
    // For a value of up to 255 bytes this is its length up to the first NUL; for a longer one it
    // is the full length, so the text may then hold a NUL before its end.
    long vlen;
    dptr answer;
    // The caller's buffer, holding the attribute's name when the branch starts. Query branches let
    // getters write straight into it, and answer_text builds the answer from it.
    char *abuf;
    size_t bufsize;
};

// Returns 1 with the number in *n, or 0 when the text is not an integer. Branches use n only after
// a 1.
int value_int(const attr_call &c, word *n)
{
    descrip d;
    MakeStr(const_cast<char *>(c.value), c.vlen, &d);
    return cnv_c_int(&d, n) ? 1 : 0;
}

/* "on" or "off": 1 or 0, -1 for anything else. */
int on_off(const char *s)
{
    return strcmp(s, "on") == 0 ? 1 : strcmp(s, "off") == 0 ? 0 : -1;
}

int answer_text(const attr_call &c, const char *s)
{
    // Many query branches have their getter fill abuf and then pass abuf itself as s. Formatting a
    // buffer onto itself is undefined for snprintf, so the copy is skipped then. Other texts are
    // cut to bufsize - 1 bytes.
    if (s != c.abuf)
        snprintf(c.abuf, c.bufsize, "%s", s);
    MakeStr(c.abuf, word(strlen(c.abuf)), c.answer);
    return -7;
}

int answer_int(const attr_call &c, long n)
{
    MakeInt(n, c.answer);
    return -7;
}

int answer_on(const attr_call &c, bool on)
{
    return answer_text(c, on ? "on" : "off");
}

/* A label of any length, read under the resource lock; none fails. */
int answer_label(const attr_call &c, char *const *label)
{
    // The address of the field is passed rather than its value, so that the pointer itself is read
    // under the lock. The text is copied before unlocking, because the allocation and the answer
    // happen outside the lock.
    winrsc_lock();
    std::string s = *label != nullptr ? *label : "";
    bool has = *label != nullptr;
    winrsc_unlock();
    if (!has)
        return -5;
    // One byte is kept for the NUL: with a buffer of 256, a label of 255 bytes goes through abuf,
    // and one of 256 is allocated with alcstr. An empty label answers an empty text, unlike a null
    // one, which fails.
    if (s.size() < c.bufsize)
        return answer_text(c, s.c_str());
    char *p = alcstr(s.data(), word(s.size()));
    if (p == nullptr) {
        set_pending_error(306);
        return -8;
    }
    MakeStr(p, word(s.size()), c.answer);
    return -7;
}

int font_ascent(const attr_call &c) { return c.wc->font->ascent; }
int font_descent(const attr_call &c) { return c.wc->font->descent; }
int fwidth(const attr_call &c) { return c.wc->font->maxwidth; }

/* The pointer as last recorded, refreshed from the window system while
   the window is shown. */
void refresh_pointer(const attr_call &c)
{
    int x, y;
    // When the window is not shown, or the query does not return -7, the last recorded position
    // stands and the caller goes on with it.
    if (c.ws->shownwindow != nullptr && query_pointer(c.w, &x, &y) == -7) {
        c.ws->pointerx = x;
        c.ws->pointery = y;
    }
}

// Returns -7 when set and -5 for a plain failure. -8 means a malformed value, for which wattrib
// still has to raise 145, while OwnError means the error is already pending. A branch that sets
// its own error must therefore not return -8.
int set_attr(const attr_call &c, int code)
{
    struct wstate *ws = c.ws;
    struct wcontext *wc = c.wc;
    word n;
    int r;
    switch (code) {
    case At_ascent: case At_descent: case At_depth: case At_displayheight: case At_displaywidth:
    case At_fheight: case At_fwidth:
        // 147 rather than 145: these names are known and query_attr answers them, but no value can
        // be assigned to them.
        return own_error(147);
    case At_ceol: case At_visual: case At_glversion: case At_glvendor: case At_glrenderer:
        return own_error(145);
    case At_bg:
        // Only a negative integer is passed on as a number; "0", positive numbers and names go to
        // setbg as text. The foreground makes the same test before it looks at is3d, so a negative
        // number never reaches setmaterials.
        if (value_int(c, &n) && n < 0)
            return isetbg(c.w, int(n));
        return setbg(c.w, c.value);
    case At_fg:
        if (value_int(c, &n) && n < 0)
            return isetfg(c.w, int(n));
        if (wc->is3d)
            return setmaterials(c.w, c.value);
        return setfg(c.w, c.value);
    case At_canvas:
        return setcanvas(c.w, c.value);
    case At_cliph: case At_clipw: case At_clipx: case At_clipy:
        // An empty value for any of the four, as in "clipx=", removes the clipping altogether. A
        // clipw of -1 is the mark for no clipping, which the query branch answers with the null
        // value.
        if (c.vlen == 0) {
            wc->clipx = wc->clipy = 0;
            wc->clipw = wc->cliph = -1;
            return unsetclip(c.w);
        }
        if (!value_int(c, &n))
            return -5;
        // The first clip attribute starts from the whole window, so the three not named have
        // usable values. In a 400 by 300 window without clipping, "clipx=50" gives x 50, y 0,
        // width 400 and height 300.
        if (wc->clipw < 0) {
            wc->clipx = wc->clipy = 0;
            wc->clipw = ws->width;
            wc->cliph = ws->height;
        }
        (code == At_clipx ? wc->clipx : code == At_clipy ? wc->clipy : code == At_clipw ? wc->clipw : wc->cliph) =
            int(n);
        return setclip(c.w);
    case At_col:
        if (!value_int(c, &n))
            return -5;
        // Columns count from 1 and include the offset. With a font width of 8 and dx 10, column 3
        // is x = 2 * 8 + 10 = 26, and the query gives (26 - 10) / 8 + 1 = 3 again.
        ws->x = int(n - 1) * fwidth(c) + wc->dx;
        return -7;
    case At_columns:
        if (!value_int(c, &n) || n <= 0)
            return -5;
        return setwidth(c.w, int(n) * fwidth(c));
    case At_cursor:
        r = on_off(c.value);
        return r < 0 ? -5 : setcursor(c.w, r);
    case At_display:
        return setdisplay(c.w, c.value);
    case At_drawop:
        return setdrawop(c.w, c.value);
    case At_dx: case At_dy:
        if (!value_int(c, &n))
            return -5;
        (code == At_dx ? wc->dx : wc->dy) = int(n);
        return -7;
    case At_echo:
        r = on_off(c.value);
        if (r < 0)
            return -5;
        // The flag is changed by an atomic bit operation, so the other bits of the status word
        // survive even when they change at the same moment.
        if (r)
            ws->status.fetch_or(Ws_Echo);
        else
            ws->status.fetch_and(~Ws_Echo);
        return -7;
    case At_fillstyle:
        return setfillstyle(c.w, c.value);
    case At_font:
        return setfont(c.w, c.value);
    case At_gamma: {
        char *end;
        double g = strtod(c.value, &end);
        // The whole text must be a number: end equal to the start means that nothing was read.
        // Writing !(g > 0) instead of g <= 0 refuses a NaN as well.
        if (end == c.value || *end != '\0' || !(g > 0))
            return -5;
        return setgamma(c.w, g);
    }
    case At_geometry:
        return setgeometry(c.w, c.value);
    case At_height: case At_width:
        if (!value_int(c, &n) || n <= 0)
            return -5;
        return code == At_width ? setwidth(c.w, int(n)) : setheight(c.w, int(n));
    case At_iconic: case At_iconpos: case At_aa:
        return -5;
    case At_iconimage:
        return c.vlen > 0 ? -7 : -5;
    case At_iconlabel:
        return seticonlabel(c.w, c.value, size_t(c.vlen));
    case At_image:
        if (setinitimage(c.w, c.value) != -7) {
            setimage(c.w);
            return -5;
        }
        return -7;
    case At_inputmask:
        return setinputmask(c.w, c.value);
    case At_label: case At_windowlabel:
        return setwindowlabel(c.w, c.value, size_t(c.vlen));
    case At_leading:
        if (!value_int(c, &n))
            return -5;
        wc->leading = int(n);
        return -7;
    case At_lines: case At_rows:
        if (!value_int(c, &n) || n <= 0)
            return -5;
        // Each line after the first adds one leading, and the first takes the font's ascent and
        // descent. With leading 14, ascent 11 and descent 3, 24 lines need 23 * 14 + 14 = 336
        // pixels, from which the query computes (336 - 14) / 14 + 1 = 24.
        return setheight(c.w, int(n - 1) * wc->leading + font_ascent(c) + font_descent(c));
    case At_linestyle:
        return setlinestyle(c.w, c.value);
    case At_linewidth:
        if (!value_int(c, &n))
            return -5;
        return wc->is3d ? setlinewidth3D(c.w, int(n)) : setlinewidth(c.w, int(n));
    case At_pattern:
        return SetPattern(c.w, c.value, int(c.vlen));
    case At_pointercol: case At_pointerrow: case At_pointerx: case At_pointery:
        if (!value_int(c, &n))
            return -5;
        /* The coordinate not set stays where the server has the pointer:
           the motion an earlier move caused may reach the message loop only
           now, and would put back where the pointer was before it. */
        refresh_pointer(c);
        // The recorded pointer position includes dx and dy, while the values a program gives and
        // reads do not: with dx 10, "pointerx=5" stores 15 and reads back as 5. Columns and rows
        // are converted as for the text cursor.
        if (code == At_pointercol)
            ws->pointerx = int(n - 1) * fwidth(c) + wc->dx;
        else if (code == At_pointerrow)
            ws->pointery = int(n - 1) * wc->leading + font_ascent(c) + wc->dy;
        else if (code == At_pointerx)
            ws->pointerx = int(n) + wc->dx;
        else
            ws->pointery = int(n) + wc->dy;
        return warpPointer(c.w, ws->pointerx, ws->pointery);
    case At_pointer:
        return setpointer(c.w, c.value);
    case At_pos:
        return setpos(c.w, c.value);
    case At_posx: case At_posy: {
        // The other coordinate is filled in from the state and the pair takes the path of pos:
        // with posy 20, "posx=10" is handled as "10,20". A comma in the value makes a third
        // number, which two_numbers refuses; the error then names the value given, not the
        // composed text.
        std::string t = code == At_posx ? std::string(c.value) + "," + std::to_string(ws->posy)
                                        : std::to_string(ws->posx) + "," + c.value;
        return setpos(c.w, t.c_str());
    }
    case At_resize:
        r = on_off(c.value);
        return r < 0 ? -5 : allowresize(c.w, r);
    case At_reverse:
        r = on_off(c.value);
        if (r < 0)
            return -5;
        // The colours are toggled only when the state differs, so a repeated "reverse=on" does not
        // turn them back.
        if (r != getreverse(c.w))
            return toggle_fgbg(c.w);
        return -7;
    case At_rgbmode:
        return setrgbmode(c.w, c.value);
    case At_row:
        if (!value_int(c, &n))
            return -5;
        // y is the baseline of the row, hence the ascent. With leading 14, ascent 11 and dy 0, row
        // 3 is at 2 * 14 + 11 = 39.
        ws->y = int(n - 1) * wc->leading + font_ascent(c) + wc->dy;
        return -7;
    case At_size:
        return setsize(c.w, c.value);
    case At_x: case At_y:
        if (!value_int(c, &n))
            return -5;
        (code == At_x ? ws->x : ws->y) = int(n) + (code == At_x ? wc->dx : wc->dy);
        return -7;
    case At_selection:
        if (setselection(c.w, c.value, size_t(c.vlen)) == -7) {
            // c.value lies in a buffer local to wattrib and is gone when that returns, so the
            // answer needs a copy of its own. If the allocation fails, the answer stays as it was.
            char *p = alcstr(c.value, word(c.vlen));
            if (p != nullptr)
                MakeStr(p, word(c.vlen), c.answer);
        }
        return -7;
    case At_dim:
        return setdim(c.w, c.value);
    case At_eye:
        return seteye(c.w, c.value);
    case At_eyepos:
        return seteyepos(c.w, c.value);
    case At_eyedir:
        return seteyedir(c.w, c.value);
    case At_eyeup:
        return seteyeup(c.w, c.value);
    case At_light: case At_light0: case At_light1: case At_light2: case At_light3: case At_light4:
    case At_light5: case At_light6: case At_light7:
        // Plain "light" is the same as "light0"; "light3" gives 3.
        return setlight(c.w, c.value, code == At_light ? 0 : code - At_light0);
    case At_texture:
        return settexture(c.w, c.value, c.vlen);
    case At_texmode:
        return settexmode(c.w, c.value);
    case At_texcoord:
        return settexcoords(c.w, c.value);
    case At_titlebar:
        r = on_off(c.value);
        // The title bar can be chosen only while the window has no pixmap yet; later the attribute
        // fails whatever its value.
        if (r < 0 || !ws->pixmap.empty())
            return -5;
        if (r)
            ws->status.fetch_or(Ws_TitleBar);
        else
            ws->status.fetch_and(~Ws_TitleBar);
        return -7;
    case At_buffer:
        return setbuffermode(c.w, strcmp(c.value, "on") == 0);
    case At_meshmode:
        // Every result but success becomes -5, so a bad mesh mode fails without raising an error.
        return setmeshmode(c.w, c.value) == -7 ? -7 : -5;
    case At_slices:
        return setslices(c.w, c.value);
    case At_rings:
        return setrings(c.w, c.value);
    case At_pick:
        return setselectionmode(c.w, c.value);
    case At_normode:
        return setnormode(c.w, c.value);
    case At_fovangle:
        return setfov(c.w, c.value);
    case At_fullscreen:
        r = on_off(c.value);
        return r < 0 ? -5 : setfullscreen(c.w, r);
    }
    // Each code of the enum has a branch above, so this is reached only when a new code is put in
    // the table without one here.
    return own_error(145);
}

// Unlike in set_attr, -8 here means that the error is already pending, because wattrib returns the
// result of a query unchanged.
int query_attr(const attr_call &c, int code)
{
    struct wstate *ws = c.ws;
    struct wcontext *wc = c.wc;
    char t[128];
    long n;
    switch (code) {
    case At_ascent:
        return answer_int(c, font_ascent(c));
    case At_descent:
        return answer_int(c, font_descent(c));
    case At_fheight:
        return answer_int(c, wc->font->height);
    case At_fwidth:
        return answer_int(c, fwidth(c));
    case At_bg:
        getbg(c.w, c.abuf, c.bufsize);
        return answer_text(c, c.abuf);
    case At_fg:
        if (wc->is3d) {
            if (getmaterials(c.w, c.abuf, c.bufsize) != -7)
                return -5;
        } else {
            getfg(c.w, c.abuf, c.bufsize);
        }
        return answer_text(c, c.abuf);
    case At_canvas: case At_iconic:
        return answer_text(c, getcanvas(c.w));
    case At_ceol: case At_titlebar:
        set_pending_error(145);
        return -8;
    case At_image:
        set_pending_error(147);
        return -8;
    case At_cliph: case At_clipw: case At_clipx: case At_clipy:
        if (wc->clipw < 0) {
            *c.answer = nulldesc;
            return -7;
        }
        return answer_int(c, code == At_clipx ? wc->clipx : code == At_clipy ? wc->clipy
                             : code == At_clipw ? wc->clipw : wc->cliph);
    case At_col:
        return answer_int(c, per(ws->x - wc->dx, fwidth(c)) + 1);
    case At_columns:
        return answer_int(c, per(ws->width, fwidth(c)));
    case At_cursor:
        return answer_on(c, ws->status.load() & Ws_Cursor);
    case At_depth:
        return answer_int(c, getdepth(c.w));
    case At_display:
        return answer_text(c, getdisplay(c.w));
    case At_displayheight:
        return answer_int(c, devicecaps(c.w, 10));
    case At_displaywidth:
        return answer_int(c, devicecaps(c.w, 8));
    case At_drawop:
        return answer_text(c, getdrawop(c.w));
    case At_dx:
        return answer_int(c, wc->dx);
    case At_dy:
        return answer_int(c, wc->dy);
    case At_echo:
        return answer_on(c, ws->status.load() & Ws_Echo);
    case At_fillstyle:
        return answer_text(c, getfillstyle(c.w));
    case At_font:
        getfntnam(c.w, c.abuf, c.bufsize);
        return answer_text(c, c.abuf);
    case At_gamma:
        MakeReal(wc->gamma, c.answer);
        return -7;
    case At_geometry:
        // A window that is not shown answers the size of its pixmap and no position.
        if (ws->shownwindow != nullptr)
            snprintf(t, sizeof t, "%dx%d+%d+%d", ws->width, ws->height, ws->posx, ws->posy);
        else
            snprintf(t, sizeof t, "%dx%d", ws->pixmapwidth, ws->pixmapheight);
        return answer_text(c, t);
    case At_height:
        return answer_int(c, ws->height);
    case At_width:
        return answer_int(c, ws->width);
    case At_iconimage:
        return answer_text(c, "");
    case At_iconlabel:
        return answer_label(c, &ws->iconlabel);
    case At_label: case At_windowlabel:
        return answer_label(c, &ws->windowlabel);
    case At_iconpos: case At_visual:
        return -5;
    case At_inputmask:
        // The letters come in the fixed order m, k, c, whatever order they were set in; motion and
        // close give "mc", and an empty mask gives an empty text.
        snprintf(t, sizeof t, "%s%s%s", (ws->inputmask & Im_Motion) ? "m" : "", (ws->inputmask & Im_Keys) ? "k" : "",
                 (ws->inputmask & Im_Close) ? "c" : "");
        return answer_text(c, t);
    case At_leading:
        return answer_int(c, wc->leading);
    case At_lines: case At_rows:
        return answer_int(c, per(ws->height - font_ascent(c) - font_descent(c), wc->leading) + 1);
    case At_linestyle:
        return answer_text(c, getlinestyle(c.w));
    case At_linewidth:
        return answer_int(c, getlinewidth(c.w));
    case At_pattern:
        getpattern(c.w, c.abuf, c.bufsize);
        return answer_text(c, c.abuf);
    case At_pointercol:
        refresh_pointer(c);
        return answer_int(c, per(ws->pointerx - wc->dx, fwidth(c)) + 1);
    case At_pointerrow:
        refresh_pointer(c);
        return answer_int(c, per(ws->pointery - wc->dy - font_ascent(c), wc->leading) + 1);
    case At_pointerx:
        refresh_pointer(c);
        return answer_int(c, ws->pointerx - wc->dx);
    case At_pointery:
        refresh_pointer(c);
        return answer_int(c, ws->pointery - wc->dy);
    case At_pointer:
        winrsc_lock();
        snprintf(t, sizeof t, "%s", ws->pointername != nullptr ? ws->pointername : "arrow");
        winrsc_unlock();
        return answer_text(c, t);
    case At_pos:
        snprintf(t, sizeof t, "%d,%d", ws->posx, ws->posy);
        return answer_text(c, t);
    case At_posx:
        return answer_int(c, ws->posx);
    case At_posy:
        return answer_int(c, ws->posy);
    case At_resize:
        return answer_on(c, ws->status.load() & Ws_Resizable);
    case At_reverse:
        return answer_on(c, getreverse(c.w) != 0);
    case At_rgbmode: {
        static const char *const modes[] = {"auto", "24", "48", "normalized"};
        // The mask keeps the index within the four names, which stand in the order of the numbers
        // setrgbmode stores.
        return answer_text(c, modes[wc->rgbmode & 3]);
    }
    case At_row:
        return answer_int(c, per(ws->y - wc->dy - font_ascent(c), wc->leading) + 1);
    case At_size:
        snprintf(t, sizeof t, "%d,%d", ws->width, ws->height);
        return answer_text(c, t);
    case At_x:
        return answer_int(c, ws->x - wc->dx);
    case At_y:
        return answer_int(c, ws->y - wc->dy);
    case At_selection:
        return getselection(c.w, c.answer) ? -7 : -5;
    case At_light: case At_light0: case At_light1: case At_light2: case At_light3: case At_light4:
    case At_light5: case At_light6: case At_light7:
        if (getlight(c.w, code == At_light ? 0 : code - At_light0, c.abuf, c.bufsize) != -7)
            return -5;
        return answer_text(c, c.abuf);
    case At_texture:
        return gettexture(c.w, c.abuf, c.bufsize, c.answer);
    case At_dim: case At_slices: case At_rings:
        // get3dattrib can answer through the buffer or through n. These three take n, the group
        // below takes the text, and neither is used unless the call returned -7.
        if (get3dattrib(c.w, code, c.abuf, c.bufsize, &n) != -7)
            return -5;
        return answer_int(c, n);
    case At_eye: case At_eyepos: case At_eyedir: case At_eyeup: case At_texmode: case At_texcoord:
    case At_buffer: case At_meshmode: case At_pick: case At_normode: case At_fovangle: case At_glversion:
    case At_glvendor: case At_glrenderer:
        if (get3dattrib(c.w, code, c.abuf, c.bufsize, &n) != -7)
            return -5;
        return answer_text(c, c.abuf);
    case At_aa:
        return answer_text(c, "off");
    case At_fullscreen:
        return answer_on(c, ws->fullscreen != 0);
    }
    set_pending_error(145);
    return -8;
}

}  // namespace

// "name" asks and "name=value" sets. Returns -7 on success, -5 on failure and -8 with an error
// pending. The first '=' divides the text, so "label=a=b" sets the label to "a=b". s is read by
// its length and needs no NUL.
int wattrib(struct wbinding *w, const char *s, long len, dptr answer, char *abuf, size_t bufsize)
{
    pollevent();
    const char *eq = static_cast<const char *>(memchr(s, '=', size_t(len)));
    long namelen = eq != nullptr ? long(eq - s) : len;
    // Room for the NUL is checked before the name is copied. A name that does not fit is reported
    // as an unknown one.
    if (size_t(namelen) >= bufsize) {
        set_pending_error(145);
        return -8;
    }
    memcpy(abuf, s, size_t(namelen));
    abuf[namelen] = '\0';
    int code = si_s2i(attribs, abuf, namelen);
    if (code < 0) {
        set_pending_error(145);
        return -8;
    }
    attr_call c{w, w->state, w->context, "", 0, answer, abuf, bufsize};
    if (eq == nullptr)
        return query_attr(c, code);

    /* A value longer than the value buffer is taken whole only by the
       attributes that read a number or keep the text (labels, the
       selection, textures); elsewhere it cannot be valid. */
    long vlen = len - namelen - 1;
    char vbuf[256];
    std::string longvalue;
    // 255 bytes and a NUL just fill vbuf. Setters that read a C string need that NUL, which the
    // text at s need not have. For a longer value c.value points into longvalue, so that string
    // must stay unchanged until set_attr returns.
    if (vlen > 255) {
        if (!takes_long_value(code))
            return -5;
        longvalue.assign(eq + 1, size_t(vlen));
        c.value = longvalue.c_str();
        c.vlen = vlen;
    } else {
        memcpy(vbuf, eq + 1, size_t(vlen));
        vbuf[vlen] = '\0';
        c.value = vbuf;
        c.vlen = long(strlen(vbuf));
    }
    /* The text goes into the buffer before the branch runs: a branch that
       allocates (the selection) may move the string s points into. */
    std::string given(s, size_t(len));
    int r = set_attr(c, code);
    if (r == OwnError)
        return -8;
    if (r == -8) {
        /* A setter's malformed value: the error names the value. */
        descrip v;
        MakeStr(const_cast<char *>(eq + 1), vlen, &v);
        set_pending_error_value(145, &v);
        return -8;
    }
    // Whatever other code a setter returns is reported as a plain failure.
    if (r != -7)
        return -5;
    // After a successful set, abuf holds the whole "name=value" as it was given, cut to fit: with
    // a buffer of 256, a text of 300 bytes keeps its first 255. This comes after the branch
    // because abuf held the name until then.
    size_t keep = size_t(len) < bufsize ? size_t(len) : bufsize - 1;
    memcpy(abuf, given.data(), keep);
    abuf[keep] = '\0';
    return -7;
}
