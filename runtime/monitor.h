/*
 * Execution monitoring: one program (the monitor, which loaded the other
 * with `load`) receives the events of another.  The monitored program's
 * event mask, a cset of one-character codes, says which events are wanted;
 * an optional value mask (a table from codes to sets of values) narrows
 * them further.  Each wanted event stores its value in the monitor's
 * &eventvalue and its code in &eventcode, and hands control to the
 * monitor's &main; the monitored program goes on when the monitor asks
 * for its next event.
 *
 * Every event test is one bit test in the mask, and the routines that
 * report events at all are installed in the program's routine table only
 * while the mask asks for their events (set_event_mask): a program nobody
 * monitors runs the plain routines and pays nothing.
 */
#ifndef VEQENT_RUNTIME_MONITOR_H
#define VEQENT_RUNTIME_MONITOR_H

#include "runtime/value.h"

struct progstate;
struct expr_frame;
struct gen_frame;

/* The event codes (events.def). */
enum {
#define EVENT(name, code, value) E_##name = code,
#include "runtime/events.def"
};

/* Interpreter events are the codes in this range. */
constexpr int FirstInterpEvent = 128, LastInterpEvent = 191;

/* The allocation event code of each block type ("?" for types that are
   never allocated as blocks), filled by init_event_codes at start-up. */
extern char typech[32];
void init_event_codes();

/*
 * The reporting pattern: when the current program's event mask holds the
 * code, the value becomes the monitor's &eventvalue, and the event goes to
 * the monitor unless the value mask excludes the value.
 */
bool event_wanted(int code);
void report_event(int code, dptr value);
void report_event_int(int code, word value);

/* Hand the event whose value the monitor's &eventvalue holds to the
   monitor; answers when the monitor asks for the next event. */
int notify_monitor(int code);

/* A new event mask for program p, with the routines it asks for. */
void set_event_mask(struct progstate *p, dptr mask);

/* Routine-table slot alloc_hook of a program that wants 115 or 126. */
void report_alloc_event(word n);

/*
 * The generator frames from gf outward are being discarded: report each
 * as 159 (a suspended expression) or 167 (a suspended procedure, and the
 * generators inside it).  Answers the last expression frame reached.
 */
struct expr_frame *report_removed_frames(struct expr_frame *ef, struct gen_frame *gf);

/* Report a variable event with the variable's name. */
void EVVariable(dptr var, int code);
/* Hand control back to the monitor's &main as a failure (a loaded program
   that ends normally); returns only if control comes back. */
void return_to_monitor();

#endif
