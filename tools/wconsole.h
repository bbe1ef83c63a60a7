/*
 * The console layer of the GUI programs: their standard output and error
 * show in a console window on an X11 screen (wconsole.cpp).
 */
#ifndef VEQENT_TOOLS_WCONSOLE_H
#define VEQENT_TOOLS_WCONSOLE_H

/* Before anything is written: decide which standard streams show in the
   console and put the console's streams in their place.  The translator
   has no collector to mind and opens the window at its first output. */
void console_start(bool translator);

/* The translator's normal end: when its console window is open, the
   prompt, the title " - execution terminated" and the wait for a key. */
void console_end();

/* Whether standard error shows in an open console window, which copies
   what it shows to the log. */
bool console_logs();

#endif
