/*
 * The preprocessor.
 *
 * Text is delivered from one "current text" at a time, described by three
 * pointers: bnxt (the next character to hand out), bstop (the end of the
 * stretch already examined, so that no symbol name is looked for before it)
 * and blim (the end of the text).  The current text is a source line, a
 * symbol's value, the one-character text "\n" that stands for a directive
 * line, or a #line text.  Expanding a symbol pushes the enclosing text on
 * `bstack` and makes the value current; names inside a value are expanded too,
 * except those whose expansion is already in progress (the busy flag), which
 * is what ends the recursion of A -> B -> A.
 *
 * Nothing here has a size limit: lines, names, values and file names grow as
 * needed, so any input ends in characters or counted errors.
 */
#include "translator/preproc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/filenames.h"
#include "translator/lexer.h"

/* ---- Character classes --------------------------------------------------
 * ASCII only, whatever the locale: a byte above 127 is never part of a name,
 * so that the same source preprocesses the same way everywhere. */

static bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_idstart(int c) { return is_letter(c) || c == '_'; }
static bool is_idchar(int c) { return is_idstart(c) || is_digit(c); }
static bool is_alnum(int c) { return is_letter(c) || is_digit(c); }
static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }
static bool is_punct(int c) { return c > ' ' && c < 127 && !is_alnum(c); }

static const char *skip_blanks(const char *s)
{
    while (is_blank(static_cast<unsigned char>(*s)))
        s++;
    return s;
}

/* ---- The symbol table ---------------------------------------------------- */

struct cdefn {
    struct cdefn *next;
    std::string name;
    std::string value;
    bool inuse;         /* its value is being delivered right now */
};

static struct cdefn *cbin[256];

static unsigned hash_name(const char *s, size_t len)
{
    unsigned h = 0;
    for (size_t i = 0; i < len; i++)
        h = h * 37 + static_cast<unsigned char>(s[i]);
    return h % 256;
}

static void free_defs()
{
    for (auto &head : cbin) {
        while (head != nullptr) {
            struct cdefn *d = head;
            head = d->next;
            delete d;
        }
    }
}

/* dlookup without the int length, so that a name of any length is found. */
static struct cdefn *lookup(const char *name, size_t len, const char *val)
{
    if (len == 0)
        return nullptr;
    struct cdefn **link = &cbin[hash_name(name, len)];
    while (*link != nullptr && !((*link)->name.size() == len && memcmp((*link)->name.data(), name, len) == 0))
        link = &(*link)->next;
    struct cdefn *d = *link;

    if (val == nullptr) {
        if (d != nullptr) {
            *link = d->next;
            delete d;
        }
        return nullptr;
    }
    if (val == name)
        return d;
    if (d != nullptr) {
        if (d->value != val)
            pfatal("value redefined", std::string(name, len).c_str());
        return d;
    }
    d = new cdefn{cbin[hash_name(name, len)], std::string(name, len), val, false};
    cbin[hash_name(name, len)] = d;
    return d;
}

struct cdefn *dlookup(const char *name, int len, const char *val)
{
    return lookup(name, len < 0 ? strlen(name) : static_cast<size_t>(len), val);
}

const char *cdefn_value(const struct cdefn *d)
{
    return d->value.c_str();
}

void ppdef(const char *name, const char *value)
{
    dlookup(name, -1, nullptr);
    if (value != nullptr)
        dlookup(name, -1, value);
}

/* ---- Input files ----------------------------------------------------------
 * A stack of open files; `nofile` ends it and is the only record without a
 * name.  Each record remembers how many conditionals were open when the file
 * was opened, so that a file cannot close its includer's $if and an
 * unterminated $if is charged to the file that opened it. */

struct finfo {
    struct finfo *prev;
    std::string fname;
    long lno;           /* lines read so far */
    FILE *fp;
    int m4flag;
    int ifdepth;
    dev_t dev;          /* which file it is, whatever it is called */
    ino_t ino;
};

static struct finfo nofile;
static struct finfo *curfile = &nofile;
static int ifdepth;
static std::string lpath;
unsigned ppserial;

/* ---- The output ---------------------------------------------------------- */

static const char *bnxt, *bstop, *blim;
static const char nltext[] = "\n";
static std::string tbuf;            /* the current #line text */

struct bframe {
    struct cdefn *defn;
    const char *resume;             /* just after the name in the enclosing text */
    const char *stop, *lim;         /* the enclosing text's bstop and blim */
};
static std::vector<bframe> bstack;

static void set_output(const char *s, size_t len)
{
    bnxt = bstop = s;
    blim = s + len;
}

static void set_linetext(long lno, const std::string &fname)
{
    tbuf = "#line " + std::to_string(lno) + " \"" + fname + "\"\n";
    set_output(tbuf.data(), tbuf.size());
}

/* Line numbers stop at the largest int rather than wrap: the lexer keeps
   them in an int, and a wrapped number would be a lie in every message. */
static void count_line(struct finfo *f)
{
    if (f->lno < INT_MAX)
        f->lno++;
}

/* ---- Errors ---------------------------------------------------------------- */

void pfatal(const char *msg, const char *text)
{
    if (curfile != &nofile)
        fprintf(stderr, "File %s; Line %ld # ", curfile->fname.c_str(), curfile->lno);
    if (text != nullptr && *text != '\0') {
        std::string t(text);
        if (t.back() == '\n')
            t.pop_back();
        fprintf(stderr, "\"%s\": ", t.c_str());
    }
    fprintf(stderr, "%s\n", msg);
    counterror();
}

/* ---- Reading lines ---------------------------------------------------------- */

static char *lbuf;
static size_t llen;
static size_t rlen;                 /* length of the last line rline answered */

/*
 * The buffer grows by half (at least 100 bytes) rather than by a fixed step,
 * so that a file that is one enormous line is read in linear time.
 */
char *rline(FILE *f)
{
    if (lbuf == nullptr) {
        llen = 100;
        lbuf = static_cast<char *>(malloc(llen));
        if (lbuf == nullptr) {
            fprintf(stderr, "rline(%ld): out of memory\n", static_cast<long>(llen));
            exit(1);
        }
    }
    size_t n = 0;
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
        if (n + 2 >= llen) {
            size_t grow = llen / 2 > 100 ? llen / 2 : 100;
            char *nb = static_cast<char *>(realloc(lbuf, llen + grow));
            if (nb == nullptr) {
                fprintf(stderr, "rline(%ld): out of memory\n", static_cast<long>(llen + grow));
                exit(1);
            }
            lbuf = nb;
            llen += grow;
        }
        lbuf[n++] = static_cast<char>(c);
    }
    if (c == EOF && n == 0)
        return nullptr;
    if (c == '\n' && n > 0 && lbuf[n - 1] == '\r')
        n--;
    lbuf[n++] = '\n';
    lbuf[n] = '\0';
    rlen = n;
    return lbuf;
}

/* ---- Opening files ------------------------------------------------------------ */

/*
 * Answers 1 when the file is open, and also after reporting a circular
 * include (so that the includer reports nothing more); 0 when it cannot be
 * opened.
 *
 * A file counts as already open when its name matches or when it is the same
 * file under another name: $line renames the current file, so names alone
 * would let a file include itself without end, one open stream per level.
 */
static int ppopen(const char *fname, int m4flag)
{
    for (struct finfo *f = curfile; f != &nofile; f = f->prev) {
        if (f->fname == fname) {
            pfatal("circular include", fname);
            return 1;
        }
    }
    if (m4flag)
        return 0;

    FILE *fp;
    std::string name;
    if (curfile == &nofile && strcmp(fname, "-") == 0) {
        fp = stdin;
        name = "stdin";
    } else if (curfile != &nofile) {
        /* An included file must be a regular one: a device or a pipe may
           never end (and opening a pipe waits for a writer, hence the
           open that does not block). */
        int fd = open(fname, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return 0;
        struct stat fst {};
        if (fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
            close(fd);
            pfatal("not a regular file", fname);
            return 1;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fp = fdopen(fd, "rb");
        if (fp == nullptr) {
            close(fd);
            return 0;
        }
        name = fname;
    } else {
        fp = fopen(fname, "rb");
        if (fp == nullptr)
            return 0;
        name = fname;
    }
    struct stat st {};
    bool known = fstat(fileno(fp), &st) == 0 && fp != stdin;
    /* A directory opens for reading here and then reads as empty. */
    if (known && S_ISDIR(st.st_mode)) {
        fclose(fp);
        return 0;
    }
    if (known) {
        for (struct finfo *f = curfile; f != &nofile; f = f->prev) {
            if (f->dev == st.st_dev && f->ino == st.st_ino) {
                fclose(fp);
                pfatal("circular include", fname);
                return 1;
            }
        }
    }
    curfile = new finfo{curfile, name, 0, fp, 0, ifdepth, known ? st.st_dev : 0, known ? st.st_ino : 0};
    set_linetext(0, curfile->fname);
    return 1;
}

static void ppclose()
{
    struct finfo *f = curfile;
    if (f->fp != stdin)
        fclose(f->fp);
    curfile = f->prev;
    delete f;
}

/* ---- Directives ------------------------------------------------------------------ */

/* The end of the name at s, or null when s holds no name. */
static const char *getidt(const char *s)
{
    if (!is_idstart(static_cast<unsigned char>(*s)))
        return nullptr;
    while (is_idchar(static_cast<unsigned char>(*s)))
        s++;
    return s;
}

/* Is nothing but blanks and perhaps a comment left? */
static bool rest_empty(const char *s)
{
    s = skip_blanks(s);
    return *s == '\0' || *s == '#';
}

/*
 * A file name: letters, digits and underscores, or a double-quoted text in
 * which a backslash takes the next character literally.  Answers the end of
 * the name in the text, or null when there is no valid name.
 */
static const char *getfnm(const char *s, std::string &out)
{
    out.clear();
    if (*s == '"') {
        s++;
        while (*s != '\0' && *s != '"') {
            if (*s == '\\' && s[1] != '\0')
                s++;
            out += *s++;
        }
        if (*s != '"' || out.empty())
            return nullptr;
        return s + 1;
    }
    while (is_idchar(static_cast<unsigned char>(*s)))
        out += *s++;
    return out.empty() ? nullptr : s;
}

static void skipcode(int doelse, int report);

static const char *define(const char *s)
{
    const char *e = getidt(s);
    if (e == nullptr)
        return "$define: missing name";
    if (*e == '(')
        return "$define: \"(\" after name requires preceding space";

    /* The value ends at a number sign outside quotes; quoted stretches are
       taken whole so that a '#' inside a literal stays in the value. */
    const char *v = skip_blanks(e);
    const char *p = v;
    while (*p != '\0' && *p != '#') {
        if (*p == '"' || *p == '\'') {
            char q = *p++;
            while (*p != '\0' && *p != q) {
                if (*p == '\\' && p[1] != '\0')
                    p++;
                p++;
            }
            if (*p != q)
                return "$define: unterminated literal";
        }
        p++;
    }
    while (p > v && is_blank(static_cast<unsigned char>(p[-1])))
        p--;
    std::string value(v, p - v);
    lookup(s, e - s, value.c_str());
    return nullptr;
}

static const char *undef(const char *s)
{
    const char *e = getidt(s);
    if (e == nullptr)
        return "$undef: missing name";
    if (!rest_empty(e))
        return "$undef: too many arguments";
    lookup(s, e - s, nullptr);
    return nullptr;
}

static const char *ifdir(const char *s, bool want)
{
    ifdepth++;
    const char *e = getidt(s);
    if (e == nullptr)
        return "$ifdef/$ifndef: missing name";
    if (!rest_empty(e))
        return "$ifdef/$ifndef: too many arguments";
    bool defined = lookup(s, e - s, s) != nullptr;
    if (defined != want)
        skipcode(1, 1);
    return nullptr;
}

static const char *ifdef(const char *s) { return ifdir(s, true); }
static const char *ifndef(const char *s) { return ifdir(s, false); }

/* An $else reached in a section being kept ends it: the rest of the
   conditional is skipped. */
static const char *elsedir(const char *s)
{
    if (ifdepth <= curfile->ifdepth)
        return "unexpected $else";
    if (!rest_empty(s))
        pfatal("extraneous arguments on $else/$endif", nullptr);
    skipcode(0, 1);
    return nullptr;
}

static const char *endif(const char *s)
{
    if (ifdepth <= curfile->ifdepth)
        return "unexpected $endif";
    if (!rest_empty(s))
        pfatal("extraneous arguments on $else/$endif", nullptr);
    ifdepth--;
    return nullptr;
}

static const char *include(const char *s)
{
    std::string fname;
    const char *e = getfnm(s, fname);
    if (e == nullptr)
        return "$include: invalid file name";
    if (!rest_empty(e))
        return "$include: too many arguments";
    /* No file has a name this long; refusing it here keeps the name
       routines' own limit (which ends the program) out of reach of a
       source file. */
    char found[MaxPath];
    if (fname.size() > 255 || pathfind(found, lpath.c_str(), fname.c_str(), nullptr) == nullptr ||
        !ppopen(found, 0))
        pfatal("cannot open", fname.c_str());
    return nullptr;
}

static const char *setline(const char *s)
{
    if (!is_digit(static_cast<unsigned char>(*s)))
        return "$line: no line number";
    long n = 0;
    for (; is_digit(static_cast<unsigned char>(*s)); s++)
        n = n > (INT_MAX - 9) / 10 ? INT_MAX - 1 : n * 10 + (*s - '0');
    s = skip_blanks(s);
    std::string fname;
    bool named = *s != '\0' && *s != '#';
    if (named) {
        s = getfnm(s, fname);
        if (s == nullptr)
            return "$line: invalid file name";
        if (!rest_empty(s))
            return "$line: too many arguments";
        curfile->fname = fname;
    }
    curfile->lno = n;
    set_linetext(curfile->lno, curfile->fname);
    return nullptr;
}

static const char *errdir(const char *s)
{
    pfatal("explicit $error", s);
    return nullptr;
}

/* A handler answers null when the directive succeeded, else its message. */
struct ppcmd {
    const char *name;
    const char *(*func)(const char *);
};

static constexpr ppcmd pplist[] = {
    {"define", define},   {"undef", undef},     {"ifdef", ifdef},
    {"ifndef", ifndef},   {"else", elsedir},    {"endif", endif},
    {"include", include}, {"line", setline},    {"error", errdir},
    {nullptr, nullptr},
};

/*
 * Splits a directive line (the text after '$', or after '#' for "#line")
 * into its name and its argument text, without the line's newline.  A number
 * sign where the name or the arguments would begin starts a comment.
 */
static void dirsplit(const char *s, std::string &name, std::string &args)
{
    name.clear();
    args.clear();
    s = skip_blanks(s);
    if (*s == '#')
        return;
    while (is_idchar(static_cast<unsigned char>(*s)))
        name += *s++;
    s = skip_blanks(s);
    if (*s == '#')
        return;
    args = s;
    if (!args.empty() && args.back() == '\n')
        args.pop_back();
}

/* A line that begins in its first column with "#line" and a blank is a line
   directive as well: the lexer's form, which the preprocessor obeys. */
static bool is_hashline(const char *line)
{
    return strncmp(line, "#line", 5) == 0 && is_blank(static_cast<unsigned char>(line[5]));
}

/* Is this line a "$" directive?  Answers the text after the '$', or null. */
static const char *dollar_dir(const char *line)
{
    const char *s = skip_blanks(line);
    if (*s == '$' && !is_punct(static_cast<unsigned char>(s[1])))
        return s + 1;
    return nullptr;
}

static void ppdir(const char *s, bool hashline)
{
    set_output(nltext, 1);
    std::string name, args;
    dirsplit(s, name, args);
    const ppcmd *cmd = pplist;
    while (cmd->name != nullptr && name != cmd->name)
        cmd++;
    if (cmd->name == nullptr) {
        pfatal("invalid preprocessing directive", name.c_str());
        return;
    }
    const char *msg = cmd->func(args.c_str());
    if (msg != nullptr && !hashline)
        pfatal(msg, nullptr);
}

/*
 * Skips the lines of a conditional section that is switched off, up to its
 * $endif (or its $else when `doelse`).  Nested conditionals are counted, not
 * recursed into, so that no depth of nesting can exhaust the stack; their
 * $else lines are ignored.  Line directives are obeyed even here, so that the
 * numbers stay right.  With `report`, the output becomes the #line text of
 * the line that ended the skip.  At end of file it simply returns: the end of
 * the file then reports the unterminated $if.
 */
static void skipcode(int doelse, int report)
{
    long nested = 0;
    std::string name, args;
    char *line;
    while ((line = rline(curfile->fp)) != nullptr) {
        count_line(curfile);
        if (is_hashline(line)) {
            dirsplit(line + 1, name, args);
            setline(args.c_str());
            continue;
        }
        const char *s = dollar_dir(line);
        if (s == nullptr)
            continue;
        dirsplit(s, name, args);
        if (name.compare(0, 2, "if") == 0) {
            ifdepth++;
            nested++;
            continue;
        }
        if (name == "line") {
            setline(args.c_str());
            continue;
        }
        bool isend = name == "endif";
        if (nested > 0) {
            if (isend) {
                if (!args.empty())
                    pfatal("extraneous arguments on $else/$endif", nullptr);
                ifdepth--;
                nested--;
            }
            continue;
        }
        if (isend || (doelse && name == "else")) {
            if (!args.empty())
                pfatal("extraneous arguments on $else/$endif", nullptr);
            if (isend)
                ifdepth--;
            if (report)
                set_linetext(curfile->lno, curfile->fname);
            return;
        }
    }
}

/* ---- Delivering characters ---------------------------------------------------- */

/*
 * The end of the stretch that begins at p with a character that cannot
 * begin a name: a literal, a number or one character.  No name is looked up
 * inside it, so "16rFF", "1e10" and the words of a string stay as they are.
 */
static const char *skip_stretch(const char *p, const char *lim)
{
    int c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\'') {
        const char *q = p + 1;
        while (q < lim && *q != c && *q != '\0') {
            if (*q == '\\' && q + 1 < lim)
                q++;
            q++;
        }
        return q < lim && *q == c ? q + 1 : q;
    }
    if (is_digit(c)) {
        const char *q = p + 1;
        while (q < lim && is_digit(static_cast<unsigned char>(*q)))
            q++;
        if (q < lim && (*q == 'r' || *q == 'R')) {
            q++;
            while (q < lim && is_alnum(static_cast<unsigned char>(*q)))
                q++;
            return q;
        }
        if (q < lim && *q == '.') {
            q++;
            while (q < lim && is_digit(static_cast<unsigned char>(*q)))
                q++;
        }
        if (q < lim && (*q == 'e' || *q == 'E')) {
            q++;
            if (q < lim && (*q == '+' || *q == '-'))
                q++;
            while (q < lim && is_digit(static_cast<unsigned char>(*q)))
                q++;
        }
        return q;
    }
    if (c == '#')
        return lim;
    return p + 1;
}

int ppch()
{
    for (;;) {
        if (bnxt < bstop)
            return static_cast<unsigned char>(*bnxt++);

        if (bnxt < blim) {
            int c = static_cast<unsigned char>(*bnxt);
            if (is_idstart(c)) {
                const char *e = bnxt + 1;
                while (e < blim && is_idchar(static_cast<unsigned char>(*e)))
                    e++;
                bstop = e;
                struct cdefn *d = lookup(bnxt, e - bnxt, bnxt);
                if (d == nullptr || d->inuse) {
                    bnxt++;
                    return c;
                }
                d->inuse = true;
                bstack.push_back({d, e, bstop, blim});
                set_output(d->value.data(), d->value.size());
                continue;
            }
            bstop = skip_stretch(bnxt, blim);
            bnxt++;
            return c;
        }

        if (!bstack.empty()) {
            bframe fr = bstack.back();
            bstack.pop_back();
            fr.defn->inuse = false;
            bnxt = fr.resume;
            bstop = fr.stop;
            blim = fr.lim;
            continue;
        }

        if (curfile == &nofile) {
            set_output(nltext, 0);
            return -1;
        }

        char *line = rline(curfile->fp);
        if (line == nullptr) {
            /* An end that was an error (a closed standard input, a
               directory given as one) must not read as an empty file. */
            if (ferror(curfile->fp))
                pfatal("cannot read", curfile->fname.c_str());
            if (ifdepth != curfile->ifdepth) {
                pfatal("unterminated $if", nullptr);
                ifdepth = curfile->ifdepth;
            }
            ppclose();
            if (curfile == &nofile) {
                set_output(nltext, 0);
                return -1;
            }
            set_linetext(curfile->lno, curfile->fname);
            continue;
        }
        count_line(curfile);
        if (const char *s = dollar_dir(line))
            ppdir(s, false);
        else if (is_hashline(line))
            ppdir(line + 1, true);
        else
            set_output(line, rlen);
    }
}

int ppecho()
{
    int c;
    while ((c = ppch()) != -1)
        putchar(c);
    return -1;
}

/* ---- Starting a file ------------------------------------------------------------- */

static const char *const predefs[] = {
    "_V9", "_UNIX", "_POSIX", "_DBM", "_ASCII", "_CO_EXPRESSIONS", "_NATIVECOSWITCH",
    "_CONCURRENT", "_DYNAMIC_LOADING", "_EVENT_MONITOR", "_EXTERNAL_FUNCTIONS",
    "_KEYBOARD_FUNCTIONS", "_LARGE_INTEGERS", "_MULTITASKING", "_PATTERNS", "_PTY",
    "_SYSTEM_FUNCTION", "_MESSAGING", "_LIBZ_COMPRESSION", "_JPEG", "_PNG", "_SQL",
};

int ppinit(const char *fname, const char *inclpath, int m4flag)
{
    /* A file whose parse ended early may have left files open and
       expansions in progress; close them as their ends would have. */
    while (curfile != &nofile) {
        ifdepth = curfile->ifdepth;
        ppclose();
    }
    bstack.clear();
    set_output(nltext, 0);
    free_defs();
    for (const char *p : predefs)
        dlookup(p, -1, "1");
    lpath = inclpath != nullptr ? inclpath : "";
    ppserial++;
    return ppopen(fname, m4flag) && curfile != &nofile;
}
