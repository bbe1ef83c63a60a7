/*
 * Stand-ins for subsystems that are not built yet, each right for the state
 * the virtual machine is in until its subsystem lands.  All are weak: the
 * real routine, defined under the same name, replaces its stand-in at link
 * time (see interp_iface.h).  Source positions, the traceback and the
 * listing of identifiers have landed (ipcpos.cpp, traceback.cpp).
 */
#include <cstdio>

#include "runtime/compare.h"
#include "runtime/exit.h"
#include "runtime/interp_iface.h"

#define STANDIN __attribute__((weak))

/* Waiting for monitoring: no program can be monitored before load exists. */
STANDIN void EVVariable(dptr, int) {}
STANDIN void return_to_monitor() {}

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

/*
 * Waiting for the hash tables.  Until sets and tables place elements by
 * hash number, the lookup walks every chain of every segment and compares
 * with equiv, which finds an element wherever it was linked; the hash
 * number is accepted and ignored.  A table's chains end at the header
 * (title 12), a set's at null.
 */
STANDIN uword hash_value(dptr) { return 0; }

STANDIN union block **hash_find(union block *s, dptr x, uword, int *found)
{
    *found = 0;
    union block **last = nullptr;
    for (int i = 0; i < HSegs; i++) {
        union block *seg = s->set.hdir[i];
        if (seg == nullptr)
            break;
        word nslots = (seg->slots.blksize - word(offsetof(b_slots, hslots))) / word(sizeof(void *));
        for (word j = 0; j < nslots; j++) {
            union block **link = &seg->slots.hslots[j];
            if (last == nullptr)
                last = link;
            while (*link != nullptr && (*link)->title != T_Table) {
                union block *e = *link;
                dptr member = e->title == T_Telem ? &e->telem.tref : &e->selem.setmem;
                if (equiv(member, x)) {
                    *found = 1;
                    return link;
                }
                link = e->title == T_Telem ? &e->telem.clink : &e->selem.clink;
            }
        }
    }
    return last;
}

/* Waiting for record construction in the interpreter: no code runs yet
   that could call a constructor. */
STANDIN int mkrec(int, dptr)
{
    syserr("record constructor called before the interpreter exists");
}
