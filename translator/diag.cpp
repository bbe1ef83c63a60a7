/*
 * The translator's diagnostics and its fatal ends.  Every counted error also
 * raises the code-suppression count: once a declaration has an error its code
 * is not worth writing, and the file's ucode is discarded anyway.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "translator/driver.h"
#include "translator/lexer.h"

int tfatals;

/*
 * The counts stop at the largest int rather than wrap: a count that wrapped
 * to 0 or below would pass a file with errors, or a whole run, as clean.
 */
void counterror()
{
    if (tfatals < INT_MAX)
        tfatals++;
    if (nocode < INT_MAX)
        nocode++;
}

/* A status is one byte: a count of 256 given as it stands would read as
   success. */
int exitstatus(long count)
{
    return count < 1 ? 1 : count > 255 ? 255 : static_cast<int>(count);
}

void tfatal(const char *s1, const char *s2)
{
    if (tok_loc.file != nullptr)
        fprintf(stderr, "File %s; ", tok_loc.file);
    fprintf(stderr, "Line %d # ", tok_loc.line);
    if (s2 != nullptr)
        fprintf(stderr, "\"%s\": ", s2);
    fprintf(stderr, "%s\n", s1);
    counterror();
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
    counterror();
}

void tsyserr(const char *s)
{
    if (tok_loc.file != nullptr)
        fprintf(stderr, "File %s; ", tok_loc.file);
    fprintf(stderr, "Line %d # %s\n", in_line, s);
    exit(1);
}

/* ---- Files to remove on a fatal end ------------------------------------ */

/*
 * Some ends of the run are not the driver's: a fatal error, the limit of
 * syntax errors, lack of memory in a routine that exits on its own.  The
 * list is emptied by an exit handler, so that every one of them removes
 * what the run had begun; an orderly end finds the list empty, because the
 * driver disowns each file as soon as it is finished or removed.
 */
static std::vector<std::string> unfinished;

static void remove_unfinished()
{
    for (const std::string &f : unfinished)
        remove(f.c_str());
    unfinished.clear();
}

void ownfile(const char *path)
{
    static bool registered = false;
    if (!registered) {
        atexit(remove_unfinished);
        registered = true;
    }
    unfinished.emplace_back(path);
}

void disownfile(const char *path)
{
    for (auto it = unfinished.begin(); it != unfinished.end(); ++it)
        if (*it == path) {
            unfinished.erase(it);
            return;
        }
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
