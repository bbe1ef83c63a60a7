/*
 * The keyboard builtins of the console build: getch and getche read one
 * key from the terminal without waiting for a line end (getche echoes it),
 * kbhit tells whether a key is waiting.  The terminal is the controlling
 * terminal of the process, or standard input when that is one; its modes
 * are changed only for the read and restored at once, so the program's
 * ordinary input stays line by line.  A process without a terminal has no
 * key to read: the three fail.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "runtime/builtin_decls.h"
#include "runtime/builtin.h"

/* The terminal's descriptor (opened once), or -1 when there is none. */
static int console_fd()
{
    static int fd = -2;
    if (fd == -2) {
        fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
        if (fd < 0 && isatty(STDIN_FILENO))
            fd = STDIN_FILENO;
    }
    return fd;
}

/*
 * Run `op` with the terminal in non-canonical mode (echo as asked), then
 * put the old modes back; false when there is no terminal.
 */
template <typename Op>
static bool with_raw_terminal(bool echo, Op op)
{
    int fd = console_fd();
    struct termios old;
    if (fd < 0 || tcgetattr(fd, &old) != 0)
        return false;
    struct termios raw = old;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    if (echo)
        raw.c_lflag |= ECHO;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    op(fd);
    tcsetattr(fd, TCSANOW, &old);
    return true;
}

static int read_key(dptr argv, bool echo)
{
    int code = -1;
    if (!with_raw_terminal(echo, [&](int fd) {
            unsigned char ch;
            if (read(fd, &ch, 1) == 1)
                code = ch;
        }))
        return A_Resume;
    /* Codes of 256 and more (extended keys elsewhere) cannot come from a
       byte stream; a failed read gives none. */
    if (code < 0 || code > 255)
        return A_Resume;
    MakeStr(&allchars[code], 1, &argv[0]);
    return A_Continue;
}

int Zgetch(dptr argv)
{
    return read_key(argv, false);
}

int Zgetche(dptr argv)
{
    return read_key(argv, true);
}

int Zkbhit(dptr argv)
{
    bool waiting = false;
    if (!with_raw_terminal(false, [&](int fd) {
            struct pollfd p = {fd, POLLIN, 0};
            waiting = poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
        }))
        return A_Resume;
    if (!waiting)
        return A_Resume;
    argv[0] = nulldesc;
    return A_Continue;
}
