/*
 * The GUI translator `wqentt`: the translator of qentt with the console
 * layer, so that its messages show in a console window that waits for a
 * key when the translator ends, and -x starts the program in the GUI
 * virtual machine without waiting for it.  The console window is made by
 * the virtual machine's window code, which lists its events in the
 * virtual machine's heap: the translator gets a root program and thread
 * with regions of their own for it.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/pstate.h"
#include "runtime/threads.h"
#include "tools/wconsole.h"
#include "translator/driver.h"

int main(int argc, char **argv)
{
    curpstate = &rootpstate;
    global_curtstate = &roottstate;
    init_program_state(&rootpstate);
    init_threadstate(&roottstate);
    rootpstate.tstate = &roottstate;
    init_threads();
    initalloc(0, &rootpstate);
    static char name[] = "wqentt";
    MakeStr(name, word(strlen(name)), &rootpstate.k_progname);
    console_start(true);
    Gflag = 1;
    spawnx = 1;
    gui_end = console_end;
    stderr_logged = console_logs;
    qentt(argc, argv);
}
