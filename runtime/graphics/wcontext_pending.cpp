/*
 * Stand-ins for the context, device, image and 3D routines of wcontext.h
 * whose units are not built yet.  A setter refuses its value, so the
 * attribute fails rather than claiming a change nothing made; a getter
 * answers what the records already hold, or the value a new context
 * starts with.  Each goes when its owner defines the routine.
 */
#include <cstdio>
#include <cstring>

#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

static void copy_text(char *buf, size_t size, const char *s)
{
    snprintf(buf, size, "%s", s != nullptr ? s : "");
}


int settexture(struct wbinding *, const char *, long) { return -5; }
int settexmode(struct wbinding *, const char *) { return -5; }
int settexcoords(struct wbinding *, const char *) { return -5; }
int gettexture(struct wbinding *, char *, size_t, struct descrip *) { return -5; }
