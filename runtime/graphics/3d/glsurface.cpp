/*
 * Rendering contexts and surfaces of 3D windows.  Every 3D window draws
 * into an off-screen pbuffer of its canvas size through a context of the
 * surfaceless EGL platform, so 3D programs run the same with an X server
 * or none; the picture is read back into the window's canvas, which the
 * back end shows like any other.  All contexts are made with one share
 * list, so names made in one (textures) hold in every other.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/wrecords.h"

struct gl3d_surface {
    EGLContext context;
    EGLSurface surface;
    int width, height;
};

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
    ws->glsurf = new gl3d_surface{c, s, w, h};
    return true;
}

bool makecurrent_state(struct wstate *ws)
{
    if (ws == nullptr || ws->glsurf == nullptr)
        return false;
    struct gl3d_surface *g = ws->glsurf;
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
    wstate_dirty(ws, 0, 0, cw, ch);
}

void free_3dsurface(struct wstate *ws)
{
    struct gl3d_surface *g = ws->glsurf;
    if (g == nullptr)
        return;
    ws->glsurf = nullptr;
    if (eglGetCurrentContext() == g->context)
        eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(egl_display, g->surface);
    /* The share root lives on for the windows still to come. */
    if (g->context != share_root)
        eglDestroyContext(egl_display, g->context);
    delete g;
}
