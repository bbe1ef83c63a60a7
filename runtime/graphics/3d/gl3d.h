/*
 * What the rest of the window system asks of 3D windows: opening one,
 * its records' 3D parts, painting, resizing and picking from the message
 * loop, the 3D attributes, and the 3D route of the 2D drawing builtins.
 * Status answers are the internal codes: -7 done, -5 failed, -8 a
 * malformed value (error 145 with the attribute text).
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_3D_GL3D_H
#define VEQENT_RUNTIME_GRAPHICS_3D_GL3D_H

#include "runtime/value.h"
#include "runtime/graphics/fdraw3d.h"

struct wbinding;
struct wstate;
struct wcontext;
struct plat_backend;
struct plat_window;

/* ---- records and lifecycle (wrecords.cpp, wopen.cpp) ------------------ */

/* The 3D parts of a new window, in two steps: the context's settings and
   an empty display list before the attribute texts are applied, then,
   once the native window exists, a rendering surface of the canvas size,
   made current and prepared.  -7, or -5 (open then fails). */
int gl3d_new_context(struct wbinding *w);
int gl3d_make_canvas(struct wbinding *w);
/* The native window of a 3D window, of the visual its GL needs. */
struct plat_window *gl3d_create_window(const struct plat_backend *b, void *cookie, const char *title, int x, int y,
                                       int w, int h);
/* Whether the window shows its GL picture itself, so its canvas is not
   to be presented over it. */
bool gl3d_shows_itself(struct wstate *ws);
/* Called as the records go (the caller holds the resource lock). */
void free_3dsurface(struct wstate *ws);
void free_3dcontext(struct wcontext *wc);
/* The 3D settings of a clone's new context (clone_context): the camera,
   dim and texture settings copied, a selection name buffer of its own.
   -7, or -5 when none can be had. */
int clone_3dsettings(const struct wcontext *from, struct wcontext *to);

/* ---- message loop (wmsgloop.cpp) ---------------------------------------- */

/* The window must be drawn again: once, at the next present. */
void gl3d_want_redraw(struct wstate *ws);
/* Before canvases are shown: every owed redraw runs now. */
void gl3d_run_redraws();
/* The client area changed size: surface, viewport and frustum follow. */
void gl3d_resized(struct wstate *ws);
/* A button went down at (x, y): the selection pass, after the press was
   queued, when picking was asked for. */
void gl3d_pressed(struct wstate *ws);

/* ---- attributes ---------------------------------------------------------- */

/* The setters and get3dattrib are declared in wcontext.h; this answers a
   query by the attribute's name (dim, eye, eyepos, eyedir, eyeup,
   fovangle, slices, rings, pick, normode, buffer, meshmode, glversion,
   glvendor, glrenderer) into buf: -7, or -5 for a name not among them. */
int gl3d_query(struct wbinding *w, const char *name, char *buf, int size);

/* ---- the 3D route of the 2D drawing builtins ---------------------------- */

/* Each takes the values after the window (argv[first .. nargs]) as the
   builtin got them, appends an entry to the display list and leaves it in
   *result: A_Continue, or A_Resume with an error raised or for failure. */
int gl_drawline3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
int gl_drawpoint3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
int gl_drawpolygon3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
int gl_fillpolygon3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
int gl_drawsegment3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
/* DrawString at (x, y, z): text is recorded, not rendered. */
int gl_drawstring3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result);
/* EraseArea: the scene is forgotten and the window cleared; *result is
   left as the caller set it (the window). */
int gl_erasearea3d(struct wbinding *w, dptr result);
/* Font on a 3D window: the font recorded in the display list. */
int gl_font3d(struct wbinding *w, dptr result);

/* ---- textures as targets of the 2D builtins (texcanvas.cpp) ------------ */

struct wargs;
/* Whether the value is a gl_texture record: no other record is a
   texture, whatever its fields. */
bool is_texture_record(dptr d);
/* Clone's texture canvas over entry index of parent's display: -7, or
   -5 when there is no such entry or no memory. */
int make_texture_canvas(struct wbinding *nw, struct wbinding *parent, int index);
/* The texture route of DrawLine, DrawPoint, DrawSegment, DrawRectangle,
   FillRectangle and EraseArea (a->texture is the entry), answering as
   the builtin does. */
int texture_route(enum draw3d_builtin which, int nargs, dptr argv, const struct wargs *a);
/* CopyArea whose argument i is a texture record. */
int copyarea_to_texture(int nargs, dptr argv, const struct wargs *a, int i);
/* ReadImage onto entry index: A_Continue (the caller sets the result)
   or A_Resume. */
int readimage_texture(struct wbinding *w, int index, const char *name, dptr namearg, int x, int y, int p);
/* WAttrib on a texture: only its width and height can be asked. */
int texture_wattrib(int nargs, dptr argv, const struct wargs *a);

#endif
