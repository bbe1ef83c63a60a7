// The ucode writer: the lines of the globals and code sections.
#include "translator/ucode.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "translator/lexer.h"
#include "translator/linker/linker.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/uwords.h"

FILE *codefile;
FILE *globfile;
int uwarn = 0;

struct invkl *invkls;
struct lfile *lfiles;

const char ucode_version[] = "U12.1.00";

void writecheck(int rc)
{
    if (rc < 0)
        quit("cannot write to ucode file");
}

/* ---- The globals section ---------------------------------------------- */

void uhead(FILE *fd, const char *u1name, long when)
{
    writecheck(std::fprintf(fd, "%s\t%s\n", U_Version, ucode_version));
    writecheck(std::fprintf(fd, "%s\t%s-%d-%d\n", U_Uid, u1name,
                            static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(when))), 0));
}

/*
 * "invocable all" is written as "0", which the linker takes to mean every
 * global.  A string operand that is no identifier names an operator, which
 * is invocable anyway: it is dropped rather than written as a global name
 * that can never be found.
 */
void addinvk(const char *name, int kind)
{
    if (kind == 1) {
        if (std::strcmp(name, "all") != 0) {
            tfatal("invalid operand to invocable", name);
            return;
        }
        name = "0";
    } else {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (!(std::isalpha(c) || c == '_'))
            return;
    }
    auto *p = static_cast<struct invkl *>(std::calloc(1, sizeof(struct invkl)));
    if (!p)
        quit("not enough memory for invocable list");
    p->iv_name = name;
    p->iv_link = invkls;
    invkls = p;
}

void addlfile(const char *name)
{
    auto *p = static_cast<struct lfile *>(std::calloc(1, sizeof(struct lfile)));
    if (!p)
        quit("not enough memory for file list");
    p->lf_name = name;
    struct lfile **pp = &lfiles;
    while (*pp)
        pp = &(*pp)->lf_link;
    *pp = p;
}

void gout(FILE *fd)
{
    writecheck(std::fprintf(fd, "%s\t%s\n", U_Impl, uwarn ? U_Error : U_Local));
    if (lnk::trace)
        writecheck(std::fprintf(fd, "%s\n", U_Trace));

    while (lfiles) {
        struct lfile *next = lfiles->lf_link;
        writecheck(std::fprintf(fd, "%s\t%s.u\n", U_Link, lfiles->lf_name));
        std::free(lfiles);
        lfiles = next;
    }
    while (invkls) {
        struct invkl *next = invkls->iv_link;
        writecheck(std::fprintf(fd, "%s\t%s\n", U_Invocable, invkls->iv_name));
        std::free(invkls);
        invkls = next;
    }

    writecheck(std::fprintf(fd, "%s\t%d\n", U_Global, glast ? glast->g_index + 1 : 0));
    for (struct gentry *g = gfirst; g; g = g->g_next)
        writecheck(std::fprintf(fd, "\t%d,%06o,%s,%d\n", g->g_index, static_cast<unsigned>(g->g_flag), g->g_name,
                                g->g_nargs));
}

void rout(FILE *fd, const char *name)
{
    writecheck(std::fprintf(fd, "%s\t%s,%d\n", U_Record, name, llast ? llast->l_index + 1 : 0));
    for (struct lentry *l = lfirst; l; l = l->l_next)
        writecheck(std::fprintf(fd, "\t%d,%s\n", l->l_index, l->l_name));
}

/* ---- Declarations of a procedure -------------------------------------- */

void lout(FILE *fd)
{
    for (struct lentry *l = lfirst; l; l = l->l_next)
        writecheck(std::fprintf(fd, "\t%s\t%d,%06o,%s\n", U_Local, l->l_index, static_cast<unsigned>(l->l_flag),
                                l->l_name));
}

/* String and cset bytes go out as octal triples: a literal may hold any
   byte, including the tab, comma, newline and NUL that delimit ucode. */
void constout(FILE *fd)
{
    for (struct centry *c = cfirst; c; c = c->c_next) {
        writecheck(std::fprintf(fd, "\t%s\t%d,%06o", U_Con, c->c_index, static_cast<unsigned>(c->c_flag)));
        if (c->c_flag & F_IntLit) {
            writecheck(std::fprintf(fd, ",%d,%s\n", static_cast<int>(std::strlen(c->c_name)), c->c_name));
        } else if (c->c_flag & F_RealLit) {
            writecheck(std::fprintf(fd, ",%s\n", c->c_name));
        } else {
            writecheck(std::fprintf(fd, ",%d", c->c_length));
            for (int i = 0; i < c->c_length; i++)
                writecheck(std::fprintf(fd, ",%03o", static_cast<unsigned char>(c->c_name[i])));
            writecheck(std::fprintf(fd, "\n"));
        }
    }
}

/* ---- Instruction lines ------------------------------------------------ */

void uemit(const char *op)
{
    writecheck(std::fprintf(codefile, "\t%s\n", op));
}

void uemitl(const char *op, int lab)
{
    writecheck(std::fprintf(codefile, "\t%s\tL%d\n", op, lab));
}

void uemitn(const char *op, long n)
{
    writecheck(std::fprintf(codefile, "\t%s\t%ld\n", op, n));
}

void uemits(const char *op, const char *s)
{
    writecheck(std::fprintf(codefile, "\t%s\t%s\n", op, s));
}

void uemitlab(int lab)
{
    writecheck(std::fprintf(codefile, "%s L%d\n", U_Lab, lab));
}

/* ---- Position records ------------------------------------------------- */

namespace {

// The syntax marks a position record may carry; the index is the code.
const char *const Syntax[] = {
    "any",     "case",       "endcase", "if",       "endif",  "ifelse",    "endifelse",
    "while",   "endwhile",   "every",   "endevery", "until",  "enduntil",  "repeat",
    "endrepeat", "suspend",  "endsuspend",
};

// What the last records written said.  The line and column are repeated
// only when they, or the syntax mark, change; the linker carries the last
// values forward.  Kept per file: a new file starts with nothing written.
std::string last_filen;
bool have_filen = false;
bool have_lastloc = false;
int last_line, last_col, last_code;

}  // namespace

int SyntCode(const char *name)
{
    if (!name)
        return 0;
    for (int i = 0; i < static_cast<int>(sizeof Syntax / sizeof Syntax[0]); i++)
        if (std::strcmp(Syntax[i], name) == 0)
            return i;
    return 0;
}

void setloc_reset()
{
    last_filen.clear();
    have_filen = false;
    have_lastloc = false;
}

/*
 * The three values are compared one by one: packed into one integer, a
 * line above 65535 would alias a syntax code and a changed line could go
 * unwritten.
 */
void setloc(struct tnode *n, const char *synt)
{
    if (n->kind != NK_EMPTY && n->file && (!have_filen || last_filen != n->file)) {
        uemits(U_Filen, n->file);
        last_filen = n->file;
        have_filen = true;
    }
    int code = SyntCode(synt);
    if (!have_lastloc || n->line != last_line || n->col != last_col || code != last_code) {
        uemitn(U_Line, n->line);
        uemitn(U_Colm, n->col);
        last_line = n->line;
        last_col = n->col;
        last_code = code;
        have_lastloc = true;
    }
    uemits(U_Synt, synt ? synt : Syntax[0]);
}
