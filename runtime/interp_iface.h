/*
 * What the error report, termination, conversions and comparisons need of
 * other subsystems: source positions and the traceback (the interpreter),
 * monitoring, and of the subsystems that do not exist yet, window labels
 * and the system interface's clean-up.
 *
 * Each is declared here under the name its own subsystem gives it, and
 * interp_iface.cpp holds a weak definition with the least behaviour that is
 * right while that subsystem is absent (no code is running, nothing is
 * monitored, no window or temporary file exists).  The subsystem defines
 * the real routine under the same name and signature, the linker takes it
 * (programs link vqrt whole), and the declaration moves to that subsystem's
 * header; callers do not change.
 */
#ifndef VEQENT_RUNTIME_INTERP_IFACE_H
#define VEQENT_RUNTIME_INTERP_IFACE_H

#include <cstdio>
#include "runtime/value.h"
#include "runtime/ipcpos.h"
#include "runtime/monitor.h"
#include "runtime/traceback.h"

struct progstate;
struct proc_frame;

/* ---- interpreter: source positions and traceback ---------------------- */
/* (ipc_line, ipc_file_name: runtime/ipcpos.h; traceback, display_vars:
   runtime/traceback.h) */

/* ---- monitoring -------------------------------------------------------- */
/* (EVVariable, return_to_monitor, report_event and notify_monitor:
   runtime/monitor.h; thread_control: runtime/threads.h) */

/* ---- window system ----------------------------------------------------- */
/* A window file's label, or null when it has none. */
const char *window_label(struct b_file *f);

/* ---- system interface -------------------------------------------------- */
void remove_temp_files();
void close_odbc_connections();
/* Fetch a dbm record: 1 with the string in *result, 0 when the key is absent. */
int dbm_fetch_string(struct b_file *f, dptr key, dptr result);

#endif
