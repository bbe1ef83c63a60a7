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

/* Event codes that more than one file reports. */
enum {
    E_Exit = 88,          /* the program ends, or fails into its monitor: the status */
    E_ExprResume = 158,   /* a suspended expression is resumed: 0 */
    E_ExprRem = 159,      /* a suspended expression's generator frame is discarded: 0 */
    E_Opcode = 160,       /* the opcode about to be executed */
    E_Mark = 161,         /* an expression frame is made: its failure address */
    E_Syntax = 162,       /* a syntax code of the code address */
    E_ProcSusp = 163,     /* a procedure suspends: the value */
    E_ProcResume = 164,   /* a suspended procedure is resumed: the procedure */
    E_ProcRet = 165,      /* a procedure returns: the value */
    E_ProcFail = 166,     /* a procedure fails: the procedure */
    E_ProcRem = 167,      /* a suspended procedure's generator frame is discarded: the procedure */
    E_ScanSusp = 168,     /* scanning suspends through the interpreter: the value */
    E_ExprFail = 169,     /* an expression fails outward: -1 */
    E_FuncCall = 170,     /* a builtin is called: the builtin */
    E_FuncSusp = 171,     /* a builtin suspends: the value */
    E_FuncResume = 172,   /* a suspended builtin is resumed: 0 */
    E_FuncRet = 173,      /* a builtin produces a value */
    E_FuncFail = 174,     /* a builtin fails: the builtin */
    E_FuncRem = 175,      /* a builtin is left by an unwinding: the builtin */
    E_OperCall = 176,     /* an operator is called: the operator */
    E_OperRet = 177,      /* an operator produces a value */
    E_OperFail = 178,     /* an operator fails: the operator */
    E_OperSusp = 179,     /* an operator or keyword suspends: the value */
    E_OperResume = 180,   /* a suspended operator is resumed: 0 */
    E_OperRem = 181,      /* an operator is left by an unwinding: the operator */
    E_ScanSave = 182,     /* a suspending procedure's scanning environment: &subject */
    E_ScanRestore = 183,  /* a resumed procedure's scanning environment: &subject */
    E_StackDepth = 185,   /* words on the stack at an entry or return of the loop */
    E_CallDepth = 186,    /* words on the stack before an invocation */
    E_Position = 187,     /* a new position word (column and syntax above the line) */
    E_Line = 188,         /* a new line */
    E_Entry = 189,        /* the signal the loop was entered with */
    E_Return = 190,       /* the code the loop returns with to a suspended routine */
    E_Literal = 191,      /* a constant pushed */
    E_Signal = 192,       /* a caught signal: its name */
    E_Window = 248,       /* a window event of the monitor's own &window */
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
