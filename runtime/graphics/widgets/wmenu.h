/*
 * The menu bar on a window system with child windows: a strip above the
 * client area holding the titles of the menus, and, while one is open,
 * a pop-up window below its title holding its entries.  Identifiers run
 * across all the menus, titles included (wcontrols.h).
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WIDGETS_WMENU_H
#define VEQENT_RUNTIME_GRAPHICS_WIDGETS_WMENU_H

struct wstate;
struct wcontrols;
struct plat_msg;

/* The cookie numbers of the strip's and the pop-up's messages, above
   every control's number. */
constexpr int MenuStripNumber = 0x7FFF0001, MenuPopupNumber = 0x7FFF0002;

/* Show the strip for the menus of ws->controls (made or drawn afresh). */
void menu_realize(struct wstate *ws);
/* One message of the strip or the pop-up: the identifier of a chosen
   entry, or -1. */
int menu_input(struct wstate *ws, int number, const plat_msg &m);
void menu_destroy(struct wcontrols *cs);

#endif
