/*
 * Which back end a process uses, decided when its first window is opened
 * so that a program without windows never touches a window system.
 */
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/graphics/plat/plat.h"

const plat_backend *plat_choose()
{
    static std::mutex choosing;
    static const plat_backend *chosen = nullptr;
    std::lock_guard<std::mutex> g(choosing);
    if (chosen != nullptr)
        return chosen;
    const char *force = getenv("VEQENT_WINSYS");
    const char *display = getenv("DISPLAY");
    const plat_backend *b;
    if (force != nullptr && strcmp(force, "null") == 0)
        b = &plat_null_backend;
    else if (force != nullptr && strcmp(force, "x11") == 0)
        b = &plat_x11_backend;
    else
        b = (display != nullptr && *display != '\0') ? &plat_x11_backend : &plat_null_backend;
    /* A display that cannot be opened is an error to report, never a
       reason to carry on without a screen; the next open tries again. */
    if (!b->connect())
        return nullptr;
    chosen = b;
    return chosen;
}
