/*
 * Lights and the material of 3D windows: OpenGL's fixed-function lighting
 * of the window's rendering context.  Lights go to OpenGL only and live
 * as long as the context; material and 3D line-width settings are also
 * appended to the display list, because every redraw resets the material
 * and rebuilds it from the list in order with the drawing.  Colours come
 * in the colour language and pass through the context's gamma.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtin.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

void glcolor(struct wcontext *wc, long r, long g, long b, long a, float out[4])
{
    double gamma = wc != nullptr && wc->gamma > 0 ? wc->gamma : 2.2;
    long c[3] = {r, g, b};
    for (int i = 0; i < 3; i++) {
        long v = long(std::pow(double(c[i]) / 65535, 1 / gamma) * 65535);
        out[i] = float(v >> 8) / 255;
    }
    out[3] = float(a) / 65535;
}

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

const char *skip_blanks(const char *s)
{
    while (blank(*s))
        s++;
    return s;
}

bool starts(const char *s, const char *word)
{
    return std::strncmp(s, word, std::strlen(word)) == 0;
}

/* The colour text from s up to ";" or the end, parsed; *end is left at
   the ";" or the end.  false for nothing at all or a refused colour. */
bool colour_upto(struct wbinding *w, const char *s, const char **end, long rgba[4])
{
    const char *e = std::strchr(s, ';');
    if (e == nullptr)
        e = s + std::strlen(s);
    *end = e;
    std::string text(s, size_t(e - s));
    if (text.empty())
        return false;
    return parsecolor(w, text.c_str(), &rgba[0], &rgba[1], &rgba[2], &rgba[3]) == Succeeded;
}

/* The colours OpenGL reports, made linear again for the reader. */
void ungamma(const struct wcontext *wc, float v[4])
{
    double gamma = wc != nullptr && wc->gamma > 0 ? wc->gamma : 2.2;
    for (int i = 0; i < 3; i++)
        v[i] = v[i] < 0 ? 0 : float(std::pow(double(v[i]), gamma));
}

void redraw_later(struct wbinding *w)
{
    struct ctx3d *c = ctx_of(w);
    if (c != nullptr && c->immediate && w->state != nullptr)
        gl3d_want_redraw(w->state);
}

}  // namespace

int setlight(struct wbinding *w, const char *s, int index)
{
    struct ctx3d *ctx = ctx_of(w);
    if (ctx == nullptr || index < 0 || index > 7)
        return Failed;
    /* Without a context yet the text is still checked (the calls do
       nothing), and kept for the canvas. */
    bool live = makecurrent(w);
    const char *text = s;
    GLenum light = GLenum(GL_LIGHT0 + index);
    s = skip_blanks(s);
    if (starts(s, "on")) {
        if (!gl.IsEnabled(light))
            gl.Enable(light);
        if (s[2] != ',' && s[2] != '\0')
            return Failed;
        s += s[2] == ',' ? 3 : 2;
    }
    if (starts(s, "off")) {
        if (gl.IsEnabled(light))
            gl.Disable(light);
        if (s[3] != ',' && s[3] != '\0')
            return Failed;
        s += s[3] == ',' ? 4 : 3;
    }
    for (;;) {
        s = skip_blanks(s);
        if (*s == '\0')
            break;
        static const char *const colours[] = {"ambient", "diffuse", "specular"};
        static const GLenum names[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
        int which = -1;
        for (int i = 0; i < 3; i++)
            if (starts(s, colours[i]))
                which = i;
        if (which >= 0) {
            long rgba[4];
            if (!colour_upto(w, skip_blanks(s + std::strlen(colours[which])), &s, rgba))
                return Failed;
            float v[4];
            glcolor(w->context, rgba[0], rgba[1], rgba[2], rgba[3], v);
            gl.Lightfv(light, names[which], v);
        } else if (starts(s, "position")) {
            s += 8;
            float p[4] = {0, 0, 0, 0};
            for (int i = 0; i < 3; i++) {
                s = skip_blanks(s);
                p[i] = float(std::atof(s));
                const char *e = std::strpbrk(s, i < 2 ? ",;" : ";");
                if (i < 2) {
                    if (e == nullptr || *e != ',')
                        return Failed;
                    s = e + 1;
                } else {
                    s = e != nullptr ? e : s + std::strlen(s);
                }
            }
            gl.Lightfv(light, GL_POSITION, p);
        } else {
            /* No other item is known: the value is malformed. */
            return Failed;
        }
        if (*s == ';')
            s++;
    }
    if (!live)
        ctx->pendinglights.emplace_back(index, text);
    redraw_later(w);
    return Succeeded;
}

int getlight(struct wbinding *w, int index, char *buf, size_t size)
{
    if (ctx_of(w) == nullptr || index < 0 || index > 7 || !makecurrent(w))
        return Failed;
    GLenum light = GLenum(GL_LIGHT0 + index);
    float p[4], a[4], d[4], sp[4];
    gl.GetLightfv(light, GL_POSITION, p);
    gl.GetLightfv(light, GL_AMBIENT, a);
    gl.GetLightfv(light, GL_DIFFUSE, d);
    gl.GetLightfv(light, GL_SPECULAR, sp);
    ungamma(w->context, a);
    ungamma(w->context, d);
    ungamma(w->context, sp);
    std::snprintf(buf, size,
                  "position %.2f,%.2f,%.2f; ambient %.2f,%.2f,%.2f; diffuse %.2f,%.2f,%.2f; specular %.2f,%.2f,%.2f",
                  p[0], p[1], p[2], a[0], a[1], a[2], d[0], d[1], d[2], sp[0], sp[1], sp[2]);
    return Succeeded;
}

/* One material entry ["Fg", 160, property, r, g, b, a] completed and
   appended (t[0] holds the header). */
static bool finish_material(struct wbinding *w, Tended<2> &t, const char *property, const long v[4])
{
    MakeStr(const_cast<char *>(property), word(std::strlen(property)), &t[1]);
    if (c_put(&t[0], &t[1]) == nullptr)
        return false;
    for (int i = 0; i < 4; i++) {
        MakeInt(v[i], &t[1]);
        if (c_put(&t[0], &t[1]) == nullptr)
            return false;
    }
    return append_entry(w, &t[0]);
}

int setmaterials(struct wbinding *w, const char *given)
{
    if (ctx_of(w) == nullptr)
        return Failed;
    if (*given == '\0')
        return Succeeded;
    makecurrent(w);
    /* The entries are allocated as the text is read, and the text may be
       a string of the language that a collection moves: read a copy. */
    std::string copy(given);
    const char *text = copy.c_str();
    const char *s = text;
    static const char *const colours[] = {"ambient", "diffuse", "specular", "emission"};
    static const GLenum names[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    for (;;) {
        Tended<2> t;
        if (create3Dlisthdr(&t[0], "Fg", 7) != Succeeded)
            return RunError;
        s = skip_blanks(s);
        /* A word longer than any property's is no property word. */
        char word[12];
        size_t n = 0;
        const char *p = s;
        while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
            if (n < sizeof word - 1)
                word[n] = *p;
            n++;
            p++;
        }
        word[n < sizeof word ? n : sizeof word - 1] = '\0';
        if (n >= sizeof word)
            word[0] = '\0';
        int which = -1;
        for (int i = 0; i < 4; i++)
            if (std::strcmp(word, colours[i]) == 0)
                which = i;
        if (which >= 0) {
            p = skip_blanks(p);
            long rgba[4];
            if (*p == '\0' || !colour_upto(w, p, &s, rgba))
                return Failed;
            float v[4];
            glcolor(w->context, rgba[0], rgba[1], rgba[2], rgba[3], v);
            gl.Materialfv(GL_FRONT, names[which], v);
            if (!finish_material(w, t, colours[which], rgba))
                return RunError;
        } else if (std::strcmp(word, "shininess") == 0) {
            p = skip_blanks(p);
            if (*p == '\0')
                return Failed;
            double sh = std::atof(p);
            s = std::strchr(p, ';');
            if (s == nullptr)
                s = p + std::strlen(p);
            gl.Materialf(GL_FRONT, GL_SHININESS, GLfloat(sh));
            const long v[4] = {long(sh), 0, 0, 0};
            if (!finish_material(w, t, "shininess", v))
                return RunError;
        } else {
            /* A plain colour: the whole text, which is the 2D foreground
               as well. */
            long rgba[4];
            if (setfg(w, text) != Succeeded ||
                parsecolor(w, text, &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != Succeeded)
                return Failed;
            float v[4];
            glcolor(w->context, rgba[0], rgba[1], rgba[2], rgba[3], v);
            gl.Color4fv(v);
            gl.Materialfv(GL_FRONT, GL_DIFFUSE, v);
            if (!finish_material(w, t, "diffuse", rgba))
                return RunError;
            s = text + std::strlen(text);
        }
        if (*s == '\0')
            return Succeeded;
        if (*s != ';')
            return Failed;
        s++;
        if (*skip_blanks(s) == '\0')
            return Succeeded;
    }
}

int getmaterials(struct wbinding *w, char *buf, size_t size)
{
    if (ctx_of(w) == nullptr || !makecurrent(w)) {
        if (size > 0)
            buf[0] = '\0';
        return Failed;
    }
    float e[4], a[4], d[4], sp[4], sh = 0;
    gl.GetMaterialfv(GL_FRONT, GL_EMISSION, e);
    gl.GetMaterialfv(GL_FRONT, GL_AMBIENT, a);
    gl.GetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
    gl.GetMaterialfv(GL_FRONT, GL_SPECULAR, sp);
    gl.GetMaterialfv(GL_FRONT, GL_SHININESS, &sh);
    ungamma(w->context, e);
    ungamma(w->context, a);
    ungamma(w->context, d);
    ungamma(w->context, sp);
    std::snprintf(buf, size,
                  "ambient %.2f,%.2f,%.2f; diffuse %.2f,%.2f,%.2f; specular %.2f,%.2f,%.2f; emission %.2f,%.2f,%.2f; "
                  "shininess %.2f",
                  a[0], a[1], a[2], d[0], d[1], d[2], sp[0], sp[1], sp[2], e[0], e[1], e[2], double(sh));
    return Succeeded;
}

void determinematerial(struct wbinding *w, const char *property, size_t len, long r, long g, long b, long a)
{
    std::string p(property, len);
    float v[4];
    glcolor(w->context, r, g, b, a, v);
    if (p == "ambient")
        gl.Materialfv(GL_FRONT, GL_AMBIENT, v);
    else if (p == "diffuse")
        gl.Materialfv(GL_FRONT, GL_DIFFUSE, v);
    else if (p == "specular")
        gl.Materialfv(GL_FRONT, GL_SPECULAR, v);
    else if (p == "emission")
        gl.Materialfv(GL_FRONT, GL_EMISSION, v);
    else if (p == "shininess")
        gl.Materialf(GL_FRONT, GL_SHININESS, GLfloat(r));
    else if (p == "none")
        gl.Color4fv(v);
}

int setlinewidth3D(struct wbinding *w, int width)
{
    struct ctx3d *c = ctx_of(w);
    /* A negative width fails the assignment rather than raising. */
    if (c == nullptr || width < 0)
        return Failed;
    makecurrent(w);
    w->context->linewidth = width;
    c->linewidth = width;
    gl.LineWidth(GLfloat(width));
    Tended<1> t;
    if (create3Dlisthdr(&t[0], "linewidth", 3) != Succeeded)
        return RunError;
    descrip v;
    MakeInt(width, &v);
    if (c_put(&t[0], &v) == nullptr || !append_entry(w, &t[0]))
        return RunError;
    return Succeeded;
}
