// Icode code generation: the code section of one ucode file becomes the
// instructions, constant blocks and procedure blocks of the icode file, and
// entries of its line and file-name tables.
//
// The code of one procedure is collected in `codeb` and written out at its
// "end".  Forward labels need no second pass: the operand words of the
// instructions that refer to a label not yet defined form a chain through
// the operands themselves (each holds minus the position of the previous
// one), which the label's definition walks and patches.  That is why every
// reference must still be in the buffer when its label is defined, and why
// a label left undefined at "end" leaves garbage in the code: it is a link
// error.
#include <cstring>

#include "common/opcodes.h"
#include "translator/linker/linker.h"
#include "translator/linker/linksym.h"
#include "translator/symtab.h"
#include "translator/ucode.h"

namespace lnk
{

FILE *outfile = nullptr;
word hdrsize = 0;
word pc = 0;               // position of the next byte in the code area
static word codebase = 0;  // position of codeb[0]
std::vector<unsigned char> codeb;
std::vector<word> labels;
std::vector<lnentry> lntable;
std::vector<fnmentry> fnmtbl;
std::vector<ufentry> ufields;
int lineno = 0, colmno = 0;
std::string qntname;

// ===========================================================================
// Appending to the code
// ===========================================================================

// All multi-byte values of icode are little-endian, whatever the host.
static void putbytes(uint64_t v, int n)
{
    for (int i = 0; i < n; i++)
        codeb.push_back((unsigned char)(v >> (8 * i)));
    pc += n;
}

void intout(int32_t v) { putbytes((uint32_t)v, 4); }
void wordout(word v) { putbytes((uint64_t)v, 8); }
void shortout(int v) { putbytes((uint16_t)v, 2); }
void charout(int v) { putbytes((uint8_t)v, 1); }

void outblock(const void *p, size_t n)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    codeb.insert(codeb.end(), b, b + n);
    pc += (word)n;
}

void flushcode()
{
    if (!codeb.empty() && fwrite(codeb.data(), 1, codeb.size(), outfile) != codeb.size())
        lquit("cannot write icode file");
    codeb.clear();
    codebase = pc;
}

// Forgets the code since the last flush: what a damaged procedure left.
void discardcode()
{
    codeb.clear();
    pc = codebase;
}

// An instruction with an operand: its operand word must start at a multiple
// of 8, so a noop fills the gap when the opcode does not end on one.
static void opnd_op(int op)
{
    intout(op);
    if (pc & 7)
        intout(Op_Noop);
}

static void lemitl(int op, int lab)
{
    if ((size_t)lab >= labels.size())
        labels.resize((size_t)lab + 1, 0);
    opnd_op(op);
    if (labels[lab] > 0) {
        wordout(labels[lab] - (pc + 8));
    } else {
        word here = pc;
        wordout(labels[lab]);
        labels[lab] = -here;
    }
}

static void deflab(int lab)
{
    if ((size_t)lab >= labels.size())
        labels.resize((size_t)lab + 1, 0);
    if (labels[lab] > 0)
        ubad("multiply defined label in ucode");
    for (word p = -labels[lab]; p > 0;) {
        word i = p - codebase;
        if (i < 0 || (size_t)i + 8 > codeb.size())
            ubad("bad label reference in ucode");
        uint64_t next = 0;
        for (int k = 0; k < 8; k++)
            next |= (uint64_t)codeb[i + k] << (8 * k);
        uint64_t v = (uint64_t)(pc - (p + 8));
        for (int k = 0; k < 8; k++)
            codeb[i + k] = (unsigned char)(v >> (8 * k));
        p = -(word)next;
    }
    labels[lab] = pc;
}

static word name_length(word off) { return (word)strlen(lsp(off)); }

// ===========================================================================
// Blocks
// ===========================================================================

/*
 * The procedure block, at "declend".  Its name list is parameters, then
 * dynamic locals, then statics, each in local order; the virtual machine
 * relocates exactly |parameters| + locals + statics names, so the counts
 * written here must be the counts of the names that follow.
 */
static void procblock(gentry *gp)
{
    int nstatics = lstatics - static1;
    int nparams = argoff;
    if (gp->g_flag & F_Proc) {
        int declared = gp->g_nargs < 0 ? -gp->g_nargs : gp->g_nargs;
        if (declared != argoff)
            ubad("parameter count of %s does not match its declaration in ucode", lsp(gp->g_name));
        nparams = gp->g_nargs;
    }
    word size = 72 + 16 * (word)(argoff + dynoff + nstatics);
    word at = pc;
    gp->g_pc = at;
    wordout(T_Proc);
    wordout(size);
    wordout(at + size);  // entry: the first instruction follows the block
    wordout(nparams);
    wordout(dynoff);
    wordout(nstatics);
    wordout(static1);
    wordout(name_length(gp->g_name));
    wordout(gp->g_name);
    for (int kind : {F_Argument, F_Dynamic, F_Static})
        for (int i = 0; i <= nlocal; i++)
            if (lltable[i].l_flag == kind) {
                wordout(name_length(lltable[i].l_name));
                wordout(lltable[i].l_name);
            }
}

static void csetblock(word off, int len)
{
    unsigned char bits[32] = {};
    int count = 0;
    for (int i = 0; i < len; i++) {
        unsigned c = (unsigned char)lsspace[off + i];
        if (!(bits[c >> 3] & (1 << (c & 7))))
            count++;
        bits[c >> 3] |= (unsigned char)(1 << (c & 7));
    }
    wordout(T_Cset);
    wordout(count);
    outblock(bits, sizeof bits);
}

// ===========================================================================
// The code section
// ===========================================================================

enum ProcState { Outside, InDecls, InBody };

static const centry &constant(int n)
{
    if (n < 0 || n > nconst)
        ubad("bad constant index in ucode");
    return lctable[n];
}

static void setfile()
{
    word name = getrest();
    fnmtbl.push_back({pc, name});
}

// The line-table entry of the current position.  Lines and columns that do
// not fit their fields are stored as the largest value that does, so that
// the syntax code beside them stays intact.
static void synt()
{
    word w = getstr();
    int code = w < 0 ? 0 : SyntCode(lsp(w));
    uint32_t line = lineno < 0 ? 0 : lineno > 0xFFFF ? 0xFFFF : (uint32_t)lineno;
    uint32_t col = colmno < 0 ? 0 : colmno > 0x7FF ? 0x7FF : (uint32_t)colmno;
    lntable.push_back({pc, col << 21 | (uint32_t)(code & 0x1F) << 16 | line});
}

/*
 * Generates the icode of the code section open in `infile`.  A procedure
 * that global resolution dropped is skipped to its "end", except for its
 * "filen" lines, which still say which file the code that follows is from.
 */
void gencode()
{
    const char *name;
    ProcState state = Outside;
    gentry *curproc = nullptr;
    auto need_body = [&state]() {
        if (state != InBody)
            ubad("instruction outside a procedure body in ucode");
    };

    for (int op; (op = getopc(&name)) >= 0; newline()) {
        switch (op) {
        case Op_Proc: {
            if (state != Outside)
                ubad("missing end of procedure in ucode");
            word w = getstr();
            word off = w < 0 ? -1 : putident((int)strlen(lsp(w)) + 1, 0);
            gentry *gp = off < 0 ? nullptr : glocate(off);
            // Skipped: a procedure global resolution dropped, and the second
            // definition of a name, already reported as a redeclaration.
            if (gp == nullptr || gp->g_index < 0 || (gp->g_flag & F_Builtin) ||
                (gp->g_file >= 0 && gp->g_file != curlfile)) {
                newline();
                for (;;) {
                    op = getopc(&name);
                    if (op < 0)
                        ubad("unexpected end of ucode in procedure");
                    if (op == Op_Filen)
                        setfile();
                    if (op == Op_End)
                        break;
                    newline();
                }
                break;
            }
            locinit();
            std::fill(labels.begin(), labels.end(), 0);
            lineno = 0;
            curproc = gp;
            while (pc & 7)
                charout(0);
            state = InDecls;
            break;
        }
        case Op_Local: {
            if (state != InDecls)
                ubad("local declaration outside a procedure in ucode");
            int n = getdec();
            int flags = getoct();
            word lname = getid();
            if (lname < 0)
                ubad("truncated line in ucode");
            putlocal(n, lname, flags, curproc->g_flag & F_ImpError, curproc->g_name);
            break;
        }
        case Op_Con: {
            if (state != InDecls)
                ubad("constant declaration outside a procedure in ucode");
            int n = getdec();
            int flags = getoct();
            if (flags == F_IntLit) {
                int len = getdec();
                word text = -1;
                word v = getint(len, &text);
                if (text >= 0) {
                    putconst(n, F_StrLit, len, pc, text);
                    lctable[n].c_bigint = true;
                } else {
                    putconst(n, F_IntLit, 0, pc, v);
                }
            } else if (flags == F_RealLit) {
                double d = getreal();
                word bits;
                memcpy(&bits, &d, sizeof bits);
                putconst(n, flags, 0, pc, bits);
                wordout(T_Real);
                outblock(&d, sizeof d);
            } else if (flags == F_StrLit || flags == F_CsetLit) {
                int len = getdec();
                word off = getstrlit(len);
                putconst(n, flags, len, pc, off);
                if (flags == F_CsetLit)
                    csetblock(off, len);
            } else {
                ubad("gencode: illegal constant");
            }
            break;
        }
        case Op_Declend:
            if (state != InDecls)
                ubad("declend outside a procedure in ucode");
            procblock(curproc);
            state = InBody;
            break;
        case Op_End:
            if (state != InBody)
                ubad("end outside a procedure body in ucode");
            for (size_t i = 0; i < labels.size(); i++)
                if (labels[i] < 0)
                    ufault("label L%zu used but never defined", i);
            flushcode();
            state = Outside;
            curproc = nullptr;
            break;
        case Op_Lab:
            need_body();
            deflab(getlab());
            break;
        case Op_Line:
            lineno = getdec();
            break;
        case Op_Colm:
            colmno = getdec();
            break;
        case Op_Synt:
            synt();
            break;
        case Op_Filen:
            setfile();
            break;
        case Op_Create:
        case Op_Goto:
        case Op_Init:
        case Op_Mark:
        case Op_Einit:
        case Op_Chfail:
            need_body();
            lemitl(op, getlab());
            break;
        case Op_Cset:
        case Op_Real: {
            need_body();
            const centry &c = constant(getdec());
            if (c.c_flag != (op == Op_Cset ? F_CsetLit : F_RealLit))
                ubad("constant of the wrong kind in ucode");
            opnd_op(op);
            wordout(c.c_pc - (pc + 8));
            break;
        }
        case Op_Int: {
            need_body();
            const centry &c = constant(getdec());
            if (c.c_bigint) {
                // Too large for a word: the text is converted when it runs.
                intout(Op_Pnull);
                opnd_op(Op_Str);
                wordout(c.c_length);
                wordout(c.c_val);
                intout(Op_Number);
            } else if (c.c_flag == F_IntLit) {
                opnd_op(Op_Int);
                wordout(c.c_val);
            } else {
                ubad("constant of the wrong kind in ucode");
            }
            break;
        }
        case Op_Str: {
            need_body();
            const centry &c = constant(getdec());
            if (c.c_flag != F_StrLit)
                ubad("constant of the wrong kind in ucode");
            opnd_op(Op_Str);
            wordout(c.c_length);
            wordout(c.c_val);
            break;
        }
        case Op_Field: {
            need_body();
            word w = getstr();
            if (w < 0 || lsp(w)[0] == '\0')
                ubad("truncated line in ucode");
            int len = (int)strlen(lsp(w)) + 1;
            word off = putident(len, 0);
            fentry *fp = off < 0 ? nullptr : flocate(off);
            word num;
            if (fp && fp->f_fid > 0) {
                num = fp->f_fid - 1;
            } else {
                // A field no kept record has: numbered -1, -2, ... so that the
                // virtual machine can still name it when the reference fails.
                off = putident(len, 1);
                num = 0;
                for (const ufentry &u : ufields)
                    if (u.uf_name == off)
                        num = u.uf_num;
                if (num == 0) {
                    num = -(word)(ufields.size() + 1);
                    ufields.push_back({off, (int)num});
                }
            }
            opnd_op(Op_Field);
            wordout(num);
            break;
        }
        case Op_Var: {
            need_body();
            int n = getdec();
            if (n < 0 || n > nlocal)
                ubad("bad variable index in ucode");
            const lentry &lp = lltable[n];
            if (lp.l_flag & F_Global) {
                if (lp.l_global->g_index < 0)
                    ubad("bad variable index in ucode");
                opnd_op(Op_Global);
                wordout(lp.l_global->g_index);
            } else {
                int vop = lp.l_flag == F_Static ? Op_Static : lp.l_flag == F_Argument ? Op_Arg : Op_Local;
                opnd_op(vop);
                wordout(lp.l_offset - 1);
            }
            break;
        }
        case Op_Keywd: {
            need_body();
            word w = getstr();
            if (w < 0 || lsp(w)[0] == '\0')
                ubad("truncated line in ucode");
            const char *kname = lsp(w);
            if (strcmp(kname, "fail") == 0) {
                intout(Op_Efail);
            } else if (strcmp(kname, "null") == 0) {
                intout(Op_Pnull);
            } else if (int k = klookup(kname)) {
                opnd_op(Op_Keywd);
                wordout(k);
            } else {
                lfatal(kname, "invalid keyword");
            }
            break;
        }
        case Op_Invoke: {
            need_body();
            int n = getdec();
            if (n < -1)
                ubad("bad argument count in ucode");
            if (n == -1) {
                intout(Op_Apply);
            } else {
                opnd_op(Op_Invoke);
                wordout(n);
            }
            break;
        }
        case Op_Llist:
        case Op_Tally: {
            need_body();
            int n = getdec();
            if (n < 0)
                ubad("bad element count in ucode");
            opnd_op(op);
            wordout(n);
            break;
        }
        default:
            if ((op >= Op_Asgn && op <= Op_Coret) || (op >= Op_Dup && op <= Op_Esusp) || op == Op_Limit ||
                op == Op_Lsusp || (op >= Op_Pfail && op <= Op_Pushn1) || op == Op_Sdup || op == Op_Unmark ||
                op == Op_Mark0 || op == Op_Bscan || op == Op_Ccase || op == Op_Coact) {
                need_body();
                intout(op);
            } else {
                ufault("gencode: illegal opcode(%d): %s", op, name);
            }
            break;
        }
    }
    if (state != Outside)
        ubad("unexpected end of ucode in procedure");
}

}  // namespace lnk
