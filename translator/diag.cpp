/*
 * The translator's diagnostics.  Every counted error also raises the
 * code-suppression count: once a declaration has an error its code is not
 * worth writing, and the file's ucode is discarded anyway.
 */
#include <cstdio>
#include <cstdlib>

#include "translator/driver.h"
#include "translator/lexer.h"

int tfatals;

void tfatal(const char *s1, const char *s2)
{
    if (tok_loc.file != nullptr)
        fprintf(stderr, "File %s; ", tok_loc.file);
    fprintf(stderr, "Line %d # ", tok_loc.line);
    if (s2 != nullptr)
        fprintf(stderr, "\"%s\": ", s2);
    fprintf(stderr, "%s\n", s1);
    tfatals++;
    nocode++;
}

void nfatal(struct tnode *n, const char *s1, const char *s2)
{
    if (n != nullptr) {
        if (n->file != nullptr)
            fprintf(stderr, "File %s; ", n->file);
        fprintf(stderr, "Line %d # ", n->line);
    }
    if (s2 != nullptr)
        fprintf(stderr, "\"%s\": ", s2);
    fprintf(stderr, "%s\n", s1);
    tfatals++;
    nocode++;
}

void tsyserr(const char *s)
{
    if (tok_loc.file != nullptr)
        fprintf(stderr, "File %s; ", tok_loc.file);
    fprintf(stderr, "Line %d # %s\n", in_line, s);
    exit(1);
}

/*
 * `ofile` is set only while the output file is this run's own (the driver
 * and the linker see to that), so removing it here can never take a file of
 * the user's that this run did not write.
 */
void quitf(const char *fmt, const char *arg)
{
    fprintf(stderr, "%s: ", progname);
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\n");
    if (ofile != nullptr)
        remove(ofile);
    exit(1);
}

void quit(const char *msg)
{
    quitf("%s", msg);
}
