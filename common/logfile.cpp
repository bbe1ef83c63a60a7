// Log file and standard-error redirection shared by every program.
#include "common/logfile.h"

#include <cstdlib>
#include <unistd.h>

#include "common/alloc.h"

FILE *flog;
char *lognam;

/*
 * The log is always opened for appending: that creates a missing file and
 * extends an existing one, and unlike "open for reading, else create" it can
 * never truncate a log that exists but happens not to be readable.
 */
void openlog(const char *name)
{
    free(lognam);
    lognam = nullptr;
    if (name == nullptr)
        return;
    lognam = salloc(name);
    if (flog != nullptr)
        fclose(flog);
    flog = fopen(name, "a");
}

void closelog()
{
    if (flog != nullptr) {
        fclose(flog);
        flog = nullptr;
    }
}

int redirect_stderr(const char *name)
{
    fflush(stderr);
    if (name[0] == '-')
        return dup2(STDOUT_FILENO, STDERR_FILENO) >= 0;
    // Opened apart first: reopening stderr itself would close it even when
    // the name cannot be opened, and the caller's report of that failure
    // would then go nowhere.
    FILE *f = fopen(name, "w");
    if (f == nullptr)
        return 0;
    int ok = dup2(fileno(f), STDERR_FILENO) >= 0;
    fclose(f);
    return ok;
}
