/*
 * The 3D subsystem's own records and routines, shared by its files: the
 * 3D settings of a graphics context, the display list's names, records and
 * entries, the replay, the primitives and the matrix stacks.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_3D_GL3D_IMPL_H
#define VEQENT_RUNTIME_GRAPHICS_3D_GL3D_IMPL_H

#include <string>
#include <utility>
#include <vector>

#include "runtime/value.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/wcontext.h"

/* The 3D settings of one graphics context.  The selection names belong
   to the context alone: a clone gets a buffer of its own, so nothing
   another binding frees can be read through it. */
struct ctx3d {
    int dim = 3;
    int immediate = 1;
    int meshmode = 9;
    int slices = 15, rings = 10;
    int selectionmode = 0, selectionpass = 0, selectionenabled = 0;
    std::vector<std::string> selnames;
    double eyepos[3] = {0, 0, 0}, eyedir[3] = {0, 0, -100}, eyeup[3] = {0, 1, 0};
    double fov = 0;
    int normode = 1;
    std::vector<double> normals;
    int texcoordsauto = 1, texmode = 0;
    std::vector<double> texcoords;
    int textureindex = -1;
    int linewidth = 1;
    /* Lights and textures given to open come before the rendering
       context: they are taken once the canvas is prepared. */
    std::vector<std::pair<int, std::string>> pendinglights;
    std::vector<std::string> pendingtextures;
};

struct ctx3d *ctx_of(struct wbinding *w);
/* The window of a 3D builtin: argument 1 when it is a file, else &window;
   null after an error or for failure.  *first is the first value's index. */
struct wbinding *window3d(int nargs, dptr argv, int *first, dptr *wfile);

/* ---- surfaces (glsurface.cpp) ------------------------------------------- */

/* A surface and rendering context of w x h for the window state; false
   when the GL system cannot give one. */
bool gl_make_surface(struct wstate *ws, int w, int h);
/* Make the window's rendering context current; false when it has none. */
bool makecurrent(struct wbinding *w);
bool makecurrent_state(struct wstate *ws);
/* The drawn picture becomes the window's canvas (read from the back
   buffer), to be shown at the next present. */
void swapbuffers(struct wbinding *w, int flush);

/* ---- camera and canvas (cam3d.cpp) -------------------------------------- */

int init_3dcontext(struct wcontext *wc);
int init_3dcanvas(struct wbinding *w);
void gl_view_extent(struct wbinding *w, int width, int height, double *hw, double *hh);
/* Viewport, projection identity and frustum for the canvas size, then the
   model-view mode again. */
void apply_projection(struct wbinding *w);
void erasetocolor(int r, int g, int b);

/* ---- display lists (dlist.cpp) ------------------------------------------ */

enum gl_rectype {
    Gl_Torus, Gl_Cube, Gl_Sphere, Gl_Cylinder, Gl_Disk, Gl_Rotate, Gl_Translate, Gl_Scale, Gl_Popmatrix,
    Gl_Pushmatrix, Gl_Identity, Gl_Matrixmode, Gl_Meshmode, Gl_Texture, Gl_Font3d, Gl_Drawstring3d,
    Gl_Endmark, Gl_Mark, Gl_NTypes
};
/* The code of an entry name, or -1 for a name not in the table. */
int redraw3D_code(const char *name, size_t len);
/* The record constructor of a type, made on first use. */
struct b_proc *rec_structor3d(int type);
/* A new record of the type with name and code set from the entry name and
   the other fields null: true, or false with the allocator's error pending
   (-5 in *why for a name not in the table). */
bool make_record3d(int type, const char *name, dptr result);
/* A new list entry [name, code] with room for more: -7 / -8. */
int create3Dlisthdr(dptr result, const char *name, word room);
int create_display_list(struct wbinding *w, word room);
/* Append an entry to the window's display list (the entry must be tended
   or in an argument cell): true, or false with the allocator's error. */
bool append_entry(struct wbinding *w, dptr entry);
int section_length(struct wbinding *w);
/* The shared counter of nested sections, from 1. */
extern word section_depth;

/* ---- replay (replay.cpp) ------------------------------------------------ */

int traversefunctionlist(struct wbinding *w);
int redraw3D(struct wbinding *w);
/* The binding through which a state's message loop draws and picks. */
struct wbinding *binding_of_state(struct wstate *ws);

/* ---- lights and materials (light3d.cpp) -------------------------------- */

/* The OpenGL colour of 16-bit components: red, green and blue through
   the context's gamma and cut to 8 bits, alpha as it is. */
void glcolor(struct wcontext *wc, long r, long g, long b, long a, float out[4]);
/* One material setting of the display list, as the replay meets it. */
void determinematerial(struct wbinding *w, const char *property, size_t len, long r, long g, long b, long a);

/* ---- primitives (prims.cpp) --------------------------------------------- */

int drawpoly(struct wbinding *w, const double *v, word n, int kind, int dim);
void cube(double len, double x, double y, double z, int tex);
void sphere(double r, double x, double y, double z, int slices, int rings, int tex);
void cylinder(double r1, double r2, double h, double x, double y, double z, int slices, int rings, int tex);
void disk(double r1, double r2, double a1, double a2, double x, double y, double z, int slices, int rings,
          int tex);
void torus(double r1, double r2, double x, double y, double z, int slices, int rings, int tex);
int pushmatrix();
int popmatrix();
int setmatrixmode(const char *s, size_t len);
/* The word of a meshmode value, or null above 9. */
const char *meshmode_word(int v);

#endif
