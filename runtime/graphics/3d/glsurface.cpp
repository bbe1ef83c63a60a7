/*
 * Rendering contexts and surfaces of 3D windows.  On X11 a 3D window is
 * made with a GLX visual (RGBA, double buffered, 8 bits a channel, 16
 * depth bits) and drawn on directly, or into a GLX pbuffer while its
 * canvas is hidden; elsewhere (the null back end, or an X server without
 * GLX) it draws into a pbuffer of the surfaceless EGL platform, so 3D
 * programs run without any X server.  After each redraw the picture is
 * read from the back buffer into the window's canvas, so the canvas holds
 * what is shown; a surface of EGL is shown through that canvas.  All
 * contexts of a kind share one list, so names made in one (textures) hold
 * in every other.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

struct gl3d_surface {
    EGLContext context;
    EGLSurface surface;
    int width, height;
    /* GLX: the context and what it draws on, the window itself or a
       pbuffer of its own. */
    GLXContext glx;
    GLXDrawable drawable;
    bool pbuffer;
};

/* GLX speaks over a connection of its own, so its calls never wait for
   the back end's lock; X window ids hold across connections. */
static Display *glx_display;
static GLXFBConfig glx_config;
static GLXContext glx_share;
static int glx_state;   /* 0 not tried, 1 usable, -1 not */

static bool glx_start()
{
    if (glx_state != 0)
        return glx_state > 0;
    glx_state = -1;
    Display *d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    int eb, ev;
    const int attrs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                         GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                         GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, True, None};
    int n = 0;
    GLXFBConfig *c = glXQueryExtension(d, &eb, &ev) ? glXChooseFBConfig(d, DefaultScreen(d), attrs, &n) : nullptr;
    if (c == nullptr || n < 1) {
        if (c != nullptr)
            XFree(c);
        XCloseDisplay(d);
        return false;
    }
    glx_config = c[0];
    XFree(c);
    glx_display = d;
    glx_state = 1;
    return true;
}

/* The visual is the GL's choice, so it is made before the window. */
plat_window *gl3d_create_window(const plat_backend *b, void *cookie, const char *title, int x, int y, int w, int h)
{
    if (b->create_visual != nullptr && glx_start()) {
        XVisualInfo *vi = glXGetVisualFromFBConfig(glx_display, glx_config);
        if (vi != nullptr) {
            plat_window *pw = b->create_visual(cookie, title, x, y, w, h, vi->visualid, vi->depth);
            XFree(vi);
            if (pw != nullptr)
                return pw;
        }
    }
    return b->create(cookie, title, x, y, w, h);
}

static GLXPbuffer glx_pbuffer(int w, int h)
{
    const int attrs[] = {GLX_PBUFFER_WIDTH, w < 1 ? 1 : w, GLX_PBUFFER_HEIGHT, h < 1 ? 1 : h, None};
    return glXCreatePbuffer(glx_display, glx_config, attrs);
}

/* A GLX surface for a window made with the GL's visual; false to fall
   back to EGL. */
static bool glx_surface(struct wstate *ws, int w, int h)
{
    const plat_backend *b = window_backend();
    if (glx_state <= 0 || b == nullptr || b->native_id == nullptr || ws->nativewindow == nullptr)
        return false;
    GLXContext c = glXCreateNewContext(glx_display, glx_config, GLX_RGBA_TYPE, glx_share, True);
    if (c == nullptr)
        return false;
    bool hidden = (ws->status.load() & Ws_HiddenCanvas) != 0;
    GLXDrawable d = hidden ? glx_pbuffer(w, h) : GLXDrawable(b->native_id(ws->nativewindow));
    if (d == 0 || !glXMakeContextCurrent(glx_display, d, d, c)) {
        glXMakeContextCurrent(glx_display, None, None, nullptr);
        if (hidden && d != 0)
            glXDestroyPbuffer(glx_display, d);
        glXDestroyContext(glx_display, c);
        return false;
    }
    if (glx_share == nullptr)
        glx_share = c;
    ws->glsurf = new gl3d_surface{EGL_NO_CONTEXT, EGL_NO_SURFACE, w, h, c, d, hidden};
    return true;
}

static bool glx_current(struct wstate *ws)
{
    struct gl3d_surface *g = ws->glsurf;
    /* A window destroyed under its context is drawn on no more. */
    if (!g->pbuffer && ws->nativewindow == nullptr)
        return false;
    if (g->pbuffer && (g->width != ws->width || g->height != ws->height)) {
        GLXPbuffer p = glx_pbuffer(ws->width, ws->height);
        if (p != 0) {
            glXMakeContextCurrent(glx_display, None, None, nullptr);
            glXDestroyPbuffer(glx_display, g->drawable);
            g->drawable = p;
        }
    }
    g->width = ws->width;
    g->height = ws->height;
    if (glXGetCurrentContext() == g->glx && glXGetCurrentDrawable() == g->drawable)
        return true;
    return glXMakeContextCurrent(glx_display, g->drawable, g->drawable, g->glx);
}

bool gl3d_shows_itself(struct wstate *ws)
{
    return ws->glsurf != nullptr && ws->glsurf->glx != nullptr && !ws->glsurf->pbuffer;
}

static EGLDisplay egl_display = EGL_NO_DISPLAY;
static EGLConfig egl_config;
/* The first context made: the share list of every later one. */
static EGLContext share_root = EGL_NO_CONTEXT;

static bool egl_start()
{
    if (egl_display != EGL_NO_DISPLAY)
        return true;
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr)
        return false;
    EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
        return false;
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                            EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(d, attrs, &egl_config, 1, &n) || n < 1 || !eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(d);
        return false;
    }
    egl_display = d;
    return true;
}

static EGLSurface new_pbuffer(int w, int h)
{
    const EGLint attrs[] = {EGL_WIDTH, w < 1 ? 1 : w, EGL_HEIGHT, h < 1 ? 1 : h, EGL_NONE};
    return eglCreatePbufferSurface(egl_display, egl_config, attrs);
}

bool gl_make_surface(struct wstate *ws, int w, int h)
{
    if (glx_surface(ws, w, h))
        return true;
    if (!egl_start())
        return false;
    EGLContext c = eglCreateContext(egl_display, egl_config, share_root, nullptr);
    if (c == EGL_NO_CONTEXT)
        return false;
    EGLSurface s = new_pbuffer(w, h);
    if (s == EGL_NO_SURFACE) {
        eglDestroyContext(egl_display, c);
        return false;
    }
    if (share_root == EGL_NO_CONTEXT)
        share_root = c;
    ws->glsurf = new gl3d_surface{c, s, w, h, nullptr, 0, true};
    return true;
}

bool makecurrent_state(struct wstate *ws)
{
    if (ws == nullptr || ws->glsurf == nullptr)
        return false;
    struct gl3d_surface *g = ws->glsurf;
    if (g->glx != nullptr)
        return glx_current(ws);
    /* A canvas that grew gets a surface of its new size first. */
    if (g->width != ws->width || g->height != ws->height) {
        EGLSurface s = new_pbuffer(ws->width, ws->height);
        if (s != EGL_NO_SURFACE) {
            if (eglGetCurrentSurface(EGL_DRAW) == g->surface)
                eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroySurface(egl_display, g->surface);
            g->surface = s;
            g->width = ws->width;
            g->height = ws->height;
        }
    }
    if (eglGetCurrentContext() == g->context && eglGetCurrentSurface(EGL_DRAW) == g->surface)
        return true;
    return eglMakeCurrent(egl_display, g->surface, g->surface, g->context) == EGL_TRUE;
}

bool makecurrent(struct wbinding *w)
{
    return makecurrent_state(w->state);
}

void swapbuffers(struct wbinding *w, int flush)
{
    struct wstate *ws = w->state;
    if (ws == nullptr || ws->glsurf == nullptr || !makecurrent_state(ws))
        return;
    if (flush)
        gl.Flush();
    int cw = std::min(ws->glsurf->width, ws->pixmapwidth), ch = std::min(ws->glsurf->height, ws->pixmapheight);
    struct gl3d_surface *g = ws->glsurf;
    if (cw <= 0 || ch <= 0)
        return;
    std::vector<uint32_t> rgba(size_t(cw) * size_t(ch));
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    /* OpenGL's rows run from the bottom; the canvas's from the top. */
    for (int r = 0; r < ch; r++) {
        const uint8_t *src = reinterpret_cast<const uint8_t *>(&rgba[size_t(ch - 1 - r) * size_t(cw)]);
        uint32_t *dst = &ws->pixmap[size_t(r) * size_t(ws->pixmapwidth)];
        for (int c = 0; c < cw; c++, src += 4)
            dst[c] = (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
    }
    if (gl3d_shows_itself(ws))
        glXSwapBuffers(glx_display, g->drawable);
    else
        wstate_dirty(ws, 0, 0, cw, ch);
}

void free_3dsurface(struct wstate *ws)
{
    struct gl3d_surface *g = ws->glsurf;
    if (g == nullptr)
        return;
    ws->glsurf = nullptr;
    if (g->glx != nullptr) {
        if (glXGetCurrentContext() == g->glx)
            glXMakeContextCurrent(glx_display, None, None, nullptr);
        if (g->pbuffer)
            glXDestroyPbuffer(glx_display, g->drawable);
        if (g->glx != glx_share)
            glXDestroyContext(glx_display, g->glx);
        delete g;
        return;
    }
    if (eglGetCurrentContext() == g->context)
        eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(egl_display, g->surface);
    /* The share root lives on for the windows still to come. */
    if (g->context != share_root)
        eglDestroyContext(egl_display, g->context);
    delete g;
}
