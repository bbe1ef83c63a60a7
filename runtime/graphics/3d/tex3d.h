/*
 * The texture table of a display: every 3D window of the display binds
 * its textures from it, since all rendering contexts share their names.
 * Each entry keeps its image unscaled as a bottom-up RGB buffer, so
 * texture canvases can draw into it; OpenGL holds a copy scaled to
 * power-of-two sides.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_3D_TEX3D_H
#define VEQENT_RUNTIME_GRAPHICS_3D_TEX3D_H

#include <string>
#include <vector>

#include <GL/gl.h>

#include "runtime/value.h"

struct wbinding;
struct wstate;

struct texentry {
    int width = 0, height = 0;
    struct wstate *owner = nullptr;   /* whose context last loaded it */
    int kind = 0;                     /* 1 file, 3 image string, 0 a window's pixels */
    std::string name;
    std::vector<unsigned char> pixels;   /* RGB, bottom row first */
    GLuint texname = 0;
    /* The buffer changed since its last upload: uploaded once before
       the next redraw or present. */
    bool changed = false;
};

struct textable {
    int count = 0;                 /* entries in use */
    std::vector<texentry> entries; /* the capacity */
};

/* The display's table, or null before its first 3D canvas. */
struct textable *textab_of(struct wbinding *w);
/* Made with 64 entries and names when the first canvas is prepared:
   false when it cannot be had. */
bool textab_create(struct wbinding *w);
/* The entry at index, or null outside the entries in use. */
struct texentry *tex_entry(struct wbinding *w, int index);

/* Upload an RGB image into the bound texture (replace: in place) with
   the environment mode: -7, or -5 when the scaled copy cannot be had. */
int texture_upload(const unsigned char *rgb, int width, int height, int mode, bool replace);
/* The largest power of two below n (1 stays 1): the side an upload of n
   pixels gets when either side is not a power of two. */
int tex_side_below(int n);

/* Bind the entry and make it the context's current texture. */
void bindtexture(struct wbinding *w, int index);
/* The settexture of a gl_texture record already made (t): the string is
   a file name or an image string, loaded into entry index (-1: a new
   one at the end, or the file's entry when it was loaded before).
   -7 with texture_handle set and the record appended, or -5. */
int settexture_record(struct wbinding *w, const char *s, long len, dptr rec, int index);
/* A window's pixels into entry index of w's display (index == count: a
   new entry, counted on success).  -7 or -5. */
int texwindow(struct wbinding *w, struct wbinding *src, int index);
/* Make room for one more entry: -7 or -5. */
int make_enough_texture_space(struct wbinding *w);
/* A new gl_texture record for the window file wf: true, or false with
   the allocator's error pending. */
bool make_texture_record(dptr wf, dptr result);

struct ctx3d;
struct palentry;
/* The texture mode, enabling or disabling 2D texturing as it leaves or
   reaches 0; its word for the query. */
void apply_texmode(struct ctx3d *c, int mode);
const char *texmode_word(int mode);
/* Generation of the S and T coordinates on (1) or off (0). */
void applyAutomaticTextureCoords(int on);
void gettexcoords(struct ctx3d *c, char *buf, size_t size);
/* A palette gamma-corrected for textures. */
void gldisplaypal(struct wbinding *w, struct palentry *pal);

/* Every entry drawn on since its upload is uploaded now. */
void tex_upload_changed();

#endif
