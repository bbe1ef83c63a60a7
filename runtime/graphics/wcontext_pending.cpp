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

int setfg(struct wbinding *, const char *) { return -5; }
int setbg(struct wbinding *, const char *) { return -5; }
int isetfg(struct wbinding *, int) { return -5; }
int isetbg(struct wbinding *, int) { return -5; }
int toggle_fgbg(struct wbinding *) { return -5; }
int getreverse(struct wbinding *) { return 0; }
int setgamma(struct wbinding *, double) { return -5; }
void getfg(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->fgname); }
void getbg(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->bgname); }

int setfillstyle(struct wbinding *, const char *) { return -5; }
const char *getfillstyle(struct wbinding *) { return "solid"; }
int setlinestyle(struct wbinding *, const char *) { return -5; }
const char *getlinestyle(struct wbinding *) { return "solid"; }
int setlinewidth(struct wbinding *, int) { return -5; }
int getlinewidth(struct wbinding *) { return 1; }
int setdrawop(struct wbinding *, const char *) { return -5; }
const char *getdrawop(struct wbinding *) { return "copy"; }

int setclip(struct wbinding *) { return -5; }
int unsetclip(struct wbinding *) { return -5; }

int setfont(struct wbinding *, const char *) { return -5; }
void getfntnam(struct wbinding *w, char *buf, size_t size) { copy_text(buf, size, w->context->font->name); }
int SetPattern(struct wbinding *, const char *, int) { return -5; }
void getpattern(struct wbinding *, char *buf, size_t size) { copy_text(buf, size, "black"); }

int getdepth(struct wbinding *)
{
    int width, height, depth;
    window_backend()->screen(&width, &height, &depth);
    return depth;
}

int devicecaps(struct wbinding *, int index)
{
    int width, height, depth;
    window_backend()->screen(&width, &height, &depth);
    return index == 8 ? width : index == 10 ? height : 0;
}

int warpPointer(struct wbinding *, int, int) { return -5; }

int setinitimage(struct wbinding *, const char *) { return -5; }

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
