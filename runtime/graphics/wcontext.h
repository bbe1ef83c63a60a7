/*
 * The graphics-context settings and the device, image and 3D routines
 * that the attribute code (wattrib.cpp) and the graphics builtins reach.
 * Each is defined by the unit that owns what it changes: colours, lines,
 * fills, drawing operations, clipping, fonts and patterns by the context
 * code; depth, display size and pointer moves by the rasteriser; the
 * initial image by the image-file code; the 3D settings by the 3D code.
 *
 * Setters answer -7 (done), -5 (refused) or -8 (malformed value: the
 * attribute code raises error 145 with the value text).  Getters that
 * write text write at most size - 1 bytes and a NUL.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WCONTEXT_H
#define VEQENT_RUNTIME_GRAPHICS_WCONTEXT_H

#include <cstddef>

struct wbinding;

/* ---- colours -------------------------------------------------------- */
int setfg(struct wbinding *w, const char *s);
int setbg(struct wbinding *w, const char *s);
/* A mutable colour: i is the negative colour number. */
int isetfg(struct wbinding *w, int i);
int isetbg(struct wbinding *w, int i);
/* Swaps foreground and background, and flips the reverse flag. */
int toggle_fgbg(struct wbinding *w);
/* 1 while foreground and background are swapped, else 0. */
int getreverse(struct wbinding *w);
int setgamma(struct wbinding *w, double gamma);
void getfg(struct wbinding *w, char *buf, size_t size);
void getbg(struct wbinding *w, char *buf, size_t size);

/* ---- lines, fills, drawing operation -------------------------------- */
int setfillstyle(struct wbinding *w, const char *s);
/* "solid", "masked" or "textured": the kind last set. */
const char *getfillstyle(struct wbinding *w);
int setlinestyle(struct wbinding *w, const char *s);
const char *getlinestyle(struct wbinding *w);
int setlinewidth(struct wbinding *w, int width);
int getlinewidth(struct wbinding *w);
int setdrawop(struct wbinding *w, const char *s);
const char *getdrawop(struct wbinding *w);

/* ---- clipping: the rectangle is the context's clipx..cliph ----------- */
int setclip(struct wbinding *w);
int unsetclip(struct wbinding *w);

/* ---- fonts and patterns ---------------------------------------------- */
int setfont(struct wbinding *w, const char *s);
void getfntnam(struct wbinding *w, char *buf, size_t size);
int SetPattern(struct wbinding *w, const char *s, int len);
/* The pattern text last set, or "black". */
void getpattern(struct wbinding *w, char *buf, size_t size);

/* ---- the device ------------------------------------------------------ */
int getdepth(struct wbinding *w);
/* 8: the screen width, 10: the screen height. */
int devicecaps(struct wbinding *w, int index);
/* The pointer to (x, y) of the window's client area. */
int warpPointer(struct wbinding *w, int x, int y);

/* ---- the initial image of open --------------------------------------- */
/* Reads the file into the window state's initial image and gives the
   window the image's size: -7, or -5 when it cannot be read (the pending
   image discarded). */
int setinitimage(struct wbinding *w, const char *filename);

/* ---- 3D --------------------------------------------------------------- */
int setmaterials(struct wbinding *w, const char *s);
int getmaterials(struct wbinding *w, char *buf, size_t size);
int setlinewidth3D(struct wbinding *w, int width);
int setdim(struct wbinding *w, const char *s);
int seteye(struct wbinding *w, const char *s);
int seteyepos(struct wbinding *w, const char *s);
int seteyedir(struct wbinding *w, const char *s);
int seteyeup(struct wbinding *w, const char *s);
int setlight(struct wbinding *w, const char *s, int light);
int getlight(struct wbinding *w, int light, char *buf, size_t size);
int settexture(struct wbinding *w, const char *s, long len);
int settexmode(struct wbinding *w, const char *s);
int settexcoords(struct wbinding *w, const char *s);
int setmeshmode(struct wbinding *w, const char *s);
int setslices(struct wbinding *w, const char *s);
int setrings(struct wbinding *w, const char *s);
int setselectionmode(struct wbinding *w, const char *s);
int setnormode(struct wbinding *w, const char *s);
int setfov(struct wbinding *w, const char *s);
/* 3D buffering ("buffer"): on != 0 records without drawing at once. */
int setbuffermode(struct wbinding *w, int on);
/*
 * The 3D queries: the attribute's text into buf (eye, eyepos, eyedir,
 * eyeup, fovangle, texmode, texcoord, meshmode, normode, pick, buffer,
 * glversion, glvendor, glrenderer) or its integer into *n (dim, slices,
 * rings); code is the attribute's code.  -7, or -5 when it cannot be
 * answered.  texture answers through gettexture, which may make a
 * string of its own.
 */
int get3dattrib(struct wbinding *w, int code, char *buf, size_t size, long *n);
int gettexture(struct wbinding *w, char *buf, size_t size, struct descrip *answer);

#endif
