/*
 * The ucode writer.  A source file becomes two sections written side by
 * side while it is parsed: the globals section (records as they are parsed,
 * the rest at the end of the file) and the code section (one block per
 * procedure).  The driver opens both files, sets `globfile` and `codefile`,
 * and joins them afterwards: globals, a form feed and newline, then code.
 *
 * Every line written here is read back by the linker, which splits on tabs
 * and commas; a name or literal text must therefore never be written raw
 * where it could hold either.  String and cset bytes are written as octal
 * triples for that reason.
 */
#ifndef VEQENT_TRANSLATOR_UCODE_H
#define VEQENT_TRANSLATOR_UCODE_H

#include <cstdio>

struct tnode;

/* The two section files of the source being translated (owned by the
   driver, which opens and closes them; defined here so that the writer can
   be used and tested without it). */
extern FILE *codefile;   /* ".u1": code section */
extern FILE *globfile;   /* ".u2": globals section */

/* -u: undeclared identifiers are errors (written as the "impl" line).  Set
   by the driver's option loop; defined here for the same reason. */
extern int uwarn;

/* The link list (oldest first) and the invocable list (newest first) that
   the parser collects and gout writes and empties. */
struct invkl {
    const char *iv_name;
    struct invkl *iv_link;
};
struct lfile {
    const char *lf_name;
    struct lfile *lf_link;
};
extern struct invkl *invkls;
extern struct lfile *lfiles;
void addinvk(const char *name, int kind);   /* 1 identifier, 2 string, 3 string with arity */
void addlfile(const char *name);

/* The sections. */
void gout(FILE *fd);                        /* impl, trace, links, invocables, globals */
void rout(FILE *fd, const char *name);      /* one record block from the local table */
void lout(FILE *fd);                        /* local lines of the current procedure */
void constout(FILE *fd);                    /* constant lines of the current procedure */

/* Position records before an instruction; `synt` is a syntax name or null
   ("any"). */
void setloc(struct tnode *n, const char *synt);
int SyntCode(const char *name);
void setloc_reset();                        /* forget the last records: a new file begins */

/* Instruction lines of the code section. */
void uemit(const char *op);                 /* \t op */
void uemitl(const char *op, int lab);       /* \t op \t L lab */
void uemitn(const char *op, long n);        /* \t op \t n */
void uemits(const char *op, const char *s); /* \t op \t s */
void uemitlab(int lab);                     /* lab L lab */

/* A negative result of a write is fatal: "cannot write to ucode file". */
void writecheck(int rc);

/* The version line and the uid line that begin the globals section: the
   ".u1" name, the time of translation (seconds, truncated to 32 bits) and 0.
   The linker tells a module linked twice by this line. */
void uhead(FILE *fd, const char *u1name, long when);

/* The version of ucode this translator writes (the first line). */
extern const char ucode_version[];

#endif
