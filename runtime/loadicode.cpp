/*
 * Loading the program: finding and checking the icode file, reading its
 * code into the code buffer, relocating the tables that the interpreter
 * reads as descriptors and blocks, and the one-time initialisation of the
 * root program around it.
 *
 * An icode file is outside input: it may be truncated, damaged or not icode
 * at all.  Everything the loader turns into a pointer (the header's offsets,
 * the name descriptors, the procedure and constructor blocks that globals
 * point at) is checked against the file first, so that a bad file ends with
 * a start-up error and never with a wild pointer.  Instruction operands are
 * checked when the interpreter first rewrites them (quicken.cpp).
 *
 * The same checks serve `load`, which reads a further program while others
 * run: there a bad file must not end the process, so the opener and the
 * relocation hand the fault to their caller instead (soft mode), which
 * raises it as a run-time error of the loading program.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "common/filenames.h"
#include "common/sysinfo.h"
#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/loadprog.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"

const char IVersion[] = "I12.V.31FT/32/64";
static const char OlderVersion[] = "I12.V.30FT/32/64";
/* The loader looks for this line, between a line feed and a carriage
   return, to find where the icode starts; that form must never occur in the
   virtual machine's own executable, so the text stands here alone. */
static const char Sentinel[] = "rem [executable Qent binary follows]";
constexpr word SentinelLen = sizeof(Sentinel) - 1;
static_assert(SentinelLen == 36);

struct b_proc *methodrec_proc = nullptr;
static word root_code_size = 0;

word string_space_size(const struct progstate *p)
{
    word size = p == &rootpstate ? root_code_size : p->icodesize;
    return size - (p->string_space - p->code_base);
}

/*
 * A bound executable holds the whole machine before its batch text, and
 * this search runs at every start: memchr finds the candidate line ends,
 * so the bytes between them are not looked at one by one.  A line end at
 * offset i counts while i < size - len - 1.
 */
word find_sentinel_line(const char *sentinel, const char *text, word size)
{
    word len = word(std::strlen(sentinel));
    const char *end = text + (size - len - 1);
    for (const char *p = text; p < end;) {
        const char *q = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (q == nullptr)
            break;
        if (std::memcmp(q + 1, sentinel, size_t(len)) == 0 && q[1 + len] == '\r')
            return q - text + 1;
        p = q + 1;
    }
    return -1;
}

/*
 * Open the first of the candidate names that exists.  A name as given
 * comes first: this platform's programs and icode files carry no suffix,
 * and the suffixed forms of other platforms come after it.
 */
static int open_candidates(const char *name, char *opened, bool soft)
{
    size_t len = std::strlen(name);
    auto ends_with = [&](const char *suffix) {
        size_t n = std::strlen(suffix);
        return len >= n && strncasecmp(name + len - n, suffix, n) == 0;
    };
    auto try_open = [&](const char *candidate) {
        int fd = pathOpenHandle(candidate, "rb");
        if (fd >= 0)
            std::snprintf(opened, MaxPath, "%s", candidate);
        return fd;
    };
    int fd = try_open(name);
    if (fd >= 0 || ends_with(".exe"))
        return fd;
    if (len > 1019) {
        /* No file of that name can exist; only start-up treats it as a
           fault of the command line. */
        if (soft)
            return -1;
        startup_error(name, "icode file name too long");
    }
    char buf[MaxPath];
    static const char *const suffixes[] = {".exe", ".bat", ".cmd"};
    for (const char *sfx : suffixes) {
        if (ends_with(sfx))
            continue;
        std::snprintf(buf, sizeof buf, "%s%s", name, sfx);
        if ((fd = try_open(buf)) >= 0)
            return fd;
    }
    return -1;
}

/*
 * A fault of the file being opened: at start-up the end of the run, named
 * by the file as the command line gave it; for `load` the opener's answer,
 * with the file closed and its image given back.
 */
static int icode_fault(const char *name, struct icode_file *f, int fd, char *image, const char *message)
{
    if (!f->soft)
        startup_error(name, message);
    std::free(image);
    if (fd >= 0)
        close(fd);
    f->fault = message;
    return IcodeDamaged;
}

/* n bytes of fd from offset `at` into buf; false on a read error or a
   file shorter than that. */
static bool read_whole(int fd, char *buf, word n, word at)
{
    word got = 0;
    while (got < n) {
        ssize_t r = pread(fd, buf + got, size_t(n - got), at + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}

/*
 * The offset of the sentinel line in the file of `size` bytes, -1 when
 * there is none, -2 when the file cannot be read.  The file is searched a
 * chunk at a time, each chunk read with the sentinel's length and its line
 * end beyond it, so that a line starting in one chunk is matched whole
 * there; the last chunk ends with the file, where the whole-text search
 * would stop too.
 */
static word find_sentinel_in_file(int fd, word size)
{
    constexpr word Chunk = 64 * 1024;
    constexpr word Overlap = SentinelLen + 1;
    std::vector<char> buf(size_t(Chunk + Overlap));
    for (word at = 0; at < size; at += Chunk) {
        word n = std::min(Chunk + Overlap, size - at);
        if (!read_whole(fd, buf.data(), n, at))
            return -2;
        word i = find_sentinel_line(Sentinel, buf.data(), n);
        if (i >= 0)
            return at + i;
        if (n < Chunk + Overlap)
            break;
    }
    return -1;
}

/*
 * Open the icode file and check it: sentinel line, the bytes after it, the
 * header, the version and the header's offsets.  A bound program reads its
 * own executable through /proc/self/exe, whatever name it was started by.
 * Answers IcodeMissing when no file can be opened; every other failure ends
 * the program with a start-up error naming the file as the command line
 * gave it, or in soft mode answers IcodeDamaged.
 */
int open_icode(const char *name, struct icode_header *hdr, struct icode_file *f)
{
    if (name == nullptr)
        startup_error(nullptr, "No interpreter file supplied");
    char opened[MaxPath] = "";
    int fd;
    if (vm_icode_is_self && !f->soft)
        fd = open("/proc/self/exe", O_RDONLY);
    else
        fd = open_candidates(name, opened, f->soft);
    if (fd < 0)
        return IcodeMissing;

    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return icode_fault(name, f, fd, nullptr, "can't read interpreter file header");
    word size = st.st_size;
    word s = find_sentinel_in_file(fd, size);
    if (s < 0)
        return icode_fault(name, f, fd, nullptr, "can't read interpreter file header");
    /* Only the file from its sentinel line on is kept, with two spare
       bytes so that the scans below may look one byte past a short file:
       the machine a bound executable holds before it is megabytes that
       would otherwise count in every program's peak memory. */
    size -= s;
    char *image = static_cast<char *>(std::malloc(size_t(size) + 2));
    if (image == nullptr)
        return icode_fault(name, f, fd, nullptr, "can't read interpreter file header");
    if (!read_whole(fd, image, size, s))
        return icode_fault(name, f, fd, image, "can't read interpreter file header");
    image[size] = image[size + 1] = 0;
    f->image_pos = s;
    s = 0;

    word pos = s + SentinelLen + 2;
    while (pos < size && image[pos] != '\f') {
        char ch = image[pos];
        if (ch != ' ' && ch != '\r' && ch != '\n')
            return icode_fault(name, f, fd, image, "bad file format (unexpected chars) after sentinel string");
        pos++;
    }
    if (pos >= size)
        return icode_fault(name, f, fd, image, "bad file format (unexpected chars) after sentinel string");
    pos++;
    if (pos >= size || image[pos] != '\n')
        return icode_fault(name, f, fd, image, "bad file format (missing newline) after sentinel string");
    pos++;
    if (pos >= size || image[pos] != 0)
        return icode_fault(name, f, fd, image, "bad file format (missing NUL) after sentinel string");
    pos++;
    if (size - pos < word(sizeof *hdr))
        return icode_fault(name, f, fd, image, "can't read interpreter file header");
    std::memcpy(hdr, image + pos, sizeof *hdr);

    bool good_text = std::memcmp(hdr->config, IVersion, 16) == 0 || std::memcmp(hdr->config, OlderVersion, 16) == 0;
    const unsigned char *after = reinterpret_cast<const unsigned char *>(hdr->config) + 16;
    bool compressed = after[0] == 'Z' && after[1] == 0;
    if (!good_text || !(after[0] == 0 || compressed)) {
        if (f->soft)
            return icode_fault(name, f, fd, image, "cannot run");
        size_t n = strnlen(hdr->config, 128);
        std::fprintf(stderr, "icode version mismatch in %s\n", name);
        std::fprintf(stderr, "\ticode version: %.*s\n", int(n), hdr->config);
        std::fprintf(stderr, "\texpected version: %s\n", IVersion);
        std::fflush(stderr);
        close(fd);
        /* The console build ends a version check without the exit routine. */
        if (vm_version_only)
            std::exit(-1);
        startup_error(name, "cannot run");
    }
    if (vm_version_only && !f->soft)
        std::exit(0);

    /*
     * The parts must follow each other in the file's order and lie inside
     * the code area; the descriptor tables must be whole descriptors on
     * word boundaries, the field table's widths ones the readers know.
     */
    const word offs[] = {0,            hdr->Records, hdr->Ftab,     hdr->Fnames, hdr->Globals, hdr->Gnames,
                         hdr->Statics, hdr->Filenms, hdr->linenums, hdr->Strcons, hdr->hsize};
    bool ok = hdr->hsize > 0 && hdr->hsize >= hdr->Strcons;
    for (size_t i = 1; i < sizeof offs / sizeof offs[0]; i++)
        ok = ok && offs[i] >= offs[i - 1];
    for (word o : {hdr->Records, hdr->Ftab, hdr->Fnames, hdr->Globals, hdr->Gnames, hdr->Statics, hdr->Filenms,
                   hdr->linenums})
        ok = ok && o % 8 == 0;
    ok = ok && (hdr->Globals - hdr->Fnames) % 16 == 0 && (hdr->Gnames - hdr->Globals) % 16 == 0 &&
         (hdr->Statics - hdr->Gnames) == (hdr->Gnames - hdr->Globals) && (hdr->Filenms - hdr->Statics) % 16 == 0 &&
         (hdr->linenums - hdr->Filenms) % 16 == 0 && (hdr->Strcons - hdr->linenums) % 16 == 0;
    auto width_ok = [](int w) { return w == 1 || w == 2 || w == 4; };
    ok = ok && width_ok(hdr->FtabWidth) && width_ok(hdr->FoffWidth);
    ok = ok && hdr->Records + 8 <= hdr->Ftab && hdr->Fo >= hdr->Records + 8 && hdr->Fo <= hdr->Ftab &&
         hdr->Nfields >= 0 && hdr->Nfields <= (hdr->Ftab - hdr->Fo) / hdr->FoffWidth;
    word stored = size - (pos + word(sizeof *hdr));
    if (ok && !compressed)
        ok = stored >= hdr->hsize;
    /* Compressed code cannot inflate beyond the deflate format's largest
       ratio; a larger code size is damage, and for `load` it must not
       become an allocation whose failure ends the process. */
    if (ok && compressed && f->soft)
        ok = hdr->hsize / MaxInflateRatio <= stored;
    if (!ok)
        return icode_fault(name, f, fd, image, "bad icode file: damaged header");

    f->fd = fd;
    f->image = image;
    f->image_size = size;
    f->code_pos = f->image_pos + pos + word(sizeof *hdr);
    f->compressed = compressed;
    return IcodeOpened;
}

/* Read the code of a compressed file straight into the code buffer. */
static word read_compressed_code(struct icode_file *f, char *dest, word n)
{
    if (lseek(f->fd, f->code_pos, SEEK_SET) != f->code_pos)
        return 0;
    gzFile gz = gzdopen(dup(f->fd), "rb");
    if (gz == nullptr)
        return 0;
    word got = 0;
    while (got < n) {
        unsigned chunk = unsigned(n - got > (1 << 30) ? (1 << 30) : n - got);
        int r = gzread(gz, dest + got, chunk);
        if (r <= 0)
            break;
        got += r;
    }
    gzclose(gz);
    return got;
}

word read_icode_code(struct icode_file *f, char *dest, word n)
{
    if (f->compressed)
        return read_compressed_code(f, dest, n);
    std::memcpy(dest, f->image + (f->code_pos - f->image_pos), size_t(n));
    return n;
}

void close_icode(struct icode_file *f)
{
    std::free(f->image);
    f->image = nullptr;
    if (f->fd >= 0)
        close(f->fd);
    f->fd = -1;
}

/* ------------------------------------------------------------ relocation */

/* Turn a name descriptor (length, string-space offset) into a string;
   false when it names bytes outside the string space. */
static bool relocate_name(struct progstate *p, dptr d)
{
    word room = string_space_size(p);
    word len = word(d->dword), off = d->vword.integr;
    if (!Qual(*d) || off < 0 || off > room || len > room - off)
        return false;
    d->vword.sptr = p->string_space + off;
    return true;
}

/*
 * The globals hold procedures and record constructors as offsets of their
 * blocks in the code, and builtins by position; names are string-space
 * offsets.  Each block is relocated once (a damaged file could name one
 * block from two globals), and must lie whole inside its part of the code.
 * False at the first thing that does not fit: the code block is then only
 * partly relocated and must never run.
 */
static bool relocate_checked(struct progstate *p)
{
    for (dptr d = p->gnames; d < p->egnames; d++)
        if (!relocate_name(p, d))
            return false;

    word code_bytes = p->ecode - p->code_base;
    word records_end = reinterpret_cast<char *>(p->focp) - p->code_base;
    std::vector<bool> done(size_t(records_end / 8 + 1));
    for (int i = 0; i < p->n_globals; i++) {
        dptr g = &p->globals[i];
        if (g->dword == D_Null)
            continue;
        if (g->dword != D_Proc)
            return false;
        word off = g->vword.integr;
        if (off < 0) {
            struct b_proc *bp = find_builtin(&p->gnames[i], 0);
            if (bp == nullptr)
                *g = nulldesc;
            else
                g->vword.bptr = reinterpret_cast<union block *>(bp);
            continue;
        }
        if (off % 8 != 0 || off > records_end - word(ProcSize(0)) || done[size_t(off / 8)])
            return false;
        done[size_t(off / 8)] = true;
        struct b_proc *bp = reinterpret_cast<struct b_proc *>(p->code_base + off);
        word nnames;
        if (bp->ndynam == -2 || bp->ndynam == -3) {
            /* A record constructor: in the records area, its field names
               after it. */
            if (off < code_bytes || bp->nparam < 0)
                return false;
            nnames = bp->nparam;
            bp->entryp.ccode = as_entry(&mkrec);
        } else {
            if (off >= code_bytes || bp->ndynam < 0 || bp->nstatic < 0 || bp->fstatic < 0 ||
                bp->fstatic > p->n_statics - bp->nstatic)
                return false;
            word entry;
            std::memcpy(&entry, &bp->entryp, sizeof entry);
            if (entry < 0 || entry >= code_bytes || entry % 4 != 0)
                return false;
            nnames = (bp->nparam < 0 ? -bp->nparam : bp->nparam) + bp->ndynam + bp->nstatic;
            bp->entryp.icode = p->code_base + entry;
        }
        word limit = bp->ndynam == -2 || bp->ndynam == -3 ? records_end : code_bytes;
        if (nnames < 0 || nnames > (limit - off - word(ProcSize(0))) / 16 || bp->blksize != word(ProcSize(size_t(nnames))))
            return false;
        g->vword.bptr = reinterpret_cast<union block *>(bp);
        if (!relocate_name(p, &bp->pname))
            return false;
        for (word k = 0; k < nnames; k++)
            if (!relocate_name(p, &bp->lnames[k]))
                return false;
    }

    for (dptr d = p->fnames; d < p->efnames; d++)
        if (!relocate_name(p, d))
            return false;

    /* Statics start as &null; anything else would be a value nobody made.
       File names must end inside the string space, which ends in a NUL. */
    for (dptr d = p->statics; d < p->estatics; d++)
        if (d->dword != D_Null || d->vword.integr != 0)
            return false;
    word room = string_space_size(p);
    if (p->filenms < p->efilenms && (room == 0 || p->string_space[room - 1] != 0))
        return false;
    for (word *e = reinterpret_cast<word *>(p->filenms); e < reinterpret_cast<word *>(p->efilenms); e += 2)
        if (e[1] < 0 || e[1] >= room)
            return false;
    return true;
}

/* While the program is relocated it is the current one: the builtin lookup
   and the string-space bounds read curpstate. */
bool relocate_program(struct progstate *p)
{
    struct progstate *saved = curpstate;
    curpstate = p;
    bool ok = relocate_checked(p);
    curpstate = saved;
    return ok;
}

void relocate_icode(struct progstate *p)
{
    if (!relocate_program(p ? p : curpstate))
        startup_error(prog_name, "bad icode file");
}

/* ------------------------------------------------------- initialisation */

/* The table pointers of a program whose code starts at its code_base, from
   the header's offsets: each part ends where the next begins. */
void set_program_tables(struct progstate *p, const struct icode_header *hdr)
{
    char *code = p->code_base;
    p->ecode = code + hdr->Records;
    p->records = reinterpret_cast<word *>(code + hdr->Records);
    p->ftabp = reinterpret_cast<int32_t *>(code + hdr->Ftab);
    p->ftabcp = reinterpret_cast<unsigned char *>(code + hdr->Ftab);
    p->ftabsp = reinterpret_cast<int16_t *>(code + hdr->Ftab);
    p->focp = reinterpret_cast<unsigned char *>(code + hdr->Fo);
    p->fosp = reinterpret_cast<int16_t *>(code + hdr->Fo);
    p->fo = reinterpret_cast<int32_t *>(code + hdr->Fo);
    p->ftabwidth = hdr->FtabWidth;
    p->foffwidth = hdr->FoffWidth;
    p->bm = code + hdr->Fo + hdr->Nfields * hdr->FoffWidth;
    p->fnames = reinterpret_cast<dptr>(code + hdr->Fnames);
    p->efnames = p->globals = reinterpret_cast<dptr>(code + hdr->Globals);
    p->eglobals = p->gnames = reinterpret_cast<dptr>(code + hdr->Gnames);
    p->egnames = p->statics = reinterpret_cast<dptr>(code + hdr->Statics);
    p->estatics = reinterpret_cast<dptr>(code + hdr->Filenms);
    p->filenms = reinterpret_cast<struct ipc_fname *>(code + hdr->Filenms);
    p->efilenms = reinterpret_cast<struct ipc_fname *>(code + hdr->linenums);
    p->ilines = reinterpret_cast<struct ipc_line *>(code + hdr->linenums);
    p->elines = reinterpret_cast<struct ipc_line *>(code + hdr->Strcons);
    p->string_space = code + hdr->Strcons;
    p->n_globals = int32_t((hdr->Gnames - hdr->Globals) / 16);
    p->n_statics = int32_t((hdr->Filenms - hdr->Statics) / 16);
}

/*
 * The one-time initialisation of the program named on the command line:
 * its program and thread state, the standard files, the icode, the storage
 * settings, the code buffer and regions, the &main co-expression, the code
 * and its relocation.  The order matters: the standard files exist before
 * anything can report, the regions before &main's queues (lists), the code
 * before relocation.
 */
word init_runtime(const char *name, int, char **)
{
    word nproc = 0;
    env_integer("NUMBER_OF_PROCESSORS", &nproc, 1, 0);
    vm_nprocessors = nproc;

    curpstate = &rootpstate;
    rootpstate.next = nullptr;
    init_program_state(&rootpstate);
    rootpstate.rt.interp = interp;
    rootpstate.tstate = &roottstate;
    init_threadstate(&roottstate);
    pthread_setspecific(tstate_key, &roottstate);
    tls_curtstate = &roottstate;
    prog_name = name;
    global_curtstate = &roottstate;
    rootpstate.start_time = 0;
    rootpstate.last_start_time = 0;

    /*
     * Region and stack sizes: at least a share of the available memory,
     * then whatever the environment says.  The stack sizes are counted in
     * words until the environment has been read.
     */
    uword m = physical_memory(1);
    word mstk_words = mstksize / 8, coexp_words = stksize / 8;
    if (m != 0) {
        ssize = std::max(ssize, word(m / 50));
        abrsize = std::max(abrsize, word(m / 50));
        mstk_words = std::max(mstk_words, word(m / 1600));
        coexp_words = std::max(coexp_words, word(m / 40000));
    }
    vm_mstk_words = mstk_words;
    vm_coexp_words = coexp_words;

    sort_builtin_names();
    init_std_files();

    struct icode_header hdr;
    struct icode_file f;
    if (open_icode(name, &hdr, &f) != IcodeOpened)
        startup_error(name, "cannot open interpreter file");
    MakeInt(hdr.trace, &rootpstate.k_trace);
    read_env_settings();
    /* Stacks smaller than these could not hold their own frames. */
    mstksize = std::max(vm_mstk_words, MinMstkWords) * 8;
    stksize = std::max(vm_coexp_words, MinCoexpWords) * 8;

    initalloc(hdr.hsize, &rootpstate);
    root_code_size = hdr.hsize;

    set_program_tables(&rootpstate, &hdr);

    init_main_coexpr(mstksize);

    word got = read_icode_code(&f, rootpstate.code_base, hdr.hsize);
    if (got != hdr.hsize) {
        std::fprintf(stderr, "Tried to read %ld bytes of code, got %ld\n", long(hdr.hsize), long(got));
        startup_error(name, "bad icode file");
    }
    close_icode(&f);

    init_event_codes();
    relocate_icode(nullptr);

    methodrec_proc = start_dynrecords();

    if (vm_noerrbuf)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    /* The network library needs no start-up call on this platform. */
    return elapsed_millis();
}
