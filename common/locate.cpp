// Finding programs, the running executable and the install root, and the
// library search lists built from them.
#include "common/filenames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/alloc.h"

char veqroot[VeqrootSize] = "%PatchVeqrotHere->";
// Length of the marker; a longer text means an installer wrote a root.
constexpr size_t VeqrootMarker = 18;

static bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

static bool exists_not_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

static std::string joinpath(const std::string &dir, const char *name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + '/' + name;
}

static bool copyout(const std::string &s, char *dest, size_t size)
{
    if (s.size() >= size)
        return false;
    memcpy(dest, s.c_str(), s.size() + 1);
    return true;
}

// Search lists separate their entries with ':' here; ';' is accepted too so
// that lists written for the system elsewhere still split.
static bool pathsep(char c)
{
    return c == ':' || c == ';';
}

// The entries of a search list in order, empty ones included: an empty
// entry means the current directory to some searches.
static std::vector<std::string> path_entries(const std::string &list)
{
    std::vector<std::string> entries;
    size_t i = 0;
    while (i <= list.size()) {
        size_t j = i;
        while (j < list.size() && !pathsep(list[j]))
            j++;
        entries.push_back(list.substr(i, j - i));
        i = j + 1;
    }
    return entries;
}

int pathFind(const char *name, char *dest, size_t size)
{
    if (size == 0)
        return 0;
    dest[0] = '\0';
    if (name[0] == '/') {
        if (exists(name) && copyout(name, dest, size))
            return 1;
        dest[0] = '\0';
        return 0;
    }

    char cwd[MaxPath];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        std::string cand = joinpath(cwd, name);
        if (exists(cand) && copyout(cand, dest, size))
            return 1;
    }

    const char *path = getenv("PATH");
    for (const std::string &entry : path_entries(path != nullptr ? path : "")) {
        if (entry.empty())
            continue;   // the current directory was tried first
        std::string cand = joinpath(entry, name);
        if (cand.size() < size && exists_not_dir(cand)) {
            copyout(cand, dest, size);
            return 1;
        }
    }
    dest[0] = '\0';
    return 0;
}

/*
 * A directory opens for reading on this platform but is never the program or
 * file looked for, so it is refused here (EISDIR) rather than failing later
 * in the middle of a copy.  Binary and text modes are the same here.
 */
int pathOpenHandle(const char *name, const char *mode)
{
    char found[MaxPath];
    const char *p = name;
    if (strchr(name, '/') == nullptr) {
        if (!pathFind(name, found, sizeof found))
            return -1;
        p = found;
    }
    int fd = open(p, mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

FILE *pathOpen(const char *name, const char *mode)
{
    char path[MaxPath];
    if (findexe(name, path, sizeof path) == nullptr)
        return nullptr;
    int fd = pathOpenHandle(path, mode);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    return f;
}

/*
 * With PATH unset or empty the system's own default list stands in, as it
 * does for the shell; the current directory is searched only where PATH
 * itself says so (an empty entry, or ".").
 */
char *findonpath(const char *name, char *dest, size_t size)
{
    if (size == 0)
        return nullptr;
    dest[0] = '\0';
    std::string list;
    const char *path = getenv("PATH");
    if (path != nullptr && path[0] != '\0') {
        list = path;
    } else {
        char buf[MaxPath];
        size_t n = confstr(_CS_PATH, buf, sizeof buf);
        list = n > 0 && n <= sizeof buf ? buf : "/bin:/usr/bin";
    }

    size_t namelen = strlen(name);
    for (std::string entry : path_entries(list)) {
        if (entry.empty())
            entry.assign(1, '.');
        if (namelen + entry.size() + 2 > size)
            break;
        std::string cand = joinpath(entry, name);
        if (exists_not_dir(cand)) {
            copyout(cand, dest, size);
            return dest;
        }
    }
    dest[0] = '\0';
    return nullptr;
}

char *findexe(const char *name, char *dest, size_t size)
{
    if (name == nullptr || size < 2 || strlen(name) >= size)
        return nullptr;
    if (strchr(name, '/') == nullptr) {
        if (findonpath(name, dest, size) == nullptr)
            return nullptr;
    } else {
        memcpy(dest, name, strlen(name) + 1);
    }
    if (dest[0] != '/') {
        char cwd[MaxPath];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return nullptr;
        std::string full = joinpath(cwd, dest);
        if (!copyout(full, dest, size))
            return nullptr;
    }
    canonize(dest);
    return dest;
}

// The running executable's full path, found once.
static char baseloc[MaxPath];

static bool find_baseloc(const char *prog)
{
    ssize_t n = readlink("/proc/self/exe", baseloc, sizeof baseloc - 1);
    if (n > 0) {
        baseloc[n] = '\0';
        return true;
    }
    return findexe(prog, baseloc, sizeof baseloc) != nullptr;
}

char *relfile(const char *prog, const char *rel)
{
    if (baseloc[0] == '\0' && !find_baseloc(prog)) {
        fprintf(stderr, "cannot find location of %s\n", prog);
        exit(1);
    }
    size_t rlen = strlen(rel);
    if (strlen(baseloc) + rlen + 2 > MaxPath) {
        fprintf(stderr, "location of %s is too long\n", prog);
        exit(1);
    }
    std::string path = std::string(baseloc) + rel;
    canonize(path.data());
    path.resize(strlen(path.c_str()));
    if (rlen > 0 && rel[rlen - 1] == '/' && path != "/")
        path += '/';
    return salloc(path.c_str());
}

char *veqrootfile(const char *prog, const char *rel)
{
    if (strlen(veqroot) <= VeqrootMarker)
        return relfile(prog, rel);
    // rel begins with "/../..", which climbs from the program to the root.
    std::string r = std::string(veqroot + VeqrootMarker) + (strlen(rel) >= 6 ? rel + 6 : "");
    char *p = static_cast<char *>(malloc(r.size() + 1));
    if (p == nullptr) {
        fprintf(stderr, "out of memory\n");
        exit(1);
    }
    memcpy(p, r.c_str(), r.size() + 1);
    return p;
}

/*
 * The user's own directories come first, so that a program or include file
 * of the user's shadows a library one of the same name.
 */
char *libpath(const char *prog, const char *envname)
{
    static const char *const qentries[] = {"/../../zpl/lib"};
    static const char *const lentries[] = {"/../../zpl/mincl", "/../../zpl/gincl", "/../../zpl/incl"};
    static const char *const common[] = {"/../../veq/lib",    "/../../veq/gui", "/../../veq/xml",
                                         "/../../veq/parser", "/../../veq/3d",  "/../../plugins/lib"};
    const char *v = getenv(envname);
    std::string s(v != nullptr ? v : ".");
    auto add = [&](const char *entry) {
        char *p = veqrootfile(prog, entry);
        s += ';';
        quotestrcat(s, p);
        free(p);
    };
    if (strcmp(envname, "QPATH") == 0)
        for (const char *e : qentries)
            add(e);
    else if (strcmp(envname, "LPATH") == 0)
        for (const char *e : lentries)
            add(e);
    for (const char *e : common)
        add(e);
    return salloc(s.c_str());
}

char *getenv_var(const char *name)
{
    const char *v = getenv(name);
    if (v == nullptr)
        return nullptr;
    size_t n = strlen(v) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p != nullptr)
        memcpy(p, v, n);
    return p;
}
