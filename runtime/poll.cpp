/*
 * The window system's poll routine, as a program with no window answers
 * it.  The interpreter calls it whenever its countdown runs out; with the
 * window system it dispatches pending window messages, and until then there
 * are none, so it only sets the next count.
 */
#include "runtime/interp.h"

int pollevent()
{
    return 400;
}
