/*
 * 3D contexts and their camera: the settings a 3D graphics context starts
 * with, the OpenGL state of a new canvas, the projection, and the camera,
 * dimension and tessellation attributes.  Settings that drawing depends on
 * are also appended to the display list, so a redraw restores them in
 * order with the drawing.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/builtin.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

// Turns attribute texts into fields of a context's ctx3d and into OpenGL state, and reads the
// fields back as text. Opening takes two steps: gl3d_new_context makes the ctx3d and its display
// list, then gl3d_make_canvas makes the surface, sets its GL state and applies what was set in
// between. ctx_of is the gate: it answers null for a binding without a 3D context, and the setters
// then report an error. dim, normode, slices, rings and the selection mode pass through
// set_recorded into the display list; the eye, field of view and buffering stay in the ctx3d
// alone. GL calls act on the current GL context, so makecurrent has to come before them.
struct ctx3d *ctx_of(struct wbinding *w)
{
    return w != nullptr && w->context != nullptr ? w->context->ctx3d : nullptr;
}

// Can be called again: an existing ctx3d is kept with its settings. Allocation does not throw, so
// lack of memory for the struct comes back as Failed, with is3d still unset.
int init_3dcontext(struct wcontext *wc)
{
    if (wc->ctx3d == nullptr)
        wc->ctx3d = new (std::nothrow) ctx3d();
    if (wc->ctx3d == nullptr)
        return Failed;
    wc->ctx3d->selnames.reserve(256);
    wc->is3d = 1;
    return Succeeded;
}

void free_3dcontext(struct wcontext *wc)
{
    delete wc->ctx3d;
    // With the pointer cleared, ctx_of answers null from here on and a second call deletes
    // nothing.
    wc->ctx3d = nullptr;
}

/* A clone copies the camera, dim and texture settings; its selection
   names start empty in a buffer of its own, so neither context can free
   what the other reads. */
int clone_3dsettings(const struct wcontext *from, struct wcontext *to)
{
    const struct ctx3d *f = from->ctx3d;
    // A source without a 3D context fails before the target is touched. A target that already has
    // a ctx3d keeps it, so fields not copied below, such as fov, normode and slices, hold what the
    // target had, or the defaults if it was just made.
    if (f == nullptr || init_3dcontext(to) != Succeeded)
        return Failed;
    struct ctx3d *t = to->ctx3d;
    std::memcpy(t->eyeup, f->eyeup, sizeof t->eyeup);
    std::memcpy(t->eyepos, f->eyepos, sizeof t->eyepos);
    std::memcpy(t->eyedir, f->eyedir, sizeof t->eyedir);
    t->dim = f->dim;
    t->texcoordsauto = f->texcoordsauto;
    t->texmode = f->texmode;
    t->texcoords = f->texcoords;
    return Succeeded;
}

// Half the width and height of the view at the near plane, which both Frustum calls put at 0.25;
// the factor here and that distance must change together. Sizes below 1 count as 1, so neither
// division meets zero.
void gl_view_extent(struct wbinding *w, int width, int height, double *hw, double *hh)
{
    struct ctx3d *c = ctx_of(w);
    double a = c != nullptr ? c->fov : 0;
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    // fov is the full vertical angle in degrees, so a * pi / 360 is half of it in radians. For fov
    // 90 in an 800 by 400 window, hh is 0.25 * tan(45 degrees) = 0.25 and hw is 0.5. Without a
    // usable fov the width is fixed instead: hw 0.125 and hh 0.0625 for the same window.
    if (a > 0 && a < 180) {
        *hh = 0.25 * std::tan(a * M_PI / 360);
        *hw = *hh * width / height;
    } else {
        *hw = 0.125;
        *hh = 0.125 * height / width;
    }
}

// Needs a state and a current GL context; setfov makes it current first. The matrix mode goes back
// to modelview so that later transforms do not land in the projection.
void apply_projection(struct wbinding *w)
{
    struct wstate *ws = w->state;
    double hw, hh;
    gl_view_extent(w, ws->width, ws->height, &hw, &hh);
    gl.Viewport(0, 0, ws->width, ws->height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Frustum(-hw, hw, -hh, hh, 0.25, 50000);
    gl.MatrixMode(GL_MODELVIEW);
}

void erasetocolor(int r, int g, int b)
{
    // The clear colour stays set in GL, so later clears use it too. Depth is cleared along with
    // colour, or old depths would hide what is drawn next.
    gl.ClearColor(GLfloat(r) / 256, GLfloat(g) / 256, GLfloat(b) / 256, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Expects the canvas's GL context to be current, as gl3d_make_canvas arranges.
int init_3dcanvas(struct wbinding *w)
{
    struct wstate *ws = w->state;
    uint32_t bg = w->context->bg;   /* 0x00BBGGRR */
    gl.Viewport(0, 0, ws->width, ws->height);
    // Red is the low byte: 0x000080FF gives red 1, green 128/255 (about 0.5) and blue 0.
    gl.ClearColor(GLfloat(bg & 0xFF) / 255, GLfloat((bg >> 8) & 0xFF) / 255, GLfloat((bg >> 16) & 0xFF) / 255, 0);
    gl.ShadeModel(GL_SMOOTH);
    if (!textab_create(w))
        return Failed;
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Texture coordinates start out generated; gl3d_make_canvas turns this off again when the
    // context has its own.
    gl.Enable(GL_TEXTURE_GEN_S);
    gl.Enable(GL_TEXTURE_GEN_T);
    gl.Materialf(GL_FRONT, GL_SHININESS, 50);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    // Has GL rescale normals to unit length after the modelview transform; scaled shapes would
    // otherwise be lit wrongly.
    gl.Enable(GL_NORMALIZE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double hw, hh;
    gl_view_extent(w, ws->width, ws->height, &hw, &hh);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Frustum(-hw, hw, -hh, hh, 0.25, 50000);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    // Set last: until then setfov only stores the angle and makes no GL call, and the angle is
    // picked up by gl_view_extent above.
    ws->glready = 1;
    return Succeeded;
}

/*
 * The context's defaults come first and the attribute texts given to open
 * after them, so what the texts set holds in the context and in the
 * display list alike.
 */
int gl3d_new_context(struct wbinding *w)
{
    if (init_3dcontext(w->context) != Succeeded)
        return Failed;
    w->state->is3d = 1;
    return create_display_list(w, 40000);
}

// The order matters: the surface must exist to be made current, and init_3dcanvas must have set
// the GL defaults before the stored settings override them.
int gl3d_make_canvas(struct wbinding *w)
{
    struct wstate *ws = w->state;
    if (!gl_make_surface(ws, ws->width, ws->height) || !makecurrent(w))
        return Failed;
    if (init_3dcanvas(w) != Succeeded)
        return Failed;
    /* Texture settings given to open came before there was a context to
       take them. */
    struct ctx3d *c = ctx_of(w);
    // Only departures from the state init_3dcanvas leaves need a call: 2D texturing is off there
    // and coordinate generation is on.
    if (c->texmode != 0)
        gl.Enable(GL_TEXTURE_2D);
    if (!c->texcoordsauto) {
        gl.Disable(GL_TEXTURE_GEN_S);
        gl.Disable(GL_TEXTURE_GEN_T);
    }
    // The list is moved to a local, so the loop does not walk a member of the context while
    // setlight works on that context. The textures below are handled alike, but a texture that
    // fails ends the opening before the first swap.
    auto lights = std::move(c->pendinglights);
    for (const auto &l : lights)
        setlight(w, l.second.c_str(), l.first);
    auto textures = std::move(c->pendingtextures);
    for (const std::string &t : textures)
        if (settexture(w, t.data(), long(t.size())) != Succeeded)
            return Failed;
    swapbuffers(w, 1);
    return Succeeded;
}

/* ---- camera ------------------------------------------------------------- */

static void redraw_if_immediate(struct wbinding *w)
{
    struct ctx3d *c = ctx_of(w);
    // With immediate off, the new value just waits in the context for a later redraw.
    if (c != nullptr && c->immediate && w->state != nullptr)
        gl3d_want_redraw(w->state);
}

int seteye(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return RunError;
    // The text's order is position, direction, up, the same as the "eye" query prints, so an
    // answer can be given back, rounded to two decimals.
    double *f[9] = {&c->eyepos[0], &c->eyepos[1], &c->eyepos[2], &c->eyedir[0], &c->eyedir[1],
                    &c->eyedir[2], &c->eyeup[0], &c->eyeup[1], &c->eyeup[2]};
    // The blanks in the format match any run of white space, even none, so spaces around the
    // commas are accepted here, unlike in set_triple. Numbers go straight into the context: a text
    // with fewer than nine is an error, but those already read stay.
    int n = std::sscanf(s, " %lf , %lf , %lf , %lf , %lf , %lf , %lf , %lf , %lf ", f[0], f[1], f[2], f[3],
                        f[4], f[5], f[6], f[7], f[8]);
    if (n < 9)
        return RunError;
    if (c->immediate)
        return redraw3D(w) == Failed ? Failed : Succeeded;
    return Succeeded;
}

/* Three numbers joined by bare commas: [-]digits[.digits] or [-].digits.
   Each is stored as it is reached, so a later fault keeps the earlier. */
static int set_triple(struct wbinding *w, double *v, const char *s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        s++;
    // p checks the form of a number while s stays at its start for atof. "1,-.5,2" gives 1, -0.5
    // and 2. White space is skipped only before the first number, so "1, 2,3" stores 1 and then
    // fails at the blank.
    for (int i = 0; i < 3; i++) {
        const char *p = s;
        if (*p == '-')
            p++;
        bool digits = false;
        while (*p >= '0' && *p <= '9') {
            p++;
            digits = true;
        }
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9') {
                p++;
                digits = true;
            }
        }
        // Refuses an empty field, a lone "-" or a lone ".", which atof would read as 0.
        if (!digits)
            return RunError;
        v[i] = std::atof(s);
        if (i < 2) {
            if (*p != ',')
                return RunError;
            p++;
        } else if (*p != '\0') {
            return RunError;
        }
        s = p;
    }
    redraw_if_immediate(w);
    return Succeeded;
}

int seteyepos(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    return c == nullptr ? RunError : set_triple(w, c->eyepos, s);
}

int seteyedir(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    return c == nullptr ? RunError : set_triple(w, c->eyedir, s);
}

int seteyeup(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    return c == nullptr ? RunError : set_triple(w, c->eyeup, s);
}

int setfov(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return Failed;
    char *end;
    double a = std::strtod(s, &end);
    if (end == s)
        return Failed;
    while (*end == ' ' || *end == '\t')
        end++;
    // 0 is allowed and brings back the fixed-width view of gl_view_extent. 180 is not, since half
    // of it is 90 degrees, where the tangent has no finite value.
    if (*end != '\0' || a < 0 || a >= 180)
        return Failed;
    c->fov = a;
    struct wstate *ws = w->state;
    // Before the canvas is ready, or while it has no area, storing the angle is enough and the
    // call still succeeds.
    if (ws != nullptr && ws->glready && ws->width != 0 && ws->height != 0 && makecurrent(w)) {
        apply_projection(w);
        gl3d_want_redraw(ws);
    }
    return Succeeded;
}

/* A setting kept in the context and recorded as a list entry [name,
   code, value]; check answers the value or -1 for a bad text. */
static int set_recorded(struct wbinding *w, const char *entry, int value, int *field)
{
    // The callers fold their range checks into value, so a bad text ends here with neither the
    // field nor the display list changed.
    if (value < 0 || ctx_of(w) == nullptr)
        return RunError;
    makecurrent(w);
    Tended<1> t;
    // Made before the field is set, so failure here leaves the old value. A failure in the append
    // below comes after the field has changed.
    if (create3Dlisthdr(&t[0], entry, 3) != Succeeded)
        return RunError;
    *field = value;
    descrip v;
    MakeInt(value, &v);
    if (c_put(&t[0], &v) == nullptr || !append_entry(w, &t[0]))
        return RunError;
    return Succeeded;
}

int setdim(struct wbinding *w, const char *s)
{
    // atoi gives 0 for a text without a number, which the range check turns into -1 and so into an
    // error; setslices and setrings rely on the same.
    int d = std::atoi(s);
    struct ctx3d *c = ctx_of(w);
    return c == nullptr ? RunError : set_recorded(w, "dim", d >= 1 && d <= 4 ? d : -1, &c->dim);
}

int setnormode(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    // gl3d_query maps these codes back to the words, so the two must agree.
    int v = std::strcmp(s, "on") == 0 ? 2 : std::strcmp(s, "auto") == 0 ? 1 : std::strcmp(s, "off") == 0 ? 0 : -1;
    return c == nullptr ? RunError : set_recorded(w, "normode", v, &c->normode);
}

int setslices(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    int v = std::atoi(s);
    return c == nullptr ? RunError : set_recorded(w, "slices", v > 0 ? v : -1, &c->slices);
}

int setrings(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    int v = std::atoi(s);
    return c == nullptr ? RunError : set_recorded(w, "rings", v > 0 ? v : -1, &c->rings);
}

int setselectionmode(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    int v = std::strcmp(s, "on") == 0 ? 1 : std::strcmp(s, "off") == 0 ? 0 : -1;
    // Tested here as well as in set_recorded, so that a bad word does not set selectionenabled. A
    // valid "off" does set it; only selectionmode tells on from off.
    if (c == nullptr || v < 0)
        return RunError;
    c->selectionenabled = 1;
    return set_recorded(w, "Pick", v, &c->selectionmode);
}

int setbuffermode(struct wbinding *w, int on)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr && w->state != nullptr && w->state->kind == 4) {
        w->context->texbuffer = on ? 1 : 0;
        return Succeeded;
    }
    if (c == nullptr)
        return Failed;
    // Stored inverted: buffering on means immediate off. This setting is not recorded in the
    // display list.
    c->immediate = on ? 0 : 1;
    return Succeeded;
}

static const char *gl_text(GLenum name)
{
    // GetString answers null on an error, and a null must not reach the %s in gl3d_query.
    const GLubyte *s = gl.GetString(name);
    return s != nullptr ? reinterpret_cast<const char *>(s) : "";
}

// Answers as text in buf, cut to size by snprintf; an unknown name fails and leaves buf as it was.
int gl3d_query(struct wbinding *w, const char *name, char *buf, int size)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return Failed;
    size_t n = size_t(size);
    if (std::strcmp(name, "dim") == 0)
        std::snprintf(buf, n, "%d", c->dim);
    else if (std::strcmp(name, "slices") == 0)
        std::snprintf(buf, n, "%d", c->slices);
    else if (std::strcmp(name, "rings") == 0)
        std::snprintf(buf, n, "%d", c->rings);
    else if (std::strcmp(name, "eye") == 0)
        std::snprintf(buf, n, "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", c->eyepos[0], c->eyepos[1],
                      c->eyepos[2], c->eyedir[0], c->eyedir[1], c->eyedir[2], c->eyeup[0], c->eyeup[1],
                      c->eyeup[2]);
    else if (std::strcmp(name, "eyepos") == 0)
        std::snprintf(buf, n, "%.2f,%.2f,%.2f", c->eyepos[0], c->eyepos[1], c->eyepos[2]);
    else if (std::strcmp(name, "eyedir") == 0)
        std::snprintf(buf, n, "%.2f,%.2f,%.2f", c->eyedir[0], c->eyedir[1], c->eyedir[2]);
    else if (std::strcmp(name, "eyeup") == 0)
        std::snprintf(buf, n, "%.2f,%.2f,%.2f", c->eyeup[0], c->eyeup[1], c->eyeup[2]);
    else if (std::strcmp(name, "fovangle") == 0)
        std::snprintf(buf, n, "%g", c->fov);
    else if (std::strcmp(name, "normode") == 0)
        std::snprintf(buf, n, "%s", c->normode == 0 ? "off" : c->normode == 2 ? "on" : "auto");
    else if (std::strcmp(name, "buffer") == 0)
        std::snprintf(buf, n, "%s", c->immediate ? "off" : "on");
    else if (std::strcmp(name, "pick") == 0)
        std::snprintf(buf, n, "%s", c->selectionmode ? "on" : "off");
    else if (std::strcmp(name, "meshmode") == 0)
        std::snprintf(buf, n, "%s", meshmode_word(c->meshmode) ? meshmode_word(c->meshmode) : "");
    else if (std::strcmp(name, "glversion") == 0 || std::strcmp(name, "glvendor") == 0 ||
             std::strcmp(name, "glrenderer") == 0) {
        // These strings belong to the current GL context, so the window's own must be current
        // before asking.
        if (!makecurrent(w))
            return Failed;
        // Tells the three names apart by their letters from the third on: "ver" is the version,
        // another "v" the vendor, and what remains the renderer.
        GLenum e = name[2] == 'v' && name[3] == 'e' && name[4] == 'r' ? GL_VERSION
                   : name[2] == 'v'                                   ? GL_VENDOR
                                                                      : GL_RENDERER;
        std::snprintf(buf, n, "%s", gl_text(e));
    } else
        return Failed;
    return Succeeded;
}

/* The attribute table names 3D queries by their codes. */
int get3dattrib(struct wbinding *w, int code, char *buf, size_t size, long *n)
{
    const char *name = si_i2s(attribs, code);
    struct ctx3d *c = ctx_of(w);
    if (name == nullptr || c == nullptr)
        return Failed;
    // These three answer as a number in *n and leave buf alone; the others answer as text in buf
    // and leave *n alone. The first letter is enough to pick the field, as the names begin with d,
    // s and r.
    if (std::strcmp(name, "dim") == 0 || std::strcmp(name, "slices") == 0 || std::strcmp(name, "rings") == 0) {
        *n = name[0] == 'd' ? c->dim : name[0] == 's' ? c->slices : c->rings;
        return Succeeded;
    }
    if (std::strcmp(name, "texmode") == 0) {
        std::snprintf(buf, size, "%s", texmode_word(c->texmode));
        return Succeeded;
    }
    if (std::strcmp(name, "texcoord") == 0) {
        if (c->texcoordsauto)
            std::snprintf(buf, size, "auto");
        else
            gettexcoords(c, buf, size);
        return Succeeded;
    }
    return gl3d_query(w, name, buf, int(size));
}
