/*
 * The console virtual machine `veqentx`: the process's own standard
 * streams are the program's standard files.  The shell has already split
 * the command line and applied its redirections, and no window class or
 * quit-message return point is needed without a window system, so the
 * program entry only hands the command line to the virtual machine, which
 * never returns.
 */
#include "runtime/interp.h"

int main(int argc, char **argv)
{
    qentx(argc, argv);
}
