/*
 * The translator driver.  One run: options, the three file lists (sources to
 * translate, ucode files to link, ucode files to remove afterwards),
 * translation, link, compression, binding, clean-up, the report and, with
 * -x, the program itself in place of the translator.
 */
#include "translator/driver.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <glob.h>
#include <string>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <vector>
#include <spawn.h>
#include <unistd.h>

#include "common/alloc.h"
#include "common/filenames.h"
#include "common/logfile.h"
#include "translator/lexer.h"
#include "translator/linker/linker.h"
#include "translator/preproc.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/ucode.h"
#include "grammar.hpp"

const char *progname = "qentt";
char *ofile;
char *pofile;
int bundleqentx;
int Gflag;
int spawnx;
void (*gui_end)();
bool (*stderr_logged)();
int Zflag = 1;
int pponly;
char *qpath;
char *lpath;
char *qentxloc;
char patchpath[PatchSize] = "%PatchStringHere->";

// Length of the marker in patchpath; a longer text holds an installed path.
constexpr std::size_t PatchMarker = 18;

// An icode file above this size is compressed.
constexpr off_t CompressAbove = 1000000;

/* ---- Options ----------------------------------------------------------- */

namespace drv {

int optind = 1;
char *optarg;
// The rest of the option word being read, when one is in progress.
static const char *optplace = "";

int getopt(int argc, char *const argv[], const char *optstring) noexcept
{
    if (*optplace == '\0') {
        if (optind >= argc)
            return -1;
        const char *w = argv[optind];
        if (w[0] != '-' || w[1] == '\0')
            return -1;
        if (w[1] == '-') {
            optind++;
            return -1;
        }
        optplace = w + 1;
    }
    int c = static_cast<unsigned char>(*optplace++);
    const char *p = c == ':' ? nullptr : strchr(optstring, c);
    if (p == nullptr) {
        fprintf(stderr, "%s: %s -- %c\n", progname, "illegal option", c);
        if (*optplace == '\0')
            optind++;
        return '?';
    }
    if (p[1] != ':') {
        optarg = nullptr;
        if (*optplace == '\0')
            optind++;
        return c;
    }
    if (*optplace != '\0') {
        optarg = const_cast<char *>(optplace);
        optind++;
    } else if (optind + 1 < argc) {
        optarg = argv[optind + 1];
        optind += 2;
    } else {
        optind++;
        optplace = "";
        fprintf(stderr, "%s: %s -- %c\n", progname, "option requires an argument", c);
        return '?';
    }
    optplace = "";
    return c;
}

}  // namespace drv

void usage()
{
    fprintf(stderr, "usage: %s %s file ... [-x args]\n", progname,
            "[-cBstuEGK] [-f s] [-l logfile] [-o ofile] [-v i]");
    exit(1);
}

/* ---- Reports ----------------------------------------------------------- */

/*
 * The log file receives every progress line, whether or not standard error
 * does, so that a run logged with -l reads the same with or without -s.
 */
void report(const char *s)
{
    const char *sfx = strchr(s, '\n') != nullptr ? "" : ":\n";
    bool shown = !lnk::silent;
    if (shown)
        fprintf(stderr, "%s%s", s, sfx);
    if (flog != nullptr && !(shown && stderr_logged != nullptr && stderr_logged())) {
        fprintf(flog, "%s%s", s, sfx);
        fflush(flog);
    }
}

[[gnu::format(printf, 1, 2)]] static void reportf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    char *s = nullptr;
    if (vasprintf(&s, fmt, ap) < 0)
        s = nullptr;
    va_end(ap);
    report(s != nullptr ? s : fmt);
    free(s);
}

/* ---- Translation ------------------------------------------------------- */

// Copies the rest of `from` to `to`; false on a read or write error.
static bool copyfile(FILE *from, FILE *to)
{
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, from)) > 0)
        if (fwrite(buf, 1, n, to) != n)
            return false;
    return !ferror(from);
}

/*
 * One source into one ucode file.  The parser writes the globals section into
 * the ".u2" file and the code section into the ".u1" file side by side; only a
 * file without errors is joined into the ".u" file, so that a ".u" file is
 * always complete and the linker never reads the ucode of a broken source.
 */
static int trans1(const char *filename)
{
    tfatals = 0;
    nocode = 0;
    in_line = 1;
    incol = 0;
    peekc = 0;
    if (!ppinit(filename, lpath, 0))
        quitf("cannot open %s", filename);

    // The display name outlives the file: leaves and diagnostics keep it,
    // as they keep the names of #line, so it lives where those do, in the
    // string table, until the last source is done.
    const char *dname;
    if (pofile != nullptr) {
        dname = pofile;
        pofile = nullptr;
    } else if (strcmp(filename, "-") == 0) {
        dname = "stdin";
    } else {
        dname = str_intern(filename);
    }
    report(dname);

    if (pponly) {
        ppecho();
        return tfatals;
    }

    char u1[MaxPath], u2[MaxPath], u[MaxPath];
    makename(u1, "", dname, ".u1");
    makename(u2, "", dname, ".u2");
    makename(u, "", dname, ".u");
    codefile = fopen(u1, "wb");
    if (codefile == nullptr)
        quitf("cannot create %s", u1);
    ownfile(u1);
    globfile = fopen(u2, "wb");
    if (globfile == nullptr)
        quitf("cannot create %s", u2);
    ownfile(u2);

    uhead(globfile, u1, static_cast<long>(time(nullptr)));

    tok_loc.file = dname;
    tok_loc.line = 1;
    tminit();
    yyparse();

    // The code generator's writes are not checked one by one: a failed one
    // leaves the stream's error flag, which is read here.
    bool failed = ferror(codefile) || ferror(globfile);
    int rc1 = fclose(codefile), rc2 = fclose(globfile);
    codefile = globfile = nullptr;
    if (rc1 != 0 || rc2 != 0 || failed)
        quit("cannot close ucode file");
    if (tfatals > 0) {
        remove(u1);
        remove(u2);
        disownfile(u1);
        disownfile(u2);
        return tfatals;
    }

    // From here until it is complete the ".u" file is this run's too: a
    // fatal end must not leave a ".u" file that holds only half a module.
    remove(u);
    FILE *uf;
    if (rename(u2, u) == 0) {
        disownfile(u2);
        ownfile(u);
        uf = fopen(u, "ab");
    } else {
        uf = fopen(u, "wb");
        if (uf == nullptr)
            quitf("cannot write ucode file %s", u);
        ownfile(u);
        FILE *g = fopen(u2, "rb");
        if (g == nullptr)
            quitf("cannot read ucode file %s", u2);
        if (!copyfile(g, uf))
            quit("cannot write to ucode file");
        fclose(g);
        remove(u2);
        disownfile(u2);
    }
    if (uf == nullptr)
        quitf("cannot append ucode file %s", u);
    if (fputs("\f\n", uf) == EOF)
        quit("cannot write to ucode file");
    FILE *cf = fopen(u1, "rb");
    if (cf == nullptr)
        quit("cannot read .u2 component");
    if (!copyfile(cf, uf))
        quit("cannot write to ucode file");
    rc1 = fclose(cf);
    rc2 = fclose(uf);
    if (rc1 != 0 || rc2 != 0)
        quit("cannot close ucode file");
    remove(u1);
    disownfile(u1);
    disownfile(u);
    return 0;
}

int trans(const char *const *files)
{
    tmalloc();
    int errors = 0;
    for (; *files != nullptr; files++) {
        int n = trans1(*files);
        errors = n > INT_MAX - errors ? INT_MAX : errors + n;
    }
    tmfree();
    if (errors == 1)
        report("1 error\n");
    else if (errors == 0)
        report("No errors\n");
    else
        reportf("%d errors\n", errors);
    return errors;
}

/* ---- File arguments ---------------------------------------------------- */

// The three lists built from the file arguments.
struct filelists {
    std::vector<std::string> trans;   // sources to translate
    std::vector<std::string> link;    // ucode files to link
    std::vector<std::string> rem;     // ucode files to remove afterwards
    // -O names the ucode of the first source only: trans1 gives the -O name
    // to the first source it translates, so the lists must agree with it.
    bool pofile_pending = false;
};

static std::string ucodename(const char *name)
{
    char u[MaxPath];
    return makename(u, "", name, ".u");
}

// The first source takes the -O name for its ucode; every later one its own.
static void addsource(filelists &fl, const std::string &src, const std::string &own)
{
    std::string u = own;
    if (fl.pofile_pending) {
        u = ucodename(pofile);
        fl.pofile_pending = false;
    }
    fl.trans.push_back(src);
    fl.link.push_back(u);
    fl.rem.push_back(u);
}

static void classify(filelists &fl, const std::string &name)
{
    std::string ext = fparse(name.c_str())->ext;
    if (ext.empty() || smatch(ext.c_str(), ".qnt")) {
        std::string src = ext.empty() ? name + ".qnt" : name;
        addsource(fl, src, ucodename(src.c_str()));
    } else if (smatch(ext.c_str(), ".u") || smatch(ext.c_str(), ".u1") || smatch(ext.c_str(), ".u2")) {
        char u1[MaxPath];
        fl.link.push_back(makename(u1, nullptr, name.c_str(), ".u1"));
    } else {
        quitf("bad argument %s", name.c_str());
    }
}

/*
 * The shell has already expanded the patterns it could; a pattern that
 * reaches us quoted is expanded here, matches in name order, each taken as if
 * it had been written in the pattern's place.
 */
static void addarg(filelists &fl, const char *arg)
{
    if (strcmp(arg, "-") == 0) {
        addsource(fl, "-", "stdin.u");
        return;
    }
    std::string name = arg;
    if (fparse(arg)->ext[0] == '\0')
        name += ".qnt";
    if (name.find_first_of("*?") == std::string::npos) {
        classify(fl, name);
        return;
    }
    glob_t g;
    int rc = glob(name.c_str(), 0, nullptr, &g);
    if (rc != 0 || g.gl_pathc == 0) {
        fprintf(stderr, "File %s: no match\n", name.c_str());
        classify(fl, name);
    } else {
        for (size_t k = 0; k < g.gl_pathc; k++)
            classify(fl, g.gl_pathv[k]);
    }
    globfree(&g);
}

static std::vector<const char *> nullended(const std::vector<std::string> &v)
{
    std::vector<const char *> r;
    for (const std::string &s : v)
        r.push_back(s.c_str());
    r.push_back(nullptr);
    return r;
}

/* ---- Binding ----------------------------------------------------------- */

/*
 * Opens the virtual machine to bind or run: the one beside the translator (or
 * the installed one), else the first on PATH.  `path` receives the file
 * opened, or, when none could be, the name last tried.
 */
static FILE *openvm(std::string &path)
{
    std::string first = qentxloc;
    if (Gflag) {
        const char *slash = strrchr(qentxloc, '/');
        if (slash != nullptr)
            first = std::string(qentxloc, static_cast<size_t>(slash + 1 - qentxloc)) + "wveqentx";
    }
    const char *fallback = Gflag ? "wveqentx" : "veqentx";
    char found[MaxPath];
    for (const char *cand : {first.c_str(), fallback}) {
        FILE *f = nullptr;
        if (findexe(cand, found, sizeof found) != nullptr)
            f = pathOpen(found, "rb");
        if (f != nullptr) {
            path = found;
            return f;
        }
    }
    path = fallback;
    return nullptr;
}

/*
 * The icode is first moved aside to a name of its own in the output's
 * directory (made with mkstemp, so that no file of the user's is overwritten),
 * then the virtual machine and the icode are written under the output name.
 * When binding fails the icode stays under that name, and the message says
 * where.  Answers the number of errors.
 */
static int bindvm(const std::string &out, std::string &vmpath)
{
    struct fileparts *fp = fparse(out.c_str());
    std::string dir = fp->dir, base = std::string(fp->name) + fp->ext;
    std::string tmp = dir + base + ".icode-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        reportf("Could not make a temporary file in %s to build .exe: %s\n", dir.empty() ? "." : dir.c_str(),
                strerror(errno));
        return 1;
    }
    close(fd);
    if (rename(out.c_str(), tmp.c_str()) != 0) {
        reportf("Could not move %s to %s to build .exe: %s\n", out.c_str(), tmp.c_str(), strerror(errno));
        remove(tmp.c_str());
        return 1;
    }
    // Every failure from here on says what went wrong and where the icode is.
    FILE *vm = nullptr, *of = nullptr, *icode = nullptr;
    auto fail = [&](const char *fmt, const std::string &name) {
        for (FILE *f : {vm, of, icode})
            if (f != nullptr)
                fclose(f);
        reportf(fmt, name.c_str());
        reportf("The linked icode is in %s\n", tmp.c_str());
        return 1;
    };

    if ((vm = openvm(vmpath)) == nullptr)
        return fail("Tried to read %s to build .exe, but couldn't\n", vmpath);
    if ((of = fopen(out.c_str(), "wb")) == nullptr || !copyfile(vm, of))
        return fail("Could not write to %s to build .exe\n", out);
    if ((icode = fopen(tmp.c_str(), "rb")) == nullptr)
        return fail("Could not read %s in order to append to .exe\n", tmp);
    bool copied = copyfile(icode, of);
    fclose(icode);
    icode = nullptr;
    fclose(vm);
    vm = nullptr;
    int rc = fclose(of);
    of = nullptr;
    if (rc != 0 || !copied)
        return fail("Could not write to %s to build .exe\n", out);
    setexe(out.c_str());
    if (remove(tmp.c_str()) != 0)
        reportf("Could not remove %s: %s\n", tmp.c_str(), strerror(errno));
    return 0;
}

/* ---- Running the program ---------------------------------------------- */

/*
 * -x: the translator's process becomes the program.  The argument list is the
 * virtual machine's command line (its name, -e and the file when given, the
 * program, then the words after -x), which a bound program reads as such
 * because its first word names the virtual machine.  A failed exec leaves the
 * program just built in place.
 */
[[noreturn]] static void execute(const std::string &out, bool bound, std::string vmpath, const char *efile,
                                 char **args)
{
    free(ofile);
    ofile = nullptr;
    report("Executing");
    if (!bound) {
        FILE *vm = openvm(vmpath);
        if (vm != nullptr)
            fclose(vm);
    } else if (vmpath.empty()) {
        vmpath = qentxloc;
    }

    std::vector<char *> av;
    av.push_back(const_cast<char *>(vmpath.c_str()));
    if (efile != nullptr) {
        av.push_back(const_cast<char *>("-e"));
        av.push_back(const_cast<char *>(efile));
    }
    av.push_back(const_cast<char *>(out.c_str()));
    for (; *args != nullptr; args++)
        av.push_back(*args);
    av.push_back(nullptr);

    // The file is opened before standard error is given up, so that a
    // failure can still be reported.
    if (efile != nullptr) {
        fflush(stderr);
        if (strcmp(efile, "-") == 0) {
            if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
                fprintf(stderr, "execute(): could not dup stdout: %s\n", strerror(errno));
                exit(1);
            }
        } else {
            int fd = open(efile, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                quitf("could not redirect stderr to %s", efile);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
    }

    closelog();
    std::string target = bound ? out : vmpath;
    if (target.find('/') == std::string::npos)
        target = "./" + target;
    if (spawnx) {
        // The GUI translator keeps its console window until a key, so the
        // program runs in a process of its own, started without a shell.
        pid_t pid;
        if (posix_spawn(&pid, target.c_str(), nullptr, nullptr, av.data(), environ) != 0)
            quitf("could not execute %s", bound ? out.c_str() : vmpath.c_str());
        if (gui_end != nullptr)
            gui_end();
        exit(0);
    }
    execv(target.c_str(), av.data());
    quitf("could not execute %s", bound ? out.c_str() : vmpath.c_str());
}

/* ---- The run ----------------------------------------------------------- */

/*
 * Whether everything written to a stream reached its file, closing it.  A
 * standard stream that was closed before the run and never written to is no
 * failure: only lost output is.
 */
static bool closed_whole(FILE *f)
{
    bool pending = __fpending(f) != 0;
    bool failed = ferror(f) != 0;
    errno = 0;
    if (fclose(f) != 0 && (pending || errno != EBADF))
        failed = true;
    return !failed;
}

/*
 * The outputs of a run must be whole, or the run failed: the text of -E on
 * standard output, the log of -l and the reports on standard error (which
 * can say nothing about itself, but still fails the run).
 */
static int outputs_status(int status)
{
    // errno says why only when the failure was the close's own.
    auto complain = [&](const char *what, const char *name) {
        int e = errno;
        fprintf(stderr, "%s: cannot write %s%s%s%s\n", progname, what, name, e ? ": " : "", e ? strerror(e) : "");
        status = 1;
    };
    if (flog != nullptr) {
        FILE *f = flog;
        flog = nullptr;
        if (!closed_whole(f))
            complain("log file ", lognam ? lognam : "");
    }
    if (!closed_whole(stdout))
        complain("standard output", "");
    if (fflush(stderr) != 0 || ferror(stderr))
        status = 1;
    return status;
}

/* The orderly end of a run: what the driver allocated is given back first,
   so that a leak check at exit sees only what was lost on the way. */
[[noreturn]] static void endrun(int status)
{
    if (gui_end != nullptr)
        gui_end();
    status = outputs_status(status);
    closelog();
    openlog(nullptr);
    for (char **p : {&ofile, &qpath, &lpath, &qentxloc}) {
        free(*p);
        *p = nullptr;
    }
    exit(status);
}

// -v takes exactly one decimal number, optionally signed, and nothing else.
static bool readint(const char *s, int *v)
{
    char *end;
    errno = 0;
    long n = strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    *v = static_cast<int>(n);
    return true;
}

/*
 * A command line that would lose a file is refused before anything is
 * written: an output that is one of the sources (by device and inode, so
 * that no other spelling of the name slips through), and two sources whose
 * ucode would be one file, the second written over the first.
 */
static bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (a == b)
        return true;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

static void refuse_lost_files(const filelists &fl, const char *oname)
{
    // One source named twice writes the same ucode twice, which loses nothing.
    for (size_t k = 0; k < fl.trans.size(); k++)
        for (size_t m = k + 1; m < fl.trans.size(); m++)
            if (fl.rem[k] == fl.rem[m] && !same_file(fl.trans[k], fl.trans[m])) {
                fprintf(stderr, "%s: %s and %s would both be translated into %s\n", progname, fl.trans[k].c_str(),
                        fl.trans[m].c_str(), fl.rem[k].c_str());
                exit(1);
            }
    struct stat ost;
    if (oname == nullptr || stat(oname, &ost) != 0)
        return;
    for (const std::string &src : fl.trans) {
        struct stat sst;
        if (src != "-" && stat(src.c_str(), &sst) == 0 && sst.st_dev == ost.st_dev && sst.st_ino == ost.st_ino)
            quitf("output file %s is one of the sources", oname);
    }
}

void qentt(int argc, char **argv)
{
    if (strlen(patchpath) > PatchMarker)
        qentxloc = salloc(patchpath + PatchMarker);
    else
        qentxloc = relfile(argv[0], "/../veqentx");

    int nolink = 0, keep = 0;
    const char *efile = nullptr, *oname = nullptr;
    int c;
    while ((c = drv::getopt(argc, argv, "cBe:f:l:o:O:stuGv:ELKZ")) != -1) {
        switch (c) {
        case 'c': nolink = 1; break;
        case 'B': bundleqentx = 1; break;
        case 'e': efile = drv::optarg; break;
        case 'f':
            if (strchr(drv::optarg, 's') != nullptr || strchr(drv::optarg, 'a') != nullptr)
                lnk::strinv = 1;
            break;
        case 'l': openlog(drv::optarg); break;
        case 'o': oname = drv::optarg; break;
        case 'O': pofile = drv::optarg; break;
        case 's': lnk::silent = 1; lnk::verbose = 0; break;
        case 't': lnk::trace = -1; break;
        case 'u': uwarn = 1; break;
        case 'G': Gflag = 1; break;
        case 'v':
            if (!readint(drv::optarg, &lnk::verbose))
                quitf("bad operand to -v option: %s", drv::optarg);
            if (lnk::verbose == 0)
                lnk::silent = 1;
            break;
        case 'E': pponly = 1; nolink = 1; break;
        case 'L': break;
        case 'K': keep = 1; break;
        case 'Z': Zflag = 0; break;
        default: usage();
        }
    }

    filelists fl;
    fl.pofile_pending = pofile != nullptr;
    int i = drv::optind;
    for (; i < argc && strcmp(argv[i], "-x") != 0; i++)
        addarg(fl, argv[i]);
    char **xargs = i < argc ? argv + i + 1 : nullptr;
    if (fl.link.empty())
        usage();
    refuse_lost_files(fl, nolink ? nullptr : oname);

    initglob();
    qpath = libpath(argv[0], "QPATH");
    lpath = libpath(argv[0], "LPATH");

    if (!fl.trans.empty()) {
        if (!pponly)
            report("Translating");
        if (trans(nullended(fl.trans).data()) > 0)
            endrun(1);
    }
    if (nolink)
        endrun(0);

    // The output: the -o name as it stands, else the first ucode file's name
    // without extension in the current directory.
    std::string out;
    if (oname != nullptr) {
        out = oname;
    } else {
        char buf[MaxPath];
        out = makename(buf, "", fl.link[0].c_str(), "");
    }
    std::string outext = fparse(out.c_str())->ext;
    if (outext.empty() || smatch(outext.c_str(), ".exe"))
        bundleqentx = 1;

    report("Linking");
    // The linker sets ofile once it has opened the output and found it a
    // plain file under that very name; until then, and for anything else (a
    // device, a pipe, a link), the output is not this run's to remove,
    // rewrite or change the mode of.
    ofile = nullptr;
    int errors = ilink(nullended(fl.link).data(), out.c_str());
    bool own = ofile != nullptr;

    struct stat st;
    if (own && Zflag && stat(out.c_str(), &st) == 0 && st.st_size > CompressAbove && file_comp(out.c_str()) != 0)
        report("error during icode compression\n");

    // Binding moves the output aside and writes a new file in its place,
    // which only a plain file of our own can stand; what the link wrote into
    // anything else stays as it is, an icode file that starts itself.
    std::string vmpath;
    if (bundleqentx && errors == 0 && own)
        errors += bindvm(out, vmpath);

    if (!keep)
        for (const std::string &r : fl.rem)
            remove(r.c_str());

    if (errors > 0) {
        if (own && remove(out.c_str()) != 0 && errno != ENOENT)
            reportf("Could not remove %s: %s\n", out.c_str(), strerror(errno));
        reportf("%d errors\n", errors);
        endrun(1);
    }
    report("No errors\n");
    if (xargs != nullptr)
        execute(out, bundleqentx != 0 && own, vmpath, efile, xargs);
    endrun(0);
}
