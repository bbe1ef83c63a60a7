// Splitting and joining file names, and searching a list of directories.
#include "common/filenames.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/*
 * fparse keeps its answer in one buffer that grows with the longest name seen:
 * directory, name and extension, each NUL-terminated, which needs at most the
 * argument's length plus three.  The extension is copied too (rather than
 * pointing into the argument) so that an answer never changes under a caller
 * who frees or rewrites the name it passed.
 */
struct fileparts *fparse(const char *s)
{
    static struct fileparts fp;
    static char *buf;
    static size_t bufsize;

    // The argument may itself be a part of the previous answer.
    std::string name(s);
    size_t n = name.size();
    if (n + 3 > bufsize) {
        char *nb = static_cast<char *>(realloc(buf, n + 3));
        if (nb == nullptr) {
            fprintf(stderr, "out of memory for file name\n");
            exit(1);
        }
        buf = nb;
        bufsize = n + 3;
    }

    // Scan from the end: the first '.' met marks the extension unless a '/'
    // comes first; the first '/' ends the directory.
    size_t ext = n, dirlen = 0;
    for (size_t i = n; i > 0; i--) {
        char c = name[i - 1];
        if (c == '/') {
            dirlen = i;
            break;
        }
        if (c == '.' && ext == n)
            ext = i - 1;
    }

    char *p = buf;
    memcpy(p, name.data(), dirlen);
    p[dirlen] = '\0';
    fp.dir = p;
    p += dirlen + 1;
    memcpy(p, name.data() + dirlen, ext - dirlen);
    p[ext - dirlen] = '\0';
    fp.name = p;
    p += ext - dirlen + 1;
    memcpy(p, name.data() + ext, n - ext);
    p[n - ext] = '\0';
    fp.ext = p;
    return &fp;
}

/*
 * The pieces are copied before fparse runs because callers routinely pass a
 * directory or extension taken from an earlier fparse answer, or build the
 * result into the very buffer that holds the name.
 */
char *makename(char *dest, const char *dir, const char *name, const char *ext)
{
    std::string d, e;
    if (dir != nullptr)
        d = dir;
    if (ext != nullptr)
        e = ext;
    struct fileparts *fp = fparse(name);
    std::string r = (dir != nullptr ? d : std::string(fp->dir)) + fp->name +
                    (ext != nullptr ? e : std::string(fp->ext));
    if (r.size() > MaxPath - 1) {
        fprintf(stderr, "file name too long\n");
        exit(1);
    }
    memcpy(dest, r.c_str(), r.size() + 1);
    return dest;
}

// "Can be opened for reading" as a search means it: a directory opens on
// this platform too, but is never the file looked for.  The open does not
// block, or a pipe on the search path would wait for a writer.
static bool readable(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return ok;
}

// Longest directory entry of a search list that is tried.
constexpr size_t MaxEntry = 1022;

static bool isblank_(char c)
{
    return c == ' ' || c == '\t';
}

/*
 * The translator searches with this both for include files (LPATH) and for
 * the ucode of link declarations (QPATH); the rules are the ones both need.
 * A relative name keeps its directories below each entry ("lib/m" is looked
 * for as "entry/lib/m"), and an absolute one names one file, which no entry
 * can stand in for.  Blanks around an entry of a ';' or ':' list are not part
 * of it (lists are written by hand), but a quoted entry is taken as it
 * stands.  A name too long for a path is simply not found: the name may come
 * from a source or a ucode file, which must not end the program.
 */
char *pathfind(char *dest, const char *list, const char *name, const char *ext)
{
    struct fileparts *fp = fparse(name);
    std::string fname = std::string(fp->dir) + fp->name + (ext != nullptr ? ext : fp->ext);
    auto found = [&](const std::string &path) {
        if (path.size() > MaxPath - 1 || !readable(path.c_str()))
            return false;
        memcpy(dest, path.c_str(), path.size() + 1);
        return true;
    };
    if (found(fname))
        return dest;
    if (fname.empty() || fname[0] == '/')
        return nullptr;

    std::string l(list != nullptr ? list : "");
    // A list that uses ';' (or ':', this platform's own separator) may hold
    // blanks inside its directory names; one that uses neither is
    // blank-separated.
    bool listseps = l.find_first_of(";:") != std::string::npos;
    auto issep = [&](char c) { return listseps ? c == ';' || c == ':' : isblank_(c); };

    size_t i = 0;
    while (i < l.size()) {
        if (issep(l[i]) || isblank_(l[i])) {
            i++;
            continue;
        }
        std::string entry;
        if (l[i] == '"') {
            size_t close = l.find('"', i + 1);
            if (close == std::string::npos)
                close = l.size();
            entry = l.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t j = i;
            while (j < l.size() && !issep(l[j]))
                j++;
            entry = l.substr(i, j - i);
            i = j;
            while (!entry.empty() && isblank_(entry.back()))
                entry.pop_back();
        }
        if (entry.size() > MaxEntry)
            entry.resize(MaxEntry);
        if (entry.empty())
            continue;
        if (entry.back() != '/')
            entry += '/';
        if (found(entry + fname))
            return dest;
    }
    return nullptr;
}

int smatch(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return 0;
        if (ca == 0)
            return 1;
    }
}

/*
 * Purely textual: symbolic links are not followed, so "link/.." folds to the
 * directory holding the link.  Callers canonicalise paths that came from
 * /proc/self/exe or the current directory, which hold no links to fold.  At
 * the root, ".." folds away, as the kernel treats "/.." as "/".
 */
void canonize(char *path)
{
    std::string in(path), out;
    size_t i = 0;
    while (i < in.size() && in[i] == '/')
        out += in[i++];
    bool absolute = !out.empty();

    std::vector<std::string> comps;
    while (i < in.size()) {
        size_t j = in.find('/', i);
        if (j == std::string::npos)
            j = in.size();
        std::string c = in.substr(i, j - i);
        i = j;
        while (i < in.size() && in[i] == '/')
            i++;
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            if (!comps.empty() && comps.back() != "..") {
                comps.pop_back();
                continue;
            }
            if (absolute)
                continue;
        }
        comps.push_back(c);
    }
    for (size_t k = 0; k < comps.size(); k++) {
        if (k > 0)
            out += '/';
        out += comps[k];
    }
    if (out.empty())
        out.assign(1, '.');
    memcpy(path, out.c_str(), out.size() + 1);
}

int quotestrcat(std::string &dest, const char *text)
{
    if (strchr(text, ' ') == nullptr) {
        dest += text;
        return 0;
    }
    dest += '"';
    dest += text;
    dest += '"';
    return static_cast<int>(dest.size());
}
