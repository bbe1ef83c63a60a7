/*
 * Colours and image palettes.  Colour texts ("#f00", "255,0,0", "dark
 * red", "translucent green") become 16-bit red, green and blue with an
 * alpha; the context's gamma turns them into device colours.  Displays
 * here are true-colour: no shared palette exists, so colours are never
 * allocated and mutable colours are refused.  The image palettes c1 to c6
 * and g2 to g256 key the pixels of image strings.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WCOLOR_H
#define VEQENT_RUNTIME_GRAPHICS_WCOLOR_H

#include <cstdint>

#include "runtime/value.h"

struct wbinding;

/* One entry of an image palette, indexed by key character. */
struct palentry {
    int32_t red, green, blue;   /* 0 to 65535 */
    unsigned char used, valid, transparent;
};

/* -7 with the components, or -5 for a text that is no colour.  With a
   binding, numbers are scaled by its context's rgbmode. */
int parsecolor(struct wbinding *w, const char *s, long *r, long *g, long *b, long *a);
/* 1 with the components of a colour phrase, or 0. */
int colorphrase(const char *s, long *r, long *g, long *b, double *a);
double rgbval(double n1, double n2, double hue);
/* The device colour 0x00BBGGRR of 16-bit components through the
   context's gamma. */
uint32_t mscolor(struct wbinding *w, long r, long g, long b);
uint32_t mscolor_gamma(double gamma, long r, long g, long b);
long linear1(long c, double gamma);
void linearpal(struct wbinding *w, struct palentry *pal);

/* The shared device palette: none on a true-colour display. */
int alc_rgb(struct wbinding *w, uint32_t c);
int mutable_color(struct wbinding *w, dptr argv, int argc, int *retval);
int set_mutable(struct wbinding *w, int i, const char *s);
int get_mutable_name(struct wbinding *w, int i, char *buf, int size);
int set_mutable_name(struct wbinding *w, int i, const char *s);
void free_mutable(struct wbinding *w, int i);
void freecolor(struct wbinding *w, const char *s);
int nativecolor(struct wbinding *w, const char *s, long *r, long *g, long *b);

/* Image palettes: c1-c6 are 1-6, gn is -n. */
int palnum(dptr d);
struct palentry *palsetup(int p);
int rgbkey(int p, double r, double g, double b);
void palfree();

#endif
