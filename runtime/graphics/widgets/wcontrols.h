/*
 * The controls of a window (buttons, scroll bars, edit regions), its menu
 * bar and the standard dialogs: the routines the Win* builtins call.  A
 * window state owns one `wcontrols` record holding its controls by name
 * and the texts of its menu bar.  Controls are records of our own whose
 * state (place, range, text, selection) every back end keeps alike.
 *
 * The routines answer Succeeded or Failed where they can fail.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WIDGETS_WCONTROLS_H
#define VEQENT_RUNTIME_GRAPHICS_WIDGETS_WCONTROLS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/value.h"
#include "runtime/graphics/widgets/editbuf.h"

struct wbinding;
struct wstate;
struct wface;

enum { Ctl_Button = 0, Ctl_ScrollBar = 1, Ctl_EditRegion = 2 };

struct childcontrol {
    int kind;
    int id;                    /* position in the list + 1 */
    std::string name;          /* also the value of its events */
    const struct wface *font;  /* set by setchildfont; null: the system font */
    int x, y, width, height;
    int minimum, maximum, position;   /* scroll bars */
    editbuf edit;                     /* edit regions */
    /* On a window system with child windows: the control's own window and
       canvas, which the window's canvas never holds. */
    struct plat_window *native;
    std::vector<uint32_t> canvas;
    std::vector<uint32_t *> rows;   /* canvas_of's row table of the canvas */
    int cw, ch;
    bool pressed;              /* button 1 went down on it and is held */
    bool inside;               /* the pointer is on it while pressed */
    int part;                  /* scroll bar part pressed (Part_*), 0 none */
    int dragoff;               /* thumb drag: pointer y - thumb top */
    int topline, leftpx;       /* edit region: the first line and pixel shown */
};

struct wcontrols {
    /* Entries never move once made: events and builtins keep pointers. */
    std::vector<std::unique_ptr<childcontrol>> controls;
    std::vector<std::string> menustrings;
    std::vector<int> menustarts;   /* each list's title in menustrings */
    int focuschild;            /* a control's id, 0 for none */
    struct wmenubar *menubar;  /* the strip and its pop-up when shown (wmenu.h) */
};

/* The control of a kind and name, null when there is none. */
struct childcontrol *find_control(struct wstate *ws, int kind, const char *name);
/* The control of a kind and name, made when there is none; null when the
   records cannot be had. */
struct childcontrol *add_control(struct wstate *ws, int kind, const char *name);
/* At the window state's end. */
void free_controls(struct wstate *ws);

void makebutton(struct wstate *ws, struct childcontrol *c);
void makescrollbar(struct wstate *ws, struct childcontrol *c, int minimum, int maximum);
int makeeditregion(struct wbinding *w, struct childcontrol *c);

int setchildfont(struct childcontrol *c, const char *fonttext);
void movechild(struct childcontrol *c, int x, int y, int width, int height);
void setfocusonchild(struct wstate *ws, struct childcontrol *c, int on1, int on2);
void setchildselection(struct wstate *ws, struct childcontrol *c, int start, int end);
void getchildselection(struct childcontrol *c, int *start, int *end);
/* The region's text as a new string in *out: false when the string
   region is full. */
bool geteditregion(struct childcontrol *c, dptr out);
void seteditregion(struct childcontrol *c, const char *s, size_t n);
void cleareditregion(struct childcontrol *c);
void copyeditregion(struct wstate *ws, struct childcontrol *c);
void cuteditregion(struct wstate *ws, struct childcontrol *c);
void pasteeditregion(struct wstate *ws, struct childcontrol *c);
int undoeditregion(struct childcontrol *c);
int modifiededitregion(struct childcontrol *c);
int setmodifiededitregion(struct childcontrol *c, int flag);

/* The menu bar from the lists argv[start .. end-1] holding n strings in
   all: Succeeded, or RunError with *bad the element that is no string. */
int nativemenubar(struct wbinding *w, int n, int end, dptr argv, int start, dptr bad);

/* The dialogs (wstddialogs.cpp); the null back end has no one to answer
   them, so they are cancelled there. */
int nativefontdialog(struct wbinding *w, std::string *font, int flags, int size, std::string *colour);
bool nativecolordialog(struct wbinding *w, long r, long g, long b, std::string *out);
enum msgbox_buttons : int;
bool nativeselectdialog(struct wbinding *w, msgbox_buttons set, const std::string &message, std::string *answer);
bool nativefiledialog(struct wbinding *w, const std::string &title, const std::string &name,
                      const std::vector<std::string> &filter, const std::string &dir, int index, bool save,
                      std::string *answer);

/* Button sets of the message box; Btn_None for a combination it has not. */
enum msgbox_buttons : int { Btn_None, Btn_Ok, Btn_OkCancel, Btn_YesNo, Btn_YesNoCancel, Btn_RetryCancel };
/* The set for the button names given (their first eight characters, in
   any case); none for a name of no button. */
msgbox_buttons select_button_set(const std::vector<std::string> &names);
/* The symbol shown beside a message: '!', '?' or 'i'. */
char select_symbol(const std::string &message);
/* The file dialog's answer for a name chosen under the selected pattern:
   the name itself when its last part has a '.', else with the pattern's
   extension (from its first '.') appended. */
std::string file_dialog_answer(const std::string &chosen, const std::string &pattern);

/* The system fixed font's measures. */
int sysScrollWidth();
int sysFontHeight(struct wbinding *w);
int sysTextWidth(struct wbinding *w, const char *s, size_t n);

#endif
