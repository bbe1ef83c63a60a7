/*
 * The window tests' eyes and hands on an X server: find a top-level
 * window by its title, take its screenshot as a PNG, compare two PNGs
 * pixel by pixel, and ask a window to close as a window manager would.
 *
 *   xwintool wait TITLE            wait (up to 10 s) until it is mapped
 *   xwintool shot TITLE FILE.png   its client area, 8-bit RGB
 *   xwintool close TITLE           send WM_DELETE_WINDOW
 *   xwintool cmp A.png B.png       exit 0 when the pixels are equal
 *   xwintool pixel A.png X Y       the pixel's red, green and blue
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

static Window find_title(Display *d, Window w, const char *title)
{
    char *name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, w, &name) && name != nullptr) {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++)
            found = find_title(d, kids[i], title);
        if (kids)
            XFree(kids);
    }
    return found;
}

static Window wait_title(Display *d, const char *title)
{
    for (int i = 0; i < 1000; i++) {
        Window w = find_title(d, DefaultRootWindow(d), title);
        if (w)
            return w;
        usleep(10000);
    }
    fprintf(stderr, "xwintool: no window titled %s\n", title);
    return 0;
}

static bool write_png(const char *file, int w, int h, const std::vector<unsigned char> &rgb)
{
    FILE *f = fopen(file, "wb");
    if (!f)
        return false;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        fclose(f);
        return false;
    }
    png_init_io(p, f);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (int y = 0; y < h; y++)
        png_write_row(p, rgb.data() + size_t(y) * size_t(w) * 3);
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return fclose(f) == 0;
}

static bool read_png(const char *file, int *w, int *h, std::vector<unsigned char> *rgb)
{
    FILE *f = fopen(file, "rb");
    if (!f)
        return false;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        fclose(f);
        return false;
    }
    png_init_io(p, f);
    png_read_info(p, info);
    png_set_strip_16(p);
    png_set_strip_alpha(p);
    png_set_expand(p);
    png_set_gray_to_rgb(p);
    png_read_update_info(p, info);
    *w = int(png_get_image_width(p, info));
    *h = int(png_get_image_height(p, info));
    rgb->assign(size_t(*w) * size_t(*h) * 3, 0);
    for (int y = 0; y < *h; y++)
        png_read_row(p, rgb->data() + size_t(y) * size_t(*w) * 3, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    fclose(f);
    return true;
}

/* Windows come and go while the tree is walked: an error about one that
   went is no reason to stop. */
static int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

static bool same_png(const char *f1, const char *f2)
{
    int w1, h1, w2, h2;
    std::vector<unsigned char> a, b;
    if (!read_png(f1, &w1, &h1, &a) || !read_png(f2, &w2, &h2, &b)) {
        fprintf(stderr, "xwintool: cannot read the images\n");
        return false;
    }
    if (w1 != w2 || h1 != h2) {
        fprintf(stderr, "xwintool: sizes differ: %dx%d and %dx%d\n", w1, h1, w2, h2);
        return false;
    }
    if (a != b) {
        fprintf(stderr, "xwintool: pixels differ\n");
        return false;
    }
    return true;
}

static void send_delete(Display *d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

static int screenshot(Display *d, Window w, const char *file)
{
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage *im = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!im) {
        fprintf(stderr, "xwintool: no image of the window\n");
        return 2;
    }
    std::vector<unsigned char> rgb(size_t(a.width) * size_t(a.height) * 3);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long px = XGetPixel(im, x, y);
            unsigned char *o = &rgb[(size_t(y) * size_t(a.width) + size_t(x)) * 3];
            o[0] = (px >> 16) & 0xFF;
            o[1] = (px >> 8) & 0xFF;
            o[2] = px & 0xFF;
        }
    XDestroyImage(im);
    if (!write_png(file, a.width, a.height, rgb)) {
        fprintf(stderr, "xwintool: cannot write %s\n", file);
        return 2;
    }
    return 0;
}

/* Drawn scenes are judged by a few pixels: rendering may differ in the
   last bit from one renderer to the next, so whole images are not. */
static int print_pixel(const char *file, int x, int y)
{
    int w, h;
    std::vector<unsigned char> rgb;
    if (!read_png(file, &w, &h, &rgb) || x < 0 || y < 0 || x >= w || y >= h) {
        fprintf(stderr, "xwintool: no pixel %d,%d in %s\n", x, y, file);
        return 2;
    }
    const unsigned char *p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    printf("%d %d %d\n", p[0], p[1], p[2]);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "cmp") == 0)
        return same_png(argv[2], argv[3]) ? 0 : 1;
    if (argc == 5 && strcmp(argv[1], "pixel") == 0)
        return print_pixel(argv[2], atoi(argv[3]), atoi(argv[4]));
    bool known = (argc == 3 && (strcmp(argv[1], "wait") == 0 || strcmp(argv[1], "close") == 0)) ||
                 (argc == 4 && strcmp(argv[1], "shot") == 0);
    if (!known) {
        fprintf(stderr, "usage: xwintool wait|close TITLE | shot TITLE FILE | cmp A B\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "xwintool: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    Window w = wait_title(d, argv[2]);
    int rc = 0;
    if (w == 0)
        rc = 2;
    else if (strcmp(argv[1], "close") == 0)
        send_delete(d, w);
    else if (strcmp(argv[1], "shot") == 0)
        rc = screenshot(d, w, argv[3]);
    XCloseDisplay(d);
    return rc;
}
