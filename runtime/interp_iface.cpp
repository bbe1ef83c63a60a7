/*
 * Stand-ins for the window system and the system interface, which are not
 * built yet, each right for the state the virtual machine is in until its
 * subsystem lands.  All are weak: the real routine, defined under the same
 * name, replaces its stand-in at link time (see interp_iface.h).
 */
#include <cstdio>

#include "runtime/exit.h"
#include "runtime/interp_iface.h"

#define STANDIN __attribute__((weak))

/* Waiting for the window system: no window can be open. */
STANDIN const char *window_label(struct b_file *) { return nullptr; }

/* Waiting for the system interface: no temporary file, ODBC connection or
   dbm file can have been opened. */
STANDIN void remove_temp_files() {}
STANDIN void close_odbc_connections() {}
STANDIN int dbm_fetch_string(struct b_file *, dptr, dptr)
{
    syserr("dbm file read before the system interface exists");
}
