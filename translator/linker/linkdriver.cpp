// The linker's entry and its diagnostics, and compression and the execute
// bits of a finished icode file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/alloc.h"
#include "common/logfile.h"
#include "translator/driver.h"
#include "translator/lexer.h"
#include "translator/linker/linker.h"
#include "translator/linker/linksym.h"

namespace lnk
{

int silent = 0;
int verbose = 1;
int strinv = 0;
int trace = 0;

int fatals = 0;
int ndamaged = 0;

// ===========================================================================
// Diagnostics
// ===========================================================================

static std::string vformat(const char *fmt, va_list ap)
{
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0)
        vsnprintf(s.data(), (size_t)n + 1, fmt, ap);
    return s;
}

void ufault(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string msg = vformat(fmt, ap);
    va_end(ap);
    lfatal(inname.c_str(), msg.c_str());
}

void ubad(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string msg = vformat(fmt, ap);
    va_end(ap);
    lfatal(inname.c_str(), msg.c_str());
    ndamaged++;
    throw UcodeDamage{};
}

void lquit(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string msg = vformat(fmt, ap);
    va_end(ap);
    if (outfile) {
        fclose(outfile);
        outfile = nullptr;
    }
    quitf("%s", msg.c_str());
}

void cannotopen(const char *msg, const char *name)
{
    const char *why = "";
    switch (errno) {
    case ENOENT:
        why = "; does not exist";
        break;
    case EINTR:
        why = " due to interrupt";
        break;
    case ENXIO:
        why = "; bogus device";
        break;
    case ENOMEM:
        why = "; out of space";
        break;
    case EACCES:
        why = " due to permissions";
        break;
    case ENOTDIR:
        why = "; bogus path";
        break;
    case EISDIR:
        why = ", cannot write to a dir";
        break;
    case EINVAL:
        why = "; bogus mode?!";
        break;
    case ENFILE:
        why = "; sys out of file handles";
        break;
    case EMFILE:
        why = "; app out of file handles";
        break;
    case ENOSPC:
        why = "; directory can't grow";
        break;
    case EROFS:
        why = "; read-only file system";
        break;
    case ENAMETOOLONG:
        why = "\n-- name too long";
        break;
    default:
        break;
    }
    lquit("%s %s%s", msg, name, why);
}

// The source file a ucode path came from, for the messages: its name
// without directory, with the source extension.
std::string source_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return replace_ext(base, ".qnt");
}

}  // namespace lnk

using namespace lnk;

// Warnings and errors name the source file and, inside a procedure, the
// source line the ucode came from, so that they read like the translator's.
void lwarn(const char *s1, const char *s2, const char *s3)
{
    for (FILE *f : {flog, silent ? nullptr : stderr}) {
        if (f == nullptr)
            continue;
        fprintf(f, "%s: ", qntname.c_str());
        if (lineno)
            fprintf(f, "Line %d # :", lineno);
        fprintf(f, "\"%s\": %s%s\n", s1, s2, s3);
        fflush(f);
    }
}

void lfatal(const char *s1, const char *s2)
{
    if (fatals < INT_MAX)
        fatals++;
    for (FILE *f : {flog, silent ? nullptr : stderr}) {
        if (f == nullptr)
            continue;
        fprintf(f, "%s: ", qntname.c_str());
        if (lineno)
            fprintf(f, "Line %d # : ", lineno);
        fprintf(f, "\"%s\": %s\n", s1, s2);
    }
}

// ===========================================================================
// ilink
// ===========================================================================

// Is the name itself (not a link to it) the plain file open on `fd`?
static bool plainfile(const char *name, int fd)
{
    struct stat fst, lst;
    return fstat(fd, &fst) == 0 && lstat(name, &lst) == 0 && S_ISREG(fst.st_mode) && S_ISREG(lst.st_mode) &&
           fst.st_dev == lst.st_dev && fst.st_ino == lst.st_ino;
}

// Opens the output.  It becomes the driver's ofile, this run's to remove,
// only when the name is a plain file: an output named like a device, a pipe
// or a link to something else was never a file the link made, and removing
// it could take a device node or the user's link.
static void create_output(const char *outname)
{
    free(ofile);
    ofile = nullptr;
    outfile = fopen(outname, "wb");
    if (outfile) {
        if (plainfile(outname, fileno(outfile)))
            ofile = salloc(outname);
        return;
    }
    int e = errno;
    char cwd[512];
    if (getcwd(cwd, sizeof cwd) && strstr(cwd, "Program Files"))
        lquit("cannot write %s to an installation directory\nTry a folder not under 'Program Files'.", outname);
    errno = e;
    cannotopen("cannot create", outname);
}

/*
 * Links the ucode files into one icode file: the globals sections of all
 * files (following their links), reachability unless every global is kept,
 * the code of each file, then the tables and the header.
 */
int ilink(const char *const *ifiles, const char *outname)
{
    fatals = 0;
    ndamaged = 0;
    linit();
    try {
        for (int i = 0; ifiles[i]; i++)
            alsolink(ifiles[i]);

        // Globals: the list grows while it is read, and a deque keeps the
        // entries in place meanwhile.
        for (size_t i = 0; i < llfiles.size(); i++) {
            lfile &lf = llfiles[i];
            if (lf.lf_name.empty())
                continue;
            curlfile = (int)i;
            inname = replace_ext(lf.lf_name, ".u2");
            infile = fopen(inname.c_str(), "rb");
            if (infile == nullptr) {
                inname = replace_ext(lf.lf_name, ".u");
                infile = fopen(inname.c_str(), "rb");
                if (infile == nullptr)
                    cannotopen("cannot open", inname.c_str());
            }
            if (verbose > 4)
                fprintf(stderr, "linking %s\n", inname.c_str());
            qntname = source_name(lf.lf_name);
            lineno = 0;
            nlflag = 0;
            try {
                readglob(lf);
            } catch (const UcodeDamage &) {
                lf.lf_damaged = true;
            }
            fclose(infile);
            infile = nullptr;
        }

        if (!strinv)
            scanrefs();

        create_output(outname);
        std::string bt = batch_text();
        hdrsize = (word)bt.size();
        static const unsigned char zeros[HeaderSize] = {};
        if (fwrite(bt.data(), 1, bt.size(), outfile) != bt.size() ||
            fwrite(zeros, 1, HeaderSize, outfile) != HeaderSize || fflush(outfile) != 0)
            lquit("unable to write to icode file");

        each_code_section(gencode, discardcode);

        gentables();
        FILE *f = outfile;
        outfile = nullptr;
        // A write that failed on the way leaves only the stream's error flag.
        bool failed = ferror(f) != 0;
        if (fclose(f) != 0 || failed)
            lquit("cannot write icode file");
    } catch (const std::bad_alloc &) {
        lquit("out of memory");
    }
    lmfree();
    if (fatals == 0)
        setexe(outname);
    return fatals < 0 ? 0 : fatals;
}

// ===========================================================================
// The execute bits and compression
// ===========================================================================

int setexe(const char *name)
{
    // Only a plain file is a program; a device the output was sent to keeps
    // its mode.
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = st.st_mode & 07777;
    mode |= ((mode & 0444) >> 2) & ~mask;
    return chmod(name, mode) == 0 ? 0 : -1;
}

/*
 * Compresses an icode file in place: the prologue and the header stay as
 * they are (the header marked 'Z'), the code area becomes one gzip stream.
 * The new file is written beside the old one under a name of its own and
 * then renamed over it, so that the old file stays whole until the new one
 * is complete, and no other file of the user's is ever touched.
 */
int file_comp(const char *name)
{
    FILE *in = fopen(name, "rb");
    if (in == nullptr) {
        printf("Can't open the file: %s\n", name);
        return 1;
    }
    std::string tmp = std::string(name) + "~zXXXXXX";
    int fd = mkstemp(tmp.data());
    FILE *out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (out == nullptr) {
        printf("Can't open/write the file: %s\n", tmp.c_str());
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        fclose(in);
        return 1;
    }
    auto fail = [&](int rc) {
        fclose(in);
        if (out)
            fclose(out);
        unlink(tmp.c_str());
        return rc;
    };

    // The prologue, up to the sentinel line, then to the form feed and the
    // line feed and NUL after it.
    std::string line;
    bool found = false;
    for (int c; !found && (c = getc(in)) != EOF;) {
        line.push_back((char)c);
        if (c == '\n') {
            if (fwrite(line.data(), 1, line.size(), out) != line.size())
                return fail(1);
            found = line.compare(0, strlen(Sentinel), Sentinel) == 0;
            line.clear();
        }
    }
    int c = EOF;
    if (found) {
        while ((c = getc(in)) != EOF && c != '\f')
            putc(c, out);
        if (c == '\f') {
            putc(c, out);
            int c1 = getc(in), c2 = getc(in);
            if (c2 == EOF)
                c = EOF;
            putc(c1, out);
            putc(c2, out);
        }
    }
    if (!found || c == EOF) {
        fprintf(stderr, "read error: gz compressor can't grok the icode\n");
        return fail(1);
    }

    unsigned char h[HeaderSize];
    if (fread(h, 1, HeaderSize, in) != HeaderSize) {
        fprintf(stderr, "gz compressor can't read the header, compression\n");
        return fail(1);
    }
    if (memchr(h + 88, 'Z', 18))
        return fail(0);
    h[104] = 'Z';
    h[105] = 0;
    if (fwrite(h, 1, HeaderSize, out) != HeaderSize || fflush(out) != 0) {
        printf("Can't open/write the file: %s\n", tmp.c_str());
        return fail(1);
    }

    gzFile gz = gzdopen(dup(fileno(out)), "wb");
    if (gz == nullptr) {
        printf("Error: can not open file!\n");
        return fail(1);
    }
    static char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (gzwrite(gz, buf, (unsigned)n) != (int)n) {
            gzclose(gz);
            printf("Can't open/write the file: %s\n", tmp.c_str());
            return fail(1);
        }
    if (ferror(in)) {
        gzclose(gz);
        printf("Error occurs while reading!\n");
        return fail(1);
    }
    if (gzclose(gz) != Z_OK) {
        printf("Can't open/write the file: %s\n", tmp.c_str());
        return fail(1);
    }
    struct stat st;
    if (fstat(fileno(in), &st) == 0)
        fchmod(fileno(out), st.st_mode & 07777);
    fclose(in);
    in = nullptr;
    int rc = fclose(out);
    out = nullptr;
    if (rc != 0) {
        printf("Can't open/write the file: %s\n", tmp.c_str());
        unlink(tmp.c_str());
        return 1;
    }
    if (rename(tmp.c_str(), name) != 0) {
        fprintf(stderr, "can't rename compressed %s back to %s\n", tmp.c_str(), name);
        unlink(tmp.c_str());
        return 1;
    }
    setexe(name);
    return 0;
}
