/*
 * Where the 2D drawing builtins hand a 3D window to the 3D code.  The 3D
 * unit fills draw3d_route when it is linked in; while it is null a 3D
 * window is drawn on as any other canvas.  The route answers as the
 * builtin itself would (A_Continue with the result in argv[0], or
 * A_Resume).
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_FDRAW3D_H
#define VEQENT_RUNTIME_GRAPHICS_FDRAW3D_H

#include "runtime/value.h"

struct wargs;

enum draw3d_builtin {
    D3_DrawLine,
    D3_DrawPolygon,
    D3_DrawPoint,
    D3_DrawSegment,
    D3_FillPolygon,
    D3_DrawString,
    D3_EraseArea,
    D3_DrawRectangle,
    D3_FillRectangle,
};

extern int (*draw3d_route)(enum draw3d_builtin which, int nargs, dptr argv, const struct wargs *a);

#endif
