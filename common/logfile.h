// The log file of option -l and the redirection of standard error.
#ifndef VEQENT_COMMON_LOGFILE_H
#define VEQENT_COMMON_LOGFILE_H

#include <cstdio>

// The open log stream, or null; every progress message that a program writes
// while its own output is silenced still reaches it.
extern FILE *flog;
// The name the log was opened with (a private copy), or null.
extern char *lognam;

// Opens the log: an existing file is appended to, a new one is created.  A
// null name only forgets the old name; flog stays null when the file cannot be
// opened.  (Our closelog takes no arguments like the one of <syslog.h>; do not
// include both headers in one file.)
void openlog(const char *name);
void closelog();

// "-" (any name beginning with '-') makes standard error a duplicate of
// standard output; any other name reopens standard error on that file for
// writing.  Answers 1 when done, 0 when it failed.
int redirect_stderr(const char *name);

#endif
