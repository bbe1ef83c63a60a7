/*
 * Controls on a window system with child windows: each control is a
 * native child window over its window's client area with a canvas of its
 * own, drawn by the rasteriser in the system fixed font, and fed the
 * input of its native window.  The window procedure turns what a control
 * answers into the window's messages (commands and scrolls).
 *
 * On the null back end no control has a native window and these do
 * nothing: the records alone answer the builtins.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WIDGETS_WNATIVE_H
#define VEQENT_RUNTIME_GRAPHICS_WIDGETS_WNATIVE_H

#include <cstdint>

struct wstate;
struct childcontrol;
struct plat_msg;

/* What a control's input asks of the window procedure: nothing, the
   command with a notification (code), a scroll (code 0..7, thumb the
   thumb position for codes 4 and 5), or the message handed on to the
   window itself (keys a button or scroll bar does not take). */
enum ctl_action_kind { Act_None, Act_Command, Act_Scroll, Act_Forward };
struct ctl_action {
    int kind;
    int code;
    int thumb;
};

/* The messages of a control's native window carry the window's serial in
   the low 32 bits of the cookie and the control's number above them. */
void *control_cookie(const struct wstate *ws, const struct childcontrol *c);
int cookie_serial(void *cookie);
int cookie_control(void *cookie);
/* The control of a number (1-based), null past the last. */
struct childcontrol *control_by_number(struct wstate *ws, int id);

/* Make the native window of a new control, when the back end has them
   and the window is native. */
void ctl_realize(struct wstate *ws, struct childcontrol *c);
/* After its place or size changed. */
void ctl_place(struct childcontrol *c);
/* Draw its canvas afresh and show it. */
void ctl_redraw(struct childcontrol *c);
/* Show the canvas again (an exposure). */
void ctl_show(struct childcontrol *c);
/* Its native window went, or the control goes. */
void ctl_forget(struct childcontrol *c);
void ctl_destroy(struct childcontrol *c);
/* One message of its native window. */
ctl_action ctl_input(struct wstate *ws, struct childcontrol *c, const plat_msg &m);

#endif
