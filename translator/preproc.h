/*
 * The preprocessor: source files in, one stream of characters out.
 *
 * It reads a source file line by line, obeys the "$" directives, drops the
 * lines of switched-off conditional sections, replaces names of defined
 * symbols by their values and follows $include into further files.  Wherever
 * the position in the source changes other than by one line it writes a line
 * "#line N \"file\"" into the stream; the lexer counts newlines and takes such
 * a line to mean that the next line is line N+1 of that file.
 */
#ifndef VEQENT_TRANSLATOR_PREPROC_H
#define VEQENT_TRANSLATOR_PREPROC_H

#include <cstdio>

/* One symbol definition; the value is what a name in the text is replaced by. */
struct cdefn;

/*
 * Starts preprocessing `fname` ("-" is standard input) with `inclpath` as the
 * include search list: forgets every definition of an earlier file, defines
 * the predefined symbols and opens the file.  Answers 1 when the file is open,
 * 0 when it cannot be opened.  An outside macro processor is not provided, so
 * a nonzero `m4flag` answers 0 without opening anything.
 */
int ppinit(const char *fname, const char *inclpath, int m4flag);

/* The next character of the preprocessed text (0 to 255), or -1 at the end of
   the top file, and -1 again on every later call. */
int ppch();

/* Writes the whole preprocessed text to standard output; answers -1. */
int ppecho();

/* Removes any definition of `name`, then defines it as `value` unless that is
   null.  For drivers that predefine further symbols after ppinit. */
void ppdef(const char *name, const char *value);

/*
 * The one operation on the symbol table.  `len` below 0 means strlen(name).
 * A null `val` removes the definition; `val == name` only looks it up; any
 * other `val` defines the name, reporting "value redefined" when it already
 * has a different value (the old one stays).  Answers the definition in force
 * afterwards, or null.
 */
struct cdefn *dlookup(const char *name, int len, const char *val);

/* A definition's value (for tests and for drivers that inspect symbols). */
const char *cdefn_value(const struct cdefn *d);

/* Reports a preprocessor error at the current file and line, quoting `text`
   when it is not empty, and counts it as a translation error. */
void pfatal(const char *msg, const char *text);

/* The next line of `f` ending in "\n" (CR LF reads as LF), or null at end of
   file.  The buffer is reused by the next call. */
char *rline(FILE *f);

/* Bumped by every ppinit, so that the lexer can tell that a new file started
   even when the parse of the last one ended early. */
extern unsigned ppserial;

#endif
