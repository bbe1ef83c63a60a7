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


int setmaterials(struct wbinding *, const char *) { return -5; }
int getmaterials(struct wbinding *, char *buf, size_t size) { copy_text(buf, size, ""); return -5; }
int setlinewidth3D(struct wbinding *, int) { return -5; }
int setdim(struct wbinding *, const char *) { return -5; }
int seteye(struct wbinding *, const char *) { return -5; }
int seteyepos(struct wbinding *, const char *) { return -5; }
int seteyedir(struct wbinding *, const char *) { return -5; }
int seteyeup(struct wbinding *, const char *) { return -5; }
int setlight(struct wbinding *, const char *, int) { return -5; }
int getlight(struct wbinding *, int, char *, size_t) { return -5; }
int settexture(struct wbinding *, const char *, long) { return -5; }
int settexmode(struct wbinding *, const char *) { return -5; }
int settexcoords(struct wbinding *, const char *) { return -5; }
int setmeshmode(struct wbinding *, const char *) { return -5; }
int setslices(struct wbinding *, const char *) { return -5; }
int setrings(struct wbinding *, const char *) { return -5; }
int setselectionmode(struct wbinding *, const char *) { return -5; }
int setnormode(struct wbinding *, const char *) { return -5; }
int setfov(struct wbinding *, const char *) { return -5; }
int setbuffermode(struct wbinding *, int) { return -5; }
int get3dattrib(struct wbinding *, int, char *, size_t, long *) { return -5; }
int gettexture(struct wbinding *, char *, size_t, struct descrip *) { return -5; }
