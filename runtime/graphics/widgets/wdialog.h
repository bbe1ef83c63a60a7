/*
 * The standard dialogs on a window system with windows of their own: a
 * small kit of dialog items (labels, buttons, one-line fields, lists,
 * check boxes, colour swatches, a font preview) in one modal window,
 * drawn by the rasteriser in the system fixed font.  A dialog runs its
 * own message loop until a button ends it: Return presses the default
 * button, Escape cancels.  While it runs it has every key, and the
 * program's windows are still exposed and shown but get no input.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WIDGETS_WDIALOG_H
#define VEQENT_RUNTIME_GRAPHICS_WIDGETS_WDIALOG_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/graphics/widgets/editbuf.h"

struct plat_window;
struct plat_msg;
struct wbinding;
struct wface;

/* The cookie number of a dialog's messages. */
constexpr int DialogNumber = 0x7FFF0003;

enum { It_Label, It_Button, It_Field, It_List, It_Check, It_Swatch, It_Preview };

struct ditem {
    int kind;
    int x, y, w, h;
    std::string text;          /* label, button and check texts, the preview's sample */
    int id;                    /* buttons and swatches: what the press reports */
    editbuf field;             /* fields */
    int leftpx = 0;
    std::vector<std::string> lines;   /* lists */
    int sel = -1, top = 0;
    bool on = false;           /* check boxes */
    uint32_t colour = 0;       /* swatches, 0x00RRGGBB */
    const wface *face = nullptr;      /* the preview's font */
};

struct dialog {
    std::vector<ditem> items;
    int w = 0, h = 0;
    int focus = -1;            /* the field or list that takes the keys */
    int defaultid = 1;         /* the button Return presses */
    int done = 0;              /* 1 accepted, -1 cancelled */
    int pressed = -1;          /* the button item held down */
    plat_window *win = nullptr;
    std::vector<uint32_t> px;
    /* A button or swatch pressed: true ends the dialog as accepted. */
    std::function<bool(dialog &, int id)> button;
    /* A field, list or check box changed its value. */
    std::function<void(dialog &, int index)> changed;
};

/* The index of a new item. */
int dlg_add(dialog *d, int kind, int x, int y, int w, int h, const std::string &text, int id = 0);
std::string dlg_text(const dialog *d, int index);
void dlg_set_text(dialog *d, int index, const std::string &s);
/* Show it and run its loop over the window of w: false when cancelled
   or when this window system shows no dialogs. */
bool dlg_run(struct wbinding *w, dialog *d, const char *title);
void dlg_redraw(dialog *d);

/* One round of the message loop for a dialog, defined by the message
   loop itself. */
void modal_poll(int number, void (*to_dialog)(void *ctx, const plat_msg &m), void *ctx);

/* The glob test of the file dialog: patterns separated by ";", with
   "*.*" matching every name. */
bool dlg_pattern_match(const std::string &patterns, const std::string &name);

#endif
