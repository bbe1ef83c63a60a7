/*
 * Textures of 3D windows: the display's texture table, loading images
 * from files, image strings and windows, uploads, and the texture,
 * texmode and texcoord attributes.  Each load is recorded in the display
 * list as a gl_texture record whose replay binds the entry again.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/lists.h"

// Keeps one table of textures per display and fills its entries from image files, image strings
// and the contents of windows. The loaders build a bottom-up RGB buffer and hand it to
// store_current, which uploads it to the entry that the context's textureindex names and then
// keeps the unscaled pixels there. A new image goes into the slot just past count, and count rises
// only once the load has succeeded. settexture_record and texwindow make the right context current
// before they load. Pixels changed later are flagged on the entry and sent by tex_upload_changed.
// The texture mode and coordinates are applied to GL and also appended to the display list.
static struct wdisplay *display_of(struct wbinding *w)
{
    if (w == nullptr)
        return nullptr;
    // The window's own display comes first; a binding that has only a context still finds one
    // through that.
    if (w->state != nullptr && w->state->display != nullptr)
        return w->state->display;
    return w->context != nullptr ? w->context->display : nullptr;
}

struct textable *textab_of(struct wbinding *w)
{
    struct wdisplay *d = display_of(w);
    return d != nullptr ? d->textures : nullptr;
}

// Calling it again for a later canvas of the same display is harmless: the table already there is
// kept. A GL context must be current, since the names come from GenTextures.
bool textab_create(struct wbinding *w)
{
    struct wdisplay *d = display_of(w);
    if (d == nullptr)
        return false;
    if (d->textures != nullptr)
        return true;
    struct textable *t = new (std::nothrow) textable();
    if (t == nullptr)
        return false;
    t->entries.resize(64);
    GLuint names[64];
    gl.GenTextures(64, names);
    for (int i = 0; i < 64; i++)
        t->entries[size_t(i)].texname = names[i];
    // The table is hung on the display only once its entries have their names, so textab_of does
    // not hand out a half-filled one.
    d->textures = t;
    return true;
}

// Checked against count, not the capacity, so the slot being loaded just past the end is not found
// here. The pointer leads into the entries vector and goes stale when make_enough_texture_space
// grows it.
struct texentry *tex_entry(struct wbinding *w, int index)
{
    struct textable *t = textab_of(w);
    if (t == nullptr || index < 0 || index >= t->count)
        return nullptr;
    return &t->entries[size_t(index)];
}

// Room means one slot past count, which a loader may then fill; count itself is not changed here.
// The capacity doubles when full, so 64 entries become 128.
int make_enough_texture_space(struct wbinding *w)
{
    struct textable *t = textab_of(w);
    if (t == nullptr)
        return Failed;
    if (size_t(t->count) < t->entries.size())
        return Succeeded;
    /* Other threads may be reading the entries: they wait while the
       array moves. */
    thread_control(3);
    int rc = Succeeded;
    size_t cap = t->entries.size();
    // Tested again now that the others wait, because another thread may have grown the table since
    // the first test.
    if (size_t(t->count) >= cap) {
        std::vector<GLuint> names(cap);
        // As many new names as there were entries: slot cap + i takes names[i], so the old entries
        // keep theirs.
        gl.GenTextures(GLsizei(cap), names.data());
        try {
            t->entries.resize(cap * 2);
            for (size_t i = 0; i < cap; i++)
                t->entries[cap + i].texname = names[i];
        } catch (const std::bad_alloc &) {
            rc = Failed;
        }
    }
    // Reached on failure too, as the other threads would otherwise go on waiting.
    thread_control(2);
    return rc;
}

// Strictly below n, even when n is itself a power of two: 100 gives 64, 64 gives 32, 2 gives 1.
int tex_side_below(int n)
{
    if (n <= 1)
        return 1;
    int p = 1;
    while (p * 2 < n)
        p *= 2;
    return p;
}

static bool power_of_two(int n)
{
    // A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero and negative sizes are refused first.
    return n > 0 && (n & (n - 1)) == 0;
}

// The texture must already be bound and its context current. The rows in rgb are tightly packed,
// and every way out puts both alignments back to GL's default of 4.
int texture_upload(const unsigned char *rgb, int width, int height, int mode, bool replace)
{
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // RGB rows need not end on a multiple of 4 bytes: a row 5 pixels wide takes 15, and with
    // alignment 4 GL would look for the next one at byte 16. The pack side matters as well,
    // because ScaleImage writes its result by it.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<unsigned char> scaled;
    const unsigned char *p = rgb;
    int w = width, h = height;
    /* The sides are cut down even where the GL would take any size, so
       that a texture samples alike everywhere. */
    if (!power_of_two(w) || !power_of_two(h)) {
        // One odd side cuts both: 256 x 100 becomes 128 x 64, whereas 256 x 64 is uploaded as it
        // is.
        w = tex_side_below(width);
        h = tex_side_below(height);
        try {
            scaled.resize(size_t(w) * size_t(h) * 3);
        } catch (const std::bad_alloc &) {
            gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            return Failed;
        }
        // ScaleImage answers 0 on success and an error code otherwise.
        if (gl.ScaleImage(GL_RGB, width, height, GL_UNSIGNED_BYTE, rgb, w, h, GL_UNSIGNED_BYTE, scaled.data()) != 0) {
            gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            return Failed;
        }
        p = scaled.data();
    }
    // Replacing writes into the storage an earlier upload made, so the image must have the same
    // size as then; the scaling above gives the same sides for the same size.
    if (replace)
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, p);
    else
        gl.TexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, p);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Mode 0 leaves the texture environment alone. It comes from a context with texturing off and
    // from tex_upload_changed.
    if (mode != 0)
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return Succeeded;
}

void bindtexture(struct wbinding *w, int index)
{
    struct texentry *e = tex_entry(w, index);
    struct ctx3d *c = ctx_of(w);
    // An index outside the entries in use leaves both the context's index and the GL binding as
    // they were.
    if (e == nullptr || c == nullptr)
        return;
    c->textureindex = index;
    gl.BindTexture(GL_TEXTURE_2D, e->texname);
}

/* The current entry (which may be the one just past the count) gets the
   pixels: uploaded, then kept. */
static int store_current(struct wbinding *w, std::vector<unsigned char> &&rgb, int width, int height)
{
    struct textable *t = textab_of(w);
    struct ctx3d *c = ctx_of(w);
    // Compared with the capacity rather than count, since a new entry is counted only after this
    // has succeeded.
    if (t == nullptr || c == nullptr || c->textureindex < 0 || size_t(c->textureindex) >= t->entries.size())
        return Failed;
    struct texentry &e = t->entries[size_t(c->textureindex)];
    gl.BindTexture(GL_TEXTURE_2D, e.texname);
    // The upload comes first: if it fails, the entry still has its former pixels and size.
    if (texture_upload(rgb.data(), width, height, c->texmode, false) != Succeeded)
        return Failed;
    e.pixels = std::move(rgb);
    e.width = width;
    e.height = height;
    // GL now holds just these pixels, so an upload still owed for the old ones is dropped.
    e.changed = false;
    return Succeeded;
}

// The low byte is red: a background of 0x00FF8000 gives 0, 128, 255.
static void bg_rgb(struct wbinding *w, unsigned char *p)
{
    uint32_t bg = w->context->bg;   /* 0x00BBGGRR */
    p[0] = bg & 0xFF;
    p[1] = (bg >> 8) & 0xFF;
    p[2] = (bg >> 16) & 0xFF;
}

/* Palette pixels: the image's top row is the buffer's last. */
static int textureimg(struct wbinding *w, int width, int height, const struct palentry *pal, const unsigned char *px,
                      size_t n)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    unsigned char bg[3];
    bg_rgb(w, bg);
    // Filling starts at the last buffer row and works down to row 0. In an image 4 wide and 3 high
    // the first pixel lands at byte (2 * 4 + 0) * 3 = 24.
    int x = 0, row = height - 1;
    for (size_t i = 0; i < n && row >= 0; i++) {
        const struct palentry &e = pal[px[i]];
        unsigned char *d = &rgb[(size_t(row) * size_t(width) + size_t(x)) * 3];
        if (e.valid) {
            // Palette colours have 16 bits a channel; dividing by 256 keeps the high byte, so
            // 65535 becomes 255.
            d[0] = (unsigned char)(e.red / 256);
            d[1] = (unsigned char)(e.green / 256);
            d[2] = (unsigned char)(e.blue / 256);
        } else if (e.transparent) {
            std::memcpy(d, bg, 3);
        } else {
            // Takes no column. imagestr passes its pixel text as it stands, and the blanks and
            // commas in it that have no palette entry are dropped here.
            continue;
        }
        if (++x == width) {
            x = 0;
            row--;
        }
    }
    // Completes a row that was begun but not filled. Text from imagestr has been checked to hold
    // whole rows, so it ends with x at 0 and nothing is added.
    for (; row >= 0 && x > 0 && x < width; x++)
        std::memcpy(&rgb[(size_t(row) * size_t(width) + size_t(x)) * 3], bg, 3);
    return store_current(w, std::move(rgb), width, height);
}

/* Bilevel rows: each row's digits fill it from the right, set bits in the
   foreground, clear bits in the background.  A texture has nothing under
   it to show through, so "~" clears to the background as "#" does. */
static int bltex(struct wbinding *w, int width, int height, const char *digits, size_t n)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    unsigned char fg[3], bg[3];
    uint32_t f = w->context->fg;
    fg[0] = f & 0xFF;
    fg[1] = (f >> 8) & 0xFF;
    fg[2] = (f >> 16) & 0xFF;
    bg_rgb(w, bg);
    // Four columns to a digit, rounded up: a width of 10 takes 3 digits a row.
    int perrow = (width + 3) / 4;
    int row = 0, k = 0;
    for (size_t i = 0; i < n && row < height; i++) {
        int c = static_cast<unsigned char>(digits[i]);
        int v;
        // Other characters are the blanks and commas that imagestr let through; they are passed
        // over without using up a digit position.
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        /* Digit k of the row holds columns from 4 * (perrow - 1 - k) up. */
        int base = 4 * (perrow - 1 - k);
        for (int b = 3; b >= 0; b--) {
            // Bit b is column base + b, so a digit's lowest bit is its leftmost pixel. With a
            // width of 10 the first digit has base 8: bits 0 and 1 set columns 8 and 9, while bits
            // 2 and 3 would be columns 10 and 11 and are dropped.
            int col = base + b;
            if (col >= width)
                continue;
            unsigned char *d = &rgb[(size_t(height - 1 - row) * size_t(width) + size_t(col)) * 3];
            std::memcpy(d, (v >> b) & 1 ? fg : bg, 3);
        }
        if (++k == perrow) {
            k = 0;
            row++;
        }
    }
    return store_current(w, std::move(rgb), width, height);
}

// Works up to an end pointer because the text comes with a length and is not taken to be
// terminated.
static const char *skip_blank(const char *s, const char *end)
{
    while (s < end && (*s == ' ' || *s == '\t'))
        s++;
    return s;
}

// Takes "width,#digits" or "width,~digits" for bilevel images, and "width,c3,pixels" or
// "width,g16,pixels" for palette ones. The height follows from the amount of data. All checks come
// before the image is stored, so a malformed string leaves the entry as it was.
static int imagestr(struct wbinding *w, const char *s, size_t len)
{
    const char *end = s + len;
    s = skip_blank(s, end);
    long width = 0;
    bool digits = false;
    while (s < end && *s >= '0' && *s <= '9') {
        // Further digits are consumed but no longer added once the value reaches 100000, which
        // keeps a long run from overflowing; the test below then refuses the width.
        if (width < 100000)
            width = width * 10 + (*s - '0');
        s++;
        digits = true;
    }
    s = skip_blank(s, end);
    if (!digits || width == 0 || width >= 100000 || s == end || *s != ',')
        return Failed;
    s = skip_blank(s + 1, end);
    if (s < end && (*s == '#' || *s == '~')) {
        s++;
        const char *d = s;
        size_t n = 0;
        for (; s < end; s++) {
            char c = *s;
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                n++;
            else if (c != ' ' && c != ',')
                return Failed;
        }
        // The digits must make whole rows: at width 10, with 3 digits a row, 6 digits give a
        // height of 2 and 7 are refused.
        size_t perrow = size_t(width + 3) / 4;
        if (n == 0 || n % perrow != 0)
            return Failed;
        return bltex(w, int(width), int(n / perrow), d, size_t(end - d));
    }
    if (s == end || (*s != 'c' && *s != 'g'))
        return Failed;
    char kind = *s++;
    int num = 0;
    // Stops after at most four digits, so the number cannot overflow.
    while (s < end && *s >= '0' && *s <= '9' && num < 1000)
        num = num * 10 + (*s++ - '0');
    s = skip_blank(s, end);
    // One number carries both kinds of palette: c3 becomes 3 and g16 becomes -16, with 0 for a
    // number out of range.
    int p = kind == 'c' && num >= 1 && num <= 6 ? num : kind == 'g' && num >= 2 && num <= 256 ? -num : 0;
    if (p == 0 || s == end || *s != ',')
        return Failed;
    const struct palentry *table = palsetup(p);
    if (table == nullptr)
        return Failed;
    struct palentry pal[256];
    // Copied because gldisplaypal changes the colours in place, and palsetup's table must not be
    // corrected again with each image.
    std::memcpy(pal, table, sizeof pal);
    // The pixels start right after the comma, with no blanks skipped, since a blank may itself be
    // a pixel in the palette.
    const unsigned char *px = reinterpret_cast<const unsigned char *>(++s);
    size_t count = 0;
    for (; s < end; s++) {
        const struct palentry &e = pal[static_cast<unsigned char>(*s)];
        // The palette is asked before the separators, in step with textureimg, so that both agree
        // on which characters are pixels and the height comes out right.
        if (e.valid || e.transparent)
            count++;
        else if (*s != ' ' && *s != ',')
            return Failed;
    }
    if (count == 0 || count % size_t(width) != 0)
        return Failed;
    gldisplaypal(w, pal);
    return textureimg(w, int(width), int(count / size_t(width)), pal, px, size_t(end - reinterpret_cast<const char *>(px)));
}

void gldisplaypal(struct wbinding *w, struct palentry *pal)
{
    // An unset gamma counts as 2.2. A channel of 32768 then becomes about 47800, while 0 and 65535
    // stay as they are.
    double gamma = w->context->gamma > 0 ? w->context->gamma : 2.2;
    for (int i = 0; i < 256; i++) {
        if (!pal[i].valid)
            continue;
        int32_t *c[3] = {&pal[i].red, &pal[i].green, &pal[i].blue};
        for (int32_t *v : c)
            *v = int32_t(65535 * std::pow(double(*v) / 65535, 1 / gamma));
    }
}

static int fileimage(struct wbinding *w, const char *name)
{
    struct imgdata imd{};
    imd.format = Img_RGB;
    if (readImage(name, &imd) != Succeeded)
        return Failed;
    int rc;
    int width = imd.width, height = imd.height;
    // With a palette the data is one index byte per pixel, otherwise three bytes of RGB.
    if (imd.paltbl != nullptr) {
        rc = textureimg(w, width, height, imd.paltbl, imd.data, size_t(width) * size_t(height));
    } else {
        std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
        size_t rowbytes = size_t(width) * 3;
        // The file's rows run from the top and the entry's from the bottom, so in an image 3 high
        // row 0 goes to row 2.
        for (int r = 0; r < height; r++)
            std::memcpy(&rgb[size_t(height - 1 - r) * rowbytes], imd.data + size_t(r) * rowbytes, rowbytes);
        rc = store_current(w, std::move(rgb), width, height);
    }
    // Both branches have copied the pixels into a buffer of their own, so the reader's data is
    // released whether or not the store succeeded.
    free_imgdata(&imd);
    return rc;
}

/* Finds or loads the entry of a text: the index of a reused entry, -7
   after loading, -5 on failure. */
static int lookup_texture_byname(struct wbinding *w, const char *s, size_t len, int kind, int index)
{
    struct textable *t = textab_of(w);
    struct ctx3d *c = ctx_of(w);
    if (t == nullptr || c == nullptr)
        return Failed;
    // Only file names are looked for, and only when the caller named no entry. With an index given
    // the file is read again into that entry; an image string is loaded anew each time.
    if (kind == 1 && index < 0) {
        for (int i = 0; i < t->count; i++) {
            struct texentry &e = t->entries[size_t(i)];
            if (e.kind == 1 && e.name.size() == len && std::memcmp(e.name.data(), s, len) == 0) {
                bindtexture(w, i);
                return i;
            }
        }
    }
    // Remembered so that a failed load can give the context back its former current texture.
    int previous = c->textureindex;
    int target = index;
    if (target < 0) {
        if (make_enough_texture_space(w) != Succeeded)
            return Failed;
        target = t->count;
    }
    // Set directly rather than through bindtexture, which would refuse a target equal to count.
    // store_current takes the entry from this index.
    c->textureindex = target;
    struct texentry &e = t->entries[size_t(target)];
    gl.BindTexture(GL_TEXTURE_2D, e.texname);
    int rc;
    if (kind == 3) {
        rc = imagestr(w, s, len);
    } else {
        // The reader needs a terminated name, which the text with its length is not; the copy is
        // limited to 1024 characters.
        std::string name(s, std::min<size_t>(len, 1024));
        rc = fileimage(w, name.c_str());
    }
    if (rc != Succeeded) {
        c->textureindex = previous;
        return Failed;
    }
    struct texentry &done = t->entries[size_t(target)];
    done.kind = kind;
    done.name.assign(s, len);
    // current_for turns to this window first when the entry's pixels have to be sent again.
    done.owner = w->state;
    // Counted only now, so a slot whose load failed stays free for the next one.
    if (target == t->count)
        t->count = target + 1;
    return Succeeded;
}

bool make_texture_record(dptr wf, dptr result)
{
    if (!make_record3d(Gl_Texture, "Texture", result))
        return false;
    // Field 3 is the window and field 2, filled by settexture_record, the entry's index;
    // copyarea_to_texture reads both back.
    BlkLoc(*result)->record.fields[3] = *wf;
    return true;
}

int settexture_record(struct wbinding *w, const char *s, long len, dptr rec, int index)
{
    if (ctx_of(w) == nullptr || textab_of(w) == nullptr || !makecurrent(w))
        return Failed;
    const char *p = s, *end = s + len;
    p = skip_blank(p, end);
    int kind = 1;
    // Digits followed by a comma mark an image string. "16,#0F0F" is one, while "16bit.gif" has no
    // comma after its digits and is a file name.
    if (p < end && *p >= '0' && *p <= '9') {
        while (p < end && *p >= '0' && *p <= '9')
            p++;
        p = skip_blank(p, end);
        if (p < end && *p == ',')
            kind = 3;
    }
    int rc = lookup_texture_byname(w, s, size_t(len), kind, index);
    // Failed is -5 and Succeeded -7, so neither can be mistaken for the index of a reused entry,
    // which is 0 or more.
    if (rc == Failed)
        return Failed;
    // The context's index is right both for a reused entry and for a new one. It goes in before
    // the record is appended, as replay binds by it.
    MakeInt(ctx_of(w)->textureindex, &BlkLoc(*rec)->record.fields[2]);
    if (!append_entry(w, rec))
        return Failed;
    return Succeeded;
}

int settexture(struct wbinding *w, const char *s, long len)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return Failed;
    // Until GL is ready the text is only queued, in order and unchecked, so success here does not
    // mean that it names a good image.
    if (w->state == nullptr || !w->state->glready) {
        c->pendingtextures.emplace_back(s, size_t(len));
        return Succeeded;
    }
    Tended<2> t;
    word status = Fs_Read | Fs_Write | Fs_Window | Fs_Window3D;
    struct b_file *f = alcfile(w, status, &emptystr);
    if (f == nullptr)
        return Failed;
    // The file goes into a tended slot before the record is made, because that allocation may
    // collect.
    MakeDesc(D_File, reinterpret_cast<union block *>(f), &t[1]);
    if (!make_texture_record(&t[1], &t[0]))
        return Failed;
    return settexture_record(w, s, len, &t[0], -1);
}

int gettexture(struct wbinding *w, char *buf, size_t size, struct descrip *answer)
{
    struct ctx3d *c = ctx_of(w);
    struct texentry *e = c != nullptr ? tex_entry(w, c->textureindex) : nullptr;
    if (e == nullptr)
        return Failed;
    /* An entry taken from a window has no name: the empty string. */
    if (e->name.size() < size) {
        std::memcpy(buf, e->name.data(), e->name.size());
        buf[e->name.size()] = '\0';
        MakeStr(buf, word(e->name.size()), answer);
        return Succeeded;
    }
    char *p = alcstr(e->name.data(), word(e->name.size()));
    if (p == nullptr)
        return Failed;
    MakeStr(p, word(e->name.size()), answer);
    return Succeeded;
}

int texwindow(struct wbinding *w, struct wbinding *src, int index)
{
    struct textable *t = textab_of(w);
    struct ctx3d *c = ctx_of(w);
    struct wstate *ss = src->state;
    // An index equal to count is allowed for a new entry, provided that the slot exists, so the
    // caller makes room first.
    if (t == nullptr || c == nullptr || ss == nullptr || index < 0 || size_t(index) >= t->entries.size())
        return Failed;
    int width = ss->width, height = ss->height;
    if (width <= 0 || height <= 0)
        return Failed;
    std::vector<unsigned char> rgb;
    try {
        rgb.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc &) {
        return Failed;
    }
    if (ctx_of(src) != nullptr && ss->glsurf != nullptr) {
        /* A 3D source is read from the picture drawn last, already
           bottom-up. */
        if (!makecurrent(src))
            return Failed;
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadBuffer(GL_BACK);
        gl.ReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    } else {
        // A pixmap smaller than the window would be read past its end below.
        if (ss->pixmapwidth < width || ss->pixmapheight < height)
            return Failed;
        for (int y = 0; y < height; y++) {
            const uint32_t *row = &ss->pixmap[size_t(y) * size_t(ss->pixmapwidth)];
            unsigned char *d = &rgb[size_t(height - 1 - y) * size_t(width) * 3];
            for (int x = 0; x < width; x++, d += 3) {
                // Pixmap words are 0x00RRGGBB, the reverse of the context's colours.
                d[0] = (row[x] >> 16) & 0xFF;
                d[1] = (row[x] >> 8) & 0xFF;
                d[2] = row[x] & 0xFF;
            }
        }
    }
    // Reading a 3D source made that window's context current; the upload has to go through w's.
    if (!makecurrent(w))
        return Failed;
    int previous = c->textureindex;
    c->textureindex = index;
    if (store_current(w, std::move(rgb), width, height) != Succeeded) {
        c->textureindex = previous;
        return Failed;
    }
    struct texentry &e = t->entries[size_t(index)];
    // Kind 0 and an empty name keep a later search by file name from finding an entry that no
    // longer holds that file.
    e.kind = 0;
    e.name.clear();
    e.owner = w->state;
    if (index == t->count)
        t->count = index + 1;
    return Succeeded;
}

/* ---- the texture mode and coordinates ---------------------------------- */

void apply_texmode(struct ctx3d *c, int mode)
{
    // GL is touched only when the mode leaves or reaches 0. Going from blend to modulate just
    // records the mode, which store_current passes on with the next image.
    if (c->texmode == 0 && mode != 0)
        gl.Enable(GL_TEXTURE_2D);
    else if (c->texmode != 0 && mode == 0)
        gl.Disable(GL_TEXTURE_2D);
    c->texmode = mode;
}

int settexmode(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return RunError;
    makecurrent(w);
    Tended<1> t;
    // The list is begun before the word is examined, but an unknown word returns before anything
    // is applied or appended.
    if (create3Dlisthdr(&t[0], "texmode", 3) != Succeeded)
        return RunError;
    int mode = std::strcmp(s, "on") == 0 || std::strcmp(s, "replace") == 0 ? GL_REPLACE
               : std::strcmp(s, "blend") == 0                                ? GL_BLEND
               : std::strcmp(s, "modulate") == 0                             ? GL_MODULATE
               : std::strcmp(s, "off") == 0                                  ? 0
                                                                             : -1;
    if (mode < 0)
        return RunError;
    apply_texmode(c, mode);
    descrip v;
    // The number is recorded rather than the word, with 0 for off.
    MakeInt(mode, &v);
    if (c_put(&t[0], &v) == nullptr || !append_entry(w, &t[0]))
        return RunError;
    return Succeeded;
}

// GL_REPLACE reads back as "on", so a mode set with "replace" is answered by its other name.
const char *texmode_word(int mode)
{
    switch (mode) {
    case 0: return "off";
    case GL_BLEND: return "blend";
    case GL_REPLACE: return "on";
    case GL_MODULATE: return "modulate";
    default: return "unknown texture mode";
    }
}

void applyAutomaticTextureCoords(int on)
{
    if (on) {
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
    } else {
        gl.Disable(GL_TEXTURE_GEN_S);
        gl.Disable(GL_TEXTURE_GEN_T);
    }
}

// Takes "auto" or a comma-separated list of numbers. The display list entry holds 1 after its
// header for automatic coordinates, or 0 followed by an array of reals.
int settexcoords(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return RunError;
    makecurrent(w);
    Tended<2> t;
    if (create3Dlisthdr(&t[0], "Texcoord", 4) != Succeeded)
        return RunError;
    while (*s == ' ' || *s == '\t')
        s++;
    descrip v;
    if (std::strcmp(s, "auto") == 0) {
        applyAutomaticTextureCoords(1);
        c->texcoordsauto = 1;
        MakeInt(1, &v);
        if (c_put(&t[0], &v) == nullptr || !append_entry(w, &t[0]))
            return RunError;
        return Succeeded;
    }
    if (!(*s >= '0' && *s <= '9'))
        return RunError;
    std::vector<double> vals;
    for (const char *p = s;;) {
        // atof stops at the comma, so "0,0,1,0.5" yields four values, that is two pairs.
        vals.push_back(std::atof(p));
        p = std::strchr(p, ',');
        if (p == nullptr)
            break;
        p++;
    }
    // The values are S and T pairs, so an odd count is an error, found before GL or the context is
    // changed.
    if (vals.size() % 2 != 0)
        return RunError;
    MakeInt(0, &v);
    if (c_put(&t[0], &v) == nullptr)
        return RunError;
    applyAutomaticTextureCoords(0);
    c->texcoordsauto = 0;
    if (list_to_realarray(&nulldesc, &t[1], 0, word(vals.size()), 1) != Succeeded)
        return RunError;
    if (!vals.empty())
        std::memcpy(BlkLoc(t[1])->list.listhead->realarray.a, vals.data(), vals.size() * sizeof(double));
    // The context keeps its own copy, which gettexcoords prints.
    c->texcoords = vals;
    if (c_put(&t[0], &t[1]) == nullptr || !append_entry(w, &t[0]))
        return RunError;
    return Succeeded;
}

void gettexcoords(struct ctx3d *c, char *buf, size_t size)
{
    std::string out;
    char one[64];
    for (size_t i = 0; i < c->texcoords.size(); i++) {
        double v = c->texcoords[i];
        // Whole numbers are written without decimals and others with three places: 0 and 0.5 give
        // "0,0.500".
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            std::snprintf(one, sizeof one, "%d", int(v));
        else
            std::snprintf(one, sizeof one, "%.3f", v);
        if (i > 0)
            out += ',';
        out += one;
    }
    std::snprintf(buf, size, "%s", out.c_str());
}

/* ---- uploads owed by texture canvases ---------------------------------- */

/* The context to upload through: the owner's while it lives, else any
   3D window of the display, since all of them share the names. */
static bool current_for(struct wdisplay *d, struct texentry &e)
{
    // The owner may have been closed since the load, so the lock is held while live_state vouches
    // for the pointer, and only then is its surface looked at.
    winrsc_lock();
    bool live = e.owner != nullptr && live_state(e.owner) && e.owner->glsurf != nullptr;
    winrsc_unlock();
    if (live && makecurrent_state(e.owner))
        return true;
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next)
        if (ws->display == d && ws->glsurf != nullptr && makecurrent_state(ws))
            return true;
    return false;
}

void tex_upload_changed()
{
    for (struct wdisplay *d = wdsplys; d != nullptr; d = d->next) {
        struct textable *t = d->textures;
        if (t == nullptr)
            continue;
        for (int i = 0; i < t->count; i++) {
            struct texentry &e = t->entries[size_t(i)];
            if (!e.changed || e.pixels.empty())
                continue;
            e.changed = false;
            if (!current_for(d, e))
                continue;
            gl.BindTexture(GL_TEXTURE_2D, e.texname);
            // Mode 0 keeps the environment as it is. The size is the one store_current recorded
            // with the entry's last full upload, as replacing requires.
            texture_upload(e.pixels.data(), e.width, e.height, 0, true);
        }
    }
}
