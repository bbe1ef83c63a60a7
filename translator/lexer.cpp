/*
 * The lexer.
 *
 * One character of lookahead (`cc`) is kept between tokens, and one more can
 * be pushed back into `nextchar` (`peekc`); nothing needs more, which is why
 * a few operator spellings are refused rather than backed out of (getopr).
 *
 * Semicolons are inserted here, not written by users at line ends: a newline
 * between a token that can end an expression and one that can begin one
 * reads as ";".  The inserted ";" is returned first and the real token is
 * kept pending for the next call.
 */
#include "translator/lexer.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "grammar.hpp"
#include "translator/preproc.h"

/* ---- Tables ---------------------------------------------------------------- */

constexpr int B = Beginner, E = Ender;

constexpr struct tokrec toktab[] = {
    {"identifier", IDENT, B | E},
    {"integer-literal", INTLIT, B | E},
    {"real-literal", REALLIT, B | E},
    {"string-literal", STRINGLIT, B | E},
    {"cset-literal", CSETLIT, B | E},
    {"end-of-file", EOFX, 0},
    /* The reserved words, in alphabetical order (restab relies on it). */
    {"break", BREAK, B | E},
    {"by", BY, 0},
    {"case", CASE, B},
    {"create", CREATE, B},
    {"default", DEFAULT, B},
    {"do", DO, 0},
    {"else", ELSE, 0},
    {"end", END, B},
    {"every", EVERY, B},
    {"fail", FAIL, B | E},
    {"global", GLOBAL, 0},
    {"if", IF, B},
    {"initial", INITIAL, B},
    {"invocable", INVOCABLE, 0},
    {"link", LINK, 0},
    {"local", LOCAL, B},
    {"next", NEXT, B | E},
    {"not", NOT, B},
    {"of", OF, 0},
    {"procedure", PROCEDURE, 0},
    {"record", RECORD, 0},
    {"repeat", REPEAT, B},
    {"return", RETURN, B | E},
    {"static", STATIC, B},
    {"suspend", SUSPEND, B | E},
    {"then", THEN, 0},
    {"to", TO, 0},
    {"until", UNTIL, B},
    {"while", WHILE, B},
    {nullptr, 0, 0},
};

constexpr int first_reserved = 6;
constexpr int ntoktab = sizeof toktab / sizeof toktab[0];
static_assert(ntoktab == first_reserved + 29 + 1);

static constexpr bool reserved_sorted()
{
    for (int i = first_reserved + 1; i < ntoktab - 1; i++)
        if (!(std::string_view(toktab[i - 1].t_word) < std::string_view(toktab[i].t_word)))
            return false;
    return true;
}
static_assert(reserved_sorted(), "the reserved words must stay in alphabetical order");

/* restab is derived from toktab, so the two cannot disagree. */
static constexpr std::array<const struct tokrec *, 26> make_restab()
{
    std::array<const struct tokrec *, 26> r{};
    for (int i = ntoktab - 2; i >= first_reserved; i--)
        r[toktab[i].t_word[0] - 'a'] = &toktab[i];
    return r;
}
constexpr std::array<const struct tokrec *, 26> restab = make_restab();

constexpr struct tokrec optab[] = {
    {"!", BANG, B},           {"%", MOD, 0},           {"%:=", AUGMOD, 0},
    {"&", AND, B},            {"&:=", AUGAND, 0},      {"*", STAR, B},
    {"*:=", AUGSTAR, 0},      {"**", INTER, B},        {"**:=", AUGINTER, 0},
    {"+", PLUS, B},           {"+:=", AUGPLUS, 0},     {"++", UNION, B},
    {"++:=", AUGUNION, 0},    {"-", MINUS, B},         {"-:=", AUGMINUS, 0},
    {"--", DIFF, B},          {"--:=", AUGDIFF, 0},    {".", DOT, B},
    {"/", SLASH, B},          {"/:=", AUGSLASH, 0},    {":=", ASSIGN, 0},
    {":=:", SWAP, 0},         {"<", NMLT, 0},          {"<:=", AUGNMLT, 0},
    {"<-", REVASSIGN, 0},     {"<->", REVSWAP, 0},     {"<<", SLT, 0},
    {"<<:=", AUGSLT, 0},      {"<<=", SLE, 0},         {"<<=:=", AUGSLE, 0},
    {"<<@", RCVBK, B | E},    {"<=", NMLE, 0},         {"<=:=", AUGNMLE, 0},
    {"<@", RCV, B | E},       {"=", NMEQ, B},          {"=:=", AUGNMEQ, 0},
    {"==", SEQ, B},           {"==:=", AUGSEQ, 0},     {"===", EQUIV, B},
    {"===:=", AUGEQUIV, 0},   {">", NMGT, 0},          {">:=", AUGNMGT, 0},
    {">=", NMGE, 0},          {">=:=", AUGNMGE, 0},    {">>", SGT, 0},
    {">>:=", AUGSGT, 0},      {">>=", SGE, 0},         {">>=:=", AUGSGE, 0},
    {"?", QMARK, B},          {"?:=", AUGQMARK, 0},    {"@", AT, B},
    {"@:=", AUGAT, 0},        {"@>", SND, B | E},      {"@>>", SNDBK, B | E},
    {"\\", BACKSLASH, B},     {"^", CARET, B},         {"^:=", AUGCARET, 0},
    {"|", BAR, B},            {"||", CONCAT, B},       {"||:=", AUGCONCAT, 0},
    {"|||", LCONCAT, B},      {"|||:=", AUGLCONCAT, 0}, {"~", TILDE, B},
    {"~=", NMNE, B},          {"~=:=", AUGNMNE, 0},    {"~==", SNE, B},
    {"~==:=", AUGSNE, 0},     {"~===", NEQUIV, B},     {"~===:=", AUGNEQUIV, 0},
    {"(", LPAREN, B},         {")", RPAREN, E},        {"+:", PCOLON, 0},
    {",", COMMA, 0},          {"-:", MCOLON, 0},       {":", COLON, 0},
    {";", SEMICOL, 0},        {"[", LBRACK, B},        {"]", RBRACK, E},
    {"{", LBRACE, B},         {"}", RBRACE, E},        {"$(", LBRACE, B},
    {"$)", RBRACE, E},        {"$<", LBRACK, B},       {"$>", RBRACK, E},
    {nullptr, 0, 0},
};

constexpr int noptab = sizeof optab / sizeof optab[0] - 1;
static_assert(noptab == 84);
static_assert(std::string_view(optab[plus_loc].t_word) == "+");
static_assert(std::string_view(optab[minus_loc].t_word) == "-");
static_assert(std::string_view(optab[asgn_loc].t_word) == ":=");
static_assert(std::string_view(optab[semicol_loc].t_word) == ";");

/* The longest operator text, for getopr's buffer. */
static constexpr size_t max_oplen()
{
    size_t m = 0;
    for (int i = 0; i < noptab; i++)
        m = std::string_view(optab[i].t_word).size() > m ? std::string_view(optab[i].t_word).size() : m;
    return m;
}

/* Escapes: the character after a backslash to the character it stands for. */
static constexpr auto make_esctab()
{
    struct {
        unsigned char c[256];
    } t{};
    for (int i = 0; i < 256; i++)
        t.c[i] = static_cast<unsigned char>(i);
    const char *from = "bBdDeEfFlLnNrRtTvV89";
    const unsigned char to[] = {8, 8, 127, 127, 27, 27, 12, 12, 10, 10, 10, 10, 13, 13, 9, 9, 11, 11, 8, 9};
    for (int i = 0; from[i] != '\0'; i++)
        t.c[static_cast<unsigned char>(from[i])] = to[i];
    return t;
}
static constexpr auto esctab = make_esctab();

/* ---- Character classes (ASCII, whatever the locale) ------------------------ */

static bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
static bool is_letter(int c) { return is_lower(c) || (c >= 'A' && c <= 'Z'); }
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_alnum(int c) { return is_letter(c) || is_digit(c); }
static bool is_idchar(int c) { return is_alnum(c) || c == '_'; }
static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool is_octal(int c) { return c >= '0' && c <= '7'; }

static int hexval(int c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Value of a radix digit (0-9, then a-z or A-Z as 10-35), or 99 for none. */
static int radix_digit(int c)
{
    if (is_digit(c))
        return c - '0';
    if (is_letter(c))
        return (c | 0x20) - 'a' + 10;
    return 99;
}

/* ---- State ----------------------------------------------------------------- */

int in_line = 1;
int incol;
int peekc;
struct tnode tok_loc;

char *yytext;
static char *savedyytext;
static size_t yytext_size;
const char *yyfilename;
int yylineno;

static int cc = '\n';           /* the lookahead character */
static bool lastend;            /* the last token returned can end an expression */
static bool eofseen;            /* the end-of-file token has been returned */
static unsigned lexserial;      /* ppserial of the file being scanned */

/* The token that an inserted semicolon stands in front of. */
static bool pending;
static int pend_tok;
static int pend_flags;
static struct tnode *pend_lval;
static struct tnode pend_loc;

/* ---- Token text -------------------------------------------------------------- */

void yytext_expand(size_t n)
{
    if (n <= yytext_size)
        return;
    size_t size = n + n / 2 + 256;
    char *t = static_cast<char *>(realloc(yytext, size));
    if (t != nullptr)
        yytext = t;
    char *s = t != nullptr ? static_cast<char *>(realloc(savedyytext, size)) : nullptr;
    if (t == nullptr || s == nullptr) {
        fprintf(stderr, "out of memory for yytext(%ld)\n", static_cast<long>(size));
        exit(-1);
    }
    savedyytext = s;
    if (yytext_size == 0)
        yytext[0] = savedyytext[0] = '\0';
    yytext_size = size;
}

static void set_yytext(const char *s, size_t len)
{
    yytext_expand(len + 1);
    memcpy(yytext, s, len);
    yytext[len] = '\0';
}

const char *yytext_install(struct str_buf *sbuf)
{
    size_t len = sbuf->endimage - sbuf->strtimage;
    const char *s = str_install(sbuf);
    set_yytext(s, len);
    return s;
}

/* ---- Characters ------------------------------------------------------------- */

int nextchar()
{
    if (peekc != 0) {
        int c = peekc;
        peekc = 0;
        return c;
    }
    int c = ppch();
    switch (c) {
    case '\b':
        if (incol > 0)
            incol--;
        break;
    case '\t':
        if (incol < INT_MAX - 8)
            incol = (incol | 7) + 1;
        break;
    case '\n':
        if (in_line < INT_MAX)
            in_line++;
        incol = 0;
        break;
    case EOF:
        /* A last line without a newline still ends like a line, so that a
           semicolon can be inserted after it. */
        if (incol != 0) {
            incol = 0;
            if (in_line < INT_MAX)
                in_line++;
            peekc = EOF;
            return '\n';
        }
        in_line = 0;
        break;
    default:
        if (incol < INT_MAX)
            incol++;
        break;
    }
    return c;
}

/* ---- Comments and #line --------------------------------------------------------- */

/* Skips the rest of a comment; answers the newline (or end) that ends it. */
static int skip_line(int c)
{
    while (c != '\n' && c != EOF)
        c = nextchar();
    return c;
}

/* An error in a directive is reported at the directive's own line, which is
   not where the last token was. */
static void linefatal(const char *msg, int line)
{
    tok_loc.line = line;
    tok_loc.col = 1;
    tfatal(msg, nullptr);
}

/*
 * A '#' at the start of a line: "#line N" or "#line N \"file\"" sets the
 * position of the next line; anything else is a comment.  The '#' has been
 * read.  Answers the newline or end of input that ends the line.
 */
static int linedir()
{
    int line = in_line;
    int c;
    for (const char *w = "line"; *w != '\0'; w++) {
        c = nextchar();
        if (c != *w)
            return skip_line(c);
    }
    c = nextchar();
    while (c == ' ' || c == '\t')
        c = nextchar();
    if (!is_digit(c)) {
        linefatal("no line number in #line directive", line);
        return skip_line(c);
    }
    int n = 0;
    for (; is_digit(c); c = nextchar())
        n = n > (INT_MAX - 9) / 10 ? INT_MAX - 1 : n * 10 + (c - '0');
    /* The newline that ends the directive counts as usual; if it was read
       just now it counted towards the old number. */
    in_line = c == '\n' ? n + 1 : n;
    while (c == ' ' || c == '\t')
        c = nextchar();
    if (c == '\n' || c == EOF)
        return c;
    if (c != '"') {
        linefatal("'\"' missing from file name in #line directive", line);
        return skip_line(c);
    }
    c = nextchar();
    while (c != '"' && c != '\n' && c != EOF) {
        AppendChar(&lex_sbuf, c);
        c = nextchar();
    }
    if (c != '"') {
        lex_sbuf.endimage = lex_sbuf.strtimage;
        linefatal("'\"' missing from file name in #line directive", line);
        return c;
    }
    tok_loc.file = str_install(&lex_sbuf);
    return skip_line(nextchar());
}

/* ---- Operators --------------------------------------------------------------------- */

/* Does some operator begin with (or equal, when `whole`) this text? */
static int opfind(std::string_view s, bool whole)
{
    for (int i = 0; i < noptab; i++) {
        std::string_view w(optab[i].t_word);
        if (whole ? w == s : w.substr(0, s.size()) == s)
            return i;
    }
    return -1;
}

/*
 * The longest operator that begins with `ac`.  Only one character can be
 * held back, so a text that begins an operator without being one and is not
 * continued by it (an augmented form "X:" not followed by '=', or a "$" not
 * followed by a bracket) cannot be backed out of: it is "invalid character".
 */
int getopr(int ac, int *cc)
{
    char buf[max_oplen() + 1];
    size_t n = 0;
    buf[n++] = static_cast<char>(ac);
    if (ac == EOF || opfind(std::string_view(buf, n), false) < 0) {
        tfatal("invalid character", nullptr);
        *cc = nextchar();
        return -1;
    }
    for (;;) {
        int c = nextchar();
        if (c != EOF && n < max_oplen()) {
            buf[n] = static_cast<char>(c);
            if (opfind(std::string_view(buf, n + 1), false) >= 0) {
                n++;
                continue;
            }
        }
        int i = opfind(std::string_view(buf, n), true);
        if (i >= 0) {
            *cc = c;
            return i;
        }
        tfatal("invalid character", nullptr);
        /* After "X:" the character read is dropped with it; after "$" it
           is kept: it may begin the next token. */
        *cc = buf[0] == '$' || c == EOF ? c : nextchar();
        return -1;
    }
}

/* ---- Numbers ------------------------------------------------------------------------ */

static std::string collected()
{
    return std::string(lex_sbuf.strtimage, lex_sbuf.endimage - lex_sbuf.strtimage);
}

/* A decimal text multiplied by 1024, `times` times, without leading zeros. */
static std::string multiply1024(std::string digits, int times)
{
    for (int t = 0; t < times; t++) {
        unsigned carry = 0;
        for (size_t i = digits.size(); i-- > 0;) {
            unsigned v = (digits[i] - '0') * 1024u + carry;
            digits[i] = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        while (carry != 0) {
            digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
            carry /= 10;
        }
    }
    size_t z = digits.find_first_not_of('0');
    digits.erase(0, z == std::string::npos ? digits.size() - 1 : z);
    return digits;
}

static int multiplier_power(int c)
{
    switch (c) {
    case 'k': case 'K': return 1;
    case 'm': case 'M': return 2;
    case 'g': case 'G': return 3;
    case 't': case 'T': return 4;
    case 'p': case 'P': return 5;
    default: return 0;
    }
}

/*
 * A numeric literal whose first character is `c` (a digit), or, with `dot`,
 * whose '.' has been read and `c` is the first digit after it.  Answers the
 * token number; the text is left collected in lex_sbuf and *next receives the
 * lookahead.
 */
static int getnum(int c, bool dot, int *next)
{
    bool real = dot;
    if (dot)
        AppendChar(&lex_sbuf, '.');
    while (is_digit(c)) {
        AppendChar(&lex_sbuf, c);
        c = nextchar();
    }

    if (!real && (c == 'r' || c == 'R')) {
        std::string digits = collected();
        int radix = 0;
        for (char d : digits)
            radix = radix > 36 ? 37 : radix * 10 + (d - '0');
        AppendChar(&lex_sbuf, c);
        c = nextchar();
        if (radix < 2 || radix > 36) {
            tfatal("invalid radix for integer literal", collected().c_str());
            while (is_alnum(c)) {
                AppendChar(&lex_sbuf, c);
                c = nextchar();
            }
        } else if (radix_digit(c) >= radix) {
            if (is_alnum(c))
                AppendChar(&lex_sbuf, c);
            tfatal("invalid integer literal", collected().c_str());
            if (is_alnum(c)) {
                c = nextchar();
                while (is_alnum(c)) {
                    AppendChar(&lex_sbuf, c);
                    c = nextchar();
                }
            }
        } else {
            while (is_alnum(c)) {
                AppendChar(&lex_sbuf, c);
                if (radix_digit(c) >= radix) {
                    tfatal("invalid digit in integer literal", collected().c_str());
                    radix = 35;
                }
                c = nextchar();
            }
        }
        *next = c;
        return INTLIT;
    }

    if (!real && c == '.') {
        real = true;
        AppendChar(&lex_sbuf, c);
        c = nextchar();
        while (is_digit(c)) {
            AppendChar(&lex_sbuf, c);
            c = nextchar();
        }
    }
    if (c == 'e' || c == 'E') {
        real = true;
        AppendChar(&lex_sbuf, c);
        c = nextchar();
        if (c == '+' || c == '-') {
            AppendChar(&lex_sbuf, c);
            c = nextchar();
        }
        if (!is_digit(c)) {
            tfatal("invalid real literal", collected().c_str());
            *next = c;
            return REALLIT;
        }
        while (is_digit(c)) {
            AppendChar(&lex_sbuf, c);
            c = nextchar();
        }
    }

    /* A multiplier letter counts only when it ends the word: "3km" is 3
       and the name km.  Telling the two apart takes a second character of
       lookahead, which goes back through peekc. */
    if (int power = multiplier_power(c)) {
        int after = nextchar();
        if (is_idchar(after)) {
            peekc = after;
        } else {
            if (!real) {
                std::string product = multiply1024(collected(), power);
                lex_sbuf.endimage = lex_sbuf.strtimage;
                for (char d : product)
                    AppendChar(&lex_sbuf, d);
            }
            c = after;
        }
    }
    *next = c;
    return real ? REALLIT : INTLIT;
}

/* ---- Strings and csets -------------------------------------------------------------- */

/*
 * A string or cset literal after its opening quote `q`.  The text is left
 * collected in lex_sbuf (it may hold NULs); *next receives the lookahead.
 * A newline or the end of the input before the closing quote ends the
 * literal with "unclosed quote"; the newline is kept as the lookahead so that
 * line ends still work for the next token.
 */
static void getstring(int q, int *next)
{
    int c = nextchar();
    for (;;) {
        if (c == q) {
            *next = nextchar();
            return;
        }
        if (c == '\n' || c == EOF) {
            tfatal("unclosed quote", nullptr);
            *next = c;
            return;
        }
        if (c == '\\') {
            c = nextchar();
            if (c == '\n' || c == EOF) {
                tfatal("unclosed quote", nullptr);
                *next = c;
                return;
            }
            if (is_octal(c)) {
                int v = c - '0';
                c = nextchar();
                for (int i = 1; i < 3 && is_octal(c); i++, c = nextchar())
                    v = v * 8 + (c - '0');
                AppendChar(&lex_sbuf, v & 0xff);
                continue;
            }
            if (c == 'x') {
                int v = 0;
                c = nextchar();
                for (int i = 0; i < 2 && hexval(c) >= 0; i++, c = nextchar())
                    v = v * 16 + hexval(c);
                AppendChar(&lex_sbuf, v);
                continue;
            }
            if (c == '^') {
                c = nextchar();
                if (c == '\n' || c == EOF) {
                    tfatal("unclosed quote", nullptr);
                    *next = c;
                    return;
                }
                AppendChar(&lex_sbuf, c & 31);
                c = nextchar();
                continue;
            }
            AppendChar(&lex_sbuf, esctab.c[c]);
            c = nextchar();
            continue;
        }
        if (c == '_') {
            /* An underscore with only white space after it continues the
               literal on the next line.  The blanks are collected in case
               the line goes on after all, and taken back otherwise. */
            size_t mark = lex_sbuf.endimage - lex_sbuf.strtimage;
            AppendChar(&lex_sbuf, c);
            c = nextchar();
            while (c != '\n' && c != EOF && is_space(c)) {
                AppendChar(&lex_sbuf, c);
                c = nextchar();
            }
            if (c == '\n') {
                lex_sbuf.endimage = lex_sbuf.strtimage + mark;
                c = nextchar();
                while (c != '\n' && c != EOF && is_space(c))
                    c = nextchar();
            }
            continue;
        }
        AppendChar(&lex_sbuf, c);
        c = nextchar();
    }
}

/* ---- Tokens --------------------------------------------------------------------------- */

/* Is the collected word a reserved word?  Answers its row, or null. */
static const struct tokrec *reserved(const char *s, size_t len)
{
    int first = static_cast<unsigned char>(s[0]);
    if (!is_lower(first))
        return nullptr;
    for (const tokrec *t = restab[first - 'a']; t != nullptr && t->t_word != nullptr && t->t_word[0] == first;
         t++)
        if (std::string_view(t->t_word) == std::string_view(s, len))
            return t;
    return nullptr;
}

/* Forgets the state of an earlier file: its lookahead, a pending token and
   whether its end has been seen. */
static void lexreset()
{
    cc = '\n';
    lastend = false;
    eofseen = false;
    pending = false;
    lexserial = ppserial;
}

int yylex()
{
    if (yytext == nullptr)
        yytext_expand(1);
    if (lexserial != ppserial)
        lexreset();

    if (pending) {
        pending = false;
        if (strcmp(yytext, ";") == 0 && pend_tok != SEMICOL)
            set_yytext(savedyytext, strlen(savedyytext));
        yylval = pend_lval;
        lastend = (pend_flags & Ender) != 0;
        yyfilename = pend_loc.file;
        yylineno = pend_loc.line;
        return pend_tok;
    }

    struct tnode semiloc = tok_loc;
    semiloc.line = cc == '\n' ? in_line - 1 : in_line;
    semiloc.col = incol;

    int nlcount = 0;
    int c = cc;
    const struct tokrec *rec;
    struct tnode *leaf;

    for (;;) {
        bool bol = false;       /* c is the first character of a line */
        for (;;) {
            if (c == '\n') {
                nlcount++;
                c = nextchar();
                bol = true;
            } else if (c == '#') {
                c = bol ? linedir() : skip_line(c);
                bol = false;
            } else if (c != EOF && is_space(c)) {
                c = nextchar();
                bol = false;
            } else {
                break;
            }
        }

        tok_loc.line = in_line;
        tok_loc.col = incol;

        if (c == EOF) {
            if (eofseen) {
                lexreset();
                yylval = nullptr;
                return 0;
            }
            eofseen = true;
            cc = EOF;
            rec = &toktab[5];
            leaf = nullptr;
            set_yytext("", 0);
            break;
        }

        if (is_letter(c) || c == '_') {
            do {
                AppendChar(&lex_sbuf, c);
                c = nextchar();
            } while (is_idchar(c));
            cc = c;
            size_t len = lex_sbuf.endimage - lex_sbuf.strtimage;
            if ((rec = reserved(lex_sbuf.strtimage, len)) != nullptr) {
                lex_sbuf.endimage = lex_sbuf.strtimage;
                set_yytext(rec->t_word, len);
                leaf = int_leaf(NK_RES, &tok_loc, rec->t_type);
            } else {
                rec = &toktab[0];
                leaf = c_str_leaf(NK_ID, &tok_loc, yytext_install(&lex_sbuf));
            }
            break;
        }

        if (is_digit(c) || c == '.') {
            bool dot = c == '.';
            if (dot) {
                c = nextchar();
                if (!is_digit(c)) {
                    cc = c;
                    rec = &optab[17];
                    set_yytext(".", 1);
                    leaf = int_leaf(NK_OP, &tok_loc, rec->t_type);
                    break;
                }
            }
            int tok = getnum(c, dot, &cc);
            rec = tok == INTLIT ? &toktab[1] : &toktab[2];
            leaf = c_str_leaf(tok == INTLIT ? NK_INT : NK_REAL, &tok_loc, yytext_install(&lex_sbuf));
            break;
        }

        if (c == '"' || c == '\'') {
            getstring(c, &cc);
            size_t len = lex_sbuf.endimage - lex_sbuf.strtimage;
            const char *s = yytext_install(&lex_sbuf);
            if (c == '"') {
                rec = &toktab[3];
                leaf = i_str_leaf(NK_STR, &tok_loc, s, static_cast<long>(len));
            } else {
                rec = &toktab[4];
                leaf = i_str_leaf(NK_CSET, &tok_loc, s, static_cast<long>(len));
            }
            break;
        }

        int i = getopr(c, &cc);
        if (i < 0) {
            c = cc;
            continue;
        }
        rec = &optab[i];
        set_yytext(rec->t_word, strlen(rec->t_word));
        leaf = int_leaf(NK_OP, &tok_loc, rec->t_type);
        break;
    }

    if (nlcount > 0 && lastend && (rec->t_flags & Beginner)) {
        pending = true;
        pend_tok = rec->t_type;
        pend_flags = rec->t_flags;
        pend_lval = leaf;
        pend_loc = tok_loc;
        strcpy(savedyytext, yytext);
        set_yytext(";", 1);
        yylval = int_leaf(NK_OP, &semiloc, SEMICOL);
        lastend = false;
        yyfilename = semiloc.file;
        yylineno = semiloc.line;
        return SEMICOL;
    }

    yylval = leaf;
    lastend = (rec->t_flags & Ender) != 0;
    yyfilename = tok_loc.file;
    yylineno = tok_loc.line;
    return rec->t_type;
}
