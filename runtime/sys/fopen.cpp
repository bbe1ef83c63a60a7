/*
 * open: from a name, a mode of letters and further arguments to a file
 * block.  The letters set status bits, the bits decide the kind, and each
 * kind opens its handle: disk files, directories, wildcard listings, gzip
 * streams and dbm databases here; windows, messaging files, database
 * connections, pipes and sockets belong to their own subsystems.
 *
 * Every descriptor opened here is close-on-exec, so that commands the
 * program starts never inherit its files.
 */
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/msgfile.h"
#include "runtime/sys/odbc.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/socket.h"
#include "runtime/graphics/wsystem.h"

/* The letters' effect on the status; false after error 209 or the failure
   1045. */
static bool apply_letters(dptr mode, word *status, int *fail)
{
    word st = 0;
    *fail = 0;
    // Letters are taken left to right, and some look at bits set by earlier ones, so the order
    // within a mode matters. Upper case counts as lower case.
    for (word i = 0; i < StrLen(*mode); i++) {
        int c = static_cast<unsigned char>(StrLoc(*mode)[i]);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        switch (c) {
        case 'a': st |= Fs_Append | Fs_Write; break;
        case 'b': st |= Fs_Read | Fs_Write; break;
        case 'c': st |= Fs_Create | Fs_Write; break;
        case 'd': st |= Fs_Dbm; break;
        // These leave the status alone but are still legal. The mode string itself is passed on to
        // open_message and open_socket.
        case 'e': case 'h': case '-': case '4': case '6': break;
        case 'g': case 'x': st |= Fs_Window | Fs_Read | Fs_Write; break;
        case 'l':
            // The meaning depends on what came before: "nl" gives a listening socket, "gl" a 3D
            // window, and a plain "l" a dbm file. "ln" sets Fs_Dbm first and then Fs_Socket, which
            // the exclusion test below refuses with 209.
            if (st & Fs_Socket)
                st |= Fs_Listen | Fs_Append;
            else if (st & Fs_Window)
                st |= Fs_Window3D;
            else
                st |= Fs_Dbm;
            break;
        case 'm': st |= Fs_Messaging | Fs_Read | Fs_Write; break;
        case 'n': st |= Fs_Socket | Fs_Unbuf | Fs_Read | Fs_Write; break;
        case 'o': st |= Fs_ODBC; break;
        case 'p': st |= Fs_Pipe; break;
        case 'r': if (!(st & Fs_Socket)) st |= Fs_Read; break;
        case 's': break;
        // Undoes an earlier 'u' only: "ut" ends translated, "tu" untranslated.
        case 't': st &= ~Fs_Untrans; break;
        case 'u': if (!(st & Fs_Socket)) st |= Fs_Untrans; break;
        case 'v':
            // "mv" passes, while "vm" fails because Fs_Messaging is not set yet. No err_msg is
            // called here; the code travels back through *fail and Zopen sets it as the error
            // text.
            if (!(st & Fs_Messaging))
                *fail = 1045;
            break;
        case 'w': st |= Fs_Write; break;
        case 'z': st |= Fs_Compress; break;
        default:
            err_msg(209, mode);
            return false;
        }
        if (*fail)
            return false;
    }
    // A database stands alone: "dz" (dbm with gzip) and "do" (dbm with ODBC) both end in error
    // 209.
    constexpr word Excl = Fs_Pipe | Fs_Window | Fs_Socket | Fs_Listen | Fs_Messaging | Fs_Window3D |
                          Fs_Compress | Fs_ProcPipe;
    if (((st & (Fs_Dbm | Fs_ODBC)) && (st & Excl)) || ((st & Fs_Dbm) && (st & Fs_ODBC))) {
        err_msg(209, mode);
        return false;
    }
    // A mode that names no direction reads, so "z" reads a gzip stream. Databases keep a status
    // without either bit, and their own openers see that none was asked for.
    if (!(st & (Fs_Dbm | Fs_ODBC)) && !(st & (Fs_Read | Fs_Write)))
        st |= Fs_Read;
    *status = st;
    return true;
}

/* The C library's mode for a stream of this status: no text mode here,
   and close-on-exec always. */
static void stream_mode(word st, char *m)
{
    int k = 0;
    // Creating wins over appending, and appending over reading. "b" gives "r+e", which keeps the
    // contents and needs an existing file; "bc" gives "w+e", which empties it; "ra" gives "a+e".
    // The longest result is four characters and the terminator.
    m[k++] = (st & Fs_Create) ? 'w' : (st & Fs_Append) ? 'a' : (st & Fs_Read) ? 'r' : 'w';
    if ((st & Fs_Read) && (st & Fs_Write))
        m[k++] = '+';
    if (st & Fs_Untrans)
        m[k++] = 'b';
    m[k++] = 'e';
    m[k] = '\0';
}

bool expand_home(const char *name, std::string *out, size_t limit)
{
    // Only "~/" is expanded; "~user" is left as it is. An empty name stops at the first test,
    // before name[1] is read.
    if (name[0] != '~' || name[1] != '/')
        return false;
    char home[1024];
    if (getenv_r("HOME", home, sizeof home - 1) != 0)
        return false;
    // name + 1 keeps the slash: HOME "/home/u" (7) and "~/a" (2 without the tilde) give the 9
    // bytes of "/home/u/a". The limit does not count a terminator.
    size_t hl = std::strlen(home), nl = std::strlen(name + 1);
    if (hl + nl > limit)
        return false;
    out->assign(home);
    out->append(name + 1);
    return true;
}

/* The block for a handle just opened; null after the allocator's error,
   with the handle closed by `undo`. */
template <typename Undo>
static struct b_file *make_block(void *h, word st, dptr name, Undo undo)
{
    struct b_file *fb = alcfile(h, st, name);
    if (fb == nullptr) {
        // Each kind of handle is closed by a different call, so the opener supplies it. Without
        // this the descriptor would stay open with no block to own it.
        undo();
        err_msg(0, nullptr);
    }
    return fb;
}

/* The matching names of a wildcard, one a line, in a temporary file that
   is gone from the disk already. */
static struct b_file *open_listing(const char *cname, word st, dptr name)
{
    glob_t g;
    std::memset(&g, 0, sizeof g);
    // GLOB_PERIOD lets a leading wildcard match hidden names, which also brings in "." and "..";
    // the loop drops those two. The names come unsorted.
    int rc = glob(cname, GLOB_NOSORT | GLOB_PERIOD, nullptr, &g);
    FILE *fp = nullptr;
    if (rc == 0) {
        for (size_t i = 0; i < g.gl_pathc; i++) {
            const char *p = g.gl_pathv[i];
            const char *base = std::strrchr(p, '/');
            base = base ? base + 1 : p;
            if (std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0)
                continue;
            // The temporary file is made at the first name kept, so a null fp after the loop means
            // that nothing matched, or that glob itself failed.
            if (fp == nullptr && (fp = open_temp_file()) == nullptr) {
                globfree(&g);
                set_errortext(1051);
                return nullptr;
            }
            std::fprintf(fp, "%s\n", base);
        }
    }
    globfree(&g);
    if (fp == nullptr) {
        set_errortext(218);
        return nullptr;
    }
    // The flush brings out write errors, such as a full disk, before the block exists. The seek
    // puts the reader at the first name.
    if (std::fflush(fp) != 0 || std::fseek(fp, 0, SEEK_SET) != 0) {
        int e = errno;
        std::fclose(fp);
        set_syserrortext(e);
        return nullptr;
    }
    return make_block(fp, st, name, [fp] { std::fclose(fp); });
}

static struct b_file *open_disk(const char *cname, word st, dptr name, dptr s)
{
    // Zeroed because a failed stat can still lead to fopen, when a file is to be created; S_ISFIFO
    // below must then be false.
    struct stat sb = {};
    char cmode[8];
    stream_mode(st, cmode);
    if (stat(cname, &sb) != 0) {
        int e = errno;
        // Wildcards are tried only after stat has failed, so a file really named "a*" opens as
        // itself. For writing, the pattern is taken as a literal name.
        if (!(st & Fs_Write) && std::strlen(cname) <= 1023 && std::strpbrk(cname, "*?"))
            return open_listing(cname, st, name);
        if (e == ENOENT && (st & Fs_Read)) {
            set_syserrortext(e);
            return nullptr;
        }
    } else if (S_ISDIR(sb.st_mode)) {
        if (st & Fs_Write) {
            err_msg(173, s);
            return nullptr;
        }
        DIR *d = opendir(cname);
        if (d == nullptr) {
            set_syserrortext(errno);
            return nullptr;
        }
        // Fs_Directory tells the readers that the handle is a DIR, to be read with readdir and not
        // as a stream.
        return make_block(d, st | Fs_Directory, name, [d] { closedir(d); });
    }
    /* Opening a FIFO waits for its other end, outside the running count. */
    bool fifo = S_ISFIFO(sb.st_mode);
    if (fifo)
        leave_running();
    FILE *fp = std::fopen(cname, cmode);
    // Saved at once, since enter_running may change errno.
    int e = errno;
    if (fifo)
        enter_running();
    if (fp == nullptr) {
        set_syserrortext(e);
        return nullptr;
    }
    return make_block(fp, st, name, [fp] { std::fclose(fp); });
}

/* gzip streams are read or written, never both; appending adds a member. */
static struct b_file *open_gz(const char *cname, word st, dptr name)
{
    bool writing = (st & Fs_Write) != 0;
    // Writing wins when both directions are set. Without Fs_Append an existing file is emptied;
    // with it, new data goes after the old.
    int flags = O_CLOEXEC | (writing ? O_WRONLY | O_CREAT | ((st & Fs_Append) ? O_APPEND : O_TRUNC) : O_RDONLY);
    int fd = ::open(cname, flags, 0666);
    if (fd < 0) {
        set_syserrortext(errno);
        return nullptr;
    }
    gzFile gz = gzdopen(fd, writing ? ((st & Fs_Append) ? "ab" : "wb") : "rb");
    if (gz == nullptr) {
        // gzdopen can fail for lack of memory without setting errno. The descriptor is still ours
        // at this point; once gzdopen succeeds, gzclose closes it too.
        int e = errno ? errno : ENOMEM;
        ::close(fd);
        set_syserrortext(e);
        return nullptr;
    }
    return make_block(gz, st, name, [gz] { gzclose(gz); });
}

int Zopen(int nargs, dptr argv)
{
    struct threadstate *ts = get_curtstate();
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    if (argv[2].dword == D_Null)
        MakeStr(const_cast<char *>("r"), 1, &argv[2]);
    else if (!cnv_str(&argv[2], &argv[2])) {
        err_msg(103, &argv[2]);
        return A_Resume;
    }
    ts->k_errno = zerodesc;
    // A copy in C memory stays put when alcstr below causes a collection, and it gives the C calls
    // the terminator they need.
    std::string cname(StrLoc(argv[1]), size_t(StrLen(argv[1])));
    // The system would stop at an embedded NUL and open a different, shorter name.
    if (std::memchr(cname.data(), '\0', cname.size()) != nullptr) {
        set_errortext(218);
        return A_Resume;
    }

    std::string expanded;
    if (expand_home(cname.c_str(), &expanded, 1023)) {
        char *s = alcstr(expanded.data(), word(expanded.size()));
        if (s == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        // The argument is replaced too, so the block's name and the other subsystems get the
        // expanded path.
        MakeStr(s, word(expanded.size()), &argv[1]);
        cname = expanded;
    }

    // This stands only for an empty mode, which skips the letters; otherwise apply_letters
    // replaces the whole status.
    word st = 1;
    if (StrLen(argv[2]) > 0) {
        int fail;
        if (!apply_letters(&argv[2], &st, &fail)) {
            if (fail)
                set_errortext(fail);
            return A_Resume;
        }
    }

    struct b_file *fb;
    // Pipes are accepted at three exact statuses only, and any other combination is refused before
    // a command is started.
    if ((st & Fs_Pipe) && !(st & (Fs_Window | Fs_Messaging | Fs_ODBC)) && st != 19 && st != 17 && st != 18) {
        err_msg(209, &argv[2]);
        return A_Resume;
    }
    if (st & Fs_ODBC) {
        fb = open_odbc(&argv[1], st, nargs, argv);
        if (fb == nullptr)
            return A_Resume;
        MakeDesc(D_File, reinterpret_cast<union block *>(fb), &argv[0]);
        return A_Continue;
    }
    if ((st & Fs_Pipe) && !(st & (Fs_Window | Fs_Messaging | Fs_ODBC))) {
        fb = st == 19 ? open_process_pipe(&argv[1], st) : open_command_pipe(&argv[1], st);
        if (fb == nullptr)
            return A_Resume;
        MakeDesc(D_File, reinterpret_cast<union block *>(fb), &argv[0]);
        return A_Continue;
    }
    if (st & Fs_Messaging && !(st & Fs_Window)) {
        fb = open_message(&argv[1], st, &argv[2], nargs, argv);
        if (fb == nullptr)
            return A_Resume;
        MakeDesc(D_File, reinterpret_cast<union block *>(fb), &argv[0]);
        return A_Continue;
    }
    if (st & Fs_Window) {
        fb = open_window_file(&argv[1], st, nargs, argv);
        if (fb == nullptr)
            return A_Resume;
        MakeDesc(D_File, reinterpret_cast<union block *>(fb), &argv[0]);
        return A_Continue;
    }
    if (st & (Fs_Window | Fs_Messaging | Fs_ODBC)) {
        /* Kinds whose subsystems are not part of this virtual machine. */
        err_msg(121, &argv[1]);
        return A_Resume;
    }
    // Compression is tested before sockets, so a mode with both bits opens a gzip file.
    if (st & Fs_Dbm)
        fb = open_dbm(&argv[1], st, nargs, argv);
    else if (st & Fs_Compress)
        fb = open_gz(cname.c_str(), st, &argv[1]);
    else if (st & Fs_Socket)
        fb = open_socket(&argv[1], &argv[2], st, nargs, argv);
    else
        fb = open_disk(cname.c_str(), st, &argv[1], &argv[1]);
    if (fb == nullptr)
        return A_Resume;
    MakeDesc(D_File, reinterpret_cast<union block *>(fb), &argv[0]);
    return A_Continue;
}
