/*
 * Images of values: the shortened ones of the error report, the traceback
 * and the trace (outimage), and the complete ones of `image` (value_image).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/filestat.h"
#include "runtime/valimage.h"
#include "runtime/lists.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// The fixture holds no state of its own. Googletest builds a new object for each test, so vm_setup
// runs before every one of them, ahead of the first allocation or conversion.
class Image : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

// Takes the descriptor by value so that outimage can be given the address of a local copy, and
// passes depth 0, the outermost level.
std::string image(descrip d)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    outimage(f, &d, 0);
    // A memory stream sets buf and len only when it is flushed or closed, so the close must come
    // before the string is built. The buffer then belongs to the caller, hence the free.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

// The explicit length lets a cset hold the NUL character, which the strlen overload below would
// take as the end. The checks here are EXPECT because ASSERT cannot be used in a function that
// returns a value.
descrip Cs(const char *members, size_t n)
{
    descrip s = S(members, n), d;
    EXPECT_EQ(cnv_cset_0(&s, &d), 1);
    return d;
}
descrip Cs(const char *members) { return Cs(members, strlen(members)); }

// Goes through decimal text because the numbers wanted here do not fit a 64-bit literal.
descrip Big(const char *text)
{
    descrip s = S(text), d;
    EXPECT_EQ(cnv_int_0(&s, &d), 1);
    return d;
}

TEST_F(Image, Scalars)
{
    // The limit for large integers lies between the two marked cases: 30 digits are written out,
    // 31 digits become a power of ten. The sign of a negative zero is dropped, while -2^64 keeps
    // its sign and all 20 digits.
    const struct { descrip d; const char *img; } cases[] = {
        {nulldesc, "&null"},
        {I(-12), "-12"},
        {R(1.0), "1.0"},
        {R(-0.0), "0.0"},
        {R(1e20), "1e+20"},
        {Big("100000000000000000000000000000"), "100000000000000000000000000000"},   /* 10^29 in full */
        {Big("1267650600228229401496703205376"), "integer(~10^30)"},                /* 2^100 */
        {Big("-18446744073709551616"), "-18446744073709551616"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(image(c.d), c.img);
}

TEST_F(Image, StringsAreEscapedAndCut)
{
    EXPECT_EQ(image(S("a\n\"\xc8")), "\"a\\n\\\"\\xc8\"");
    EXPECT_EQ(image(S("it's")), "\"it's\"") << "an apostrophe needs no escape in a string";
    EXPECT_EQ(image(S("\\\b\t\v\f\r\x1b\x7f\x01")), "\"\\\\\\b\\t\\v\\f\\r\\e\\d\\x01\"");
    // Sixteen characters are the most shown: this string fits exactly, and the next, one longer,
    // keeps its first 16 and gets the dots inside the quotes.
    EXPECT_EQ(image(S("0123456789abcdef")), "\"0123456789abcdef\"");
    EXPECT_EQ(image(S("0123456789abcdefg")), "\"0123456789abcdef...\"");
    EXPECT_EQ(image(emptystr), "\"\"");
}

TEST_F(Image, Csets)
{
    // Members come out in code order whatever order they were given in, so the apostrophe (39)
    // precedes a and b. It is escaped because it delimits a cset, while the double quote in the
    // next case is not.
    EXPECT_EQ(image(Cs("ba'")), "'\\'ab'");
    EXPECT_EQ(image(Cs("ba\"")), "'\"ab'");
    EXPECT_EQ(image(Cs("0123456789")), "&digits");
    // A keyword stands only for exactly its own set; one more member and the cset is spelled out.
    EXPECT_EQ(image(Cs("0123456789a")), "'0123456789a'");
    EXPECT_EQ(image(Cs("abcdefghijklmnopqrstuvwxyz")), "&lcase");
    EXPECT_EQ(image(Cs("ABCDEFGHIJKLMNOPQRSTUVWXYZ")), "&ucase");
    EXPECT_EQ(image(Cs("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")), "&letters");
    EXPECT_EQ(image(Cs("abcdefghijklmnopq")), "'abcdefghijklmnop...'");
    EXPECT_EQ(image(Cs("")), "''");

    std::string all;
    for (int c = 0; c < 256; c++)
        all += char(c);
    EXPECT_EQ(image(Cs(all.data(), 256)), "&cset");
    EXPECT_EQ(image(Cs(all.data(), 128)), "&ascii");
    // Codes 200 to 202 are 0xc8 to 0xca, above the ASCII half and so written as hex escapes.
    descrip hi = Cs(all.data() + 200, 3);
    EXPECT_EQ(image(hi), "'\\xc8\\xc9\\xca'");
    EXPECT_EQ(cset_size(&hi), 3);
    EXPECT_EQ(BlkLoc(hi)->cset.size, 3) << "the count is cached";
}

TEST_F(Image, VariablesAndOtherTypes)
{
    descrip cell = S("x"), var;
    MakeVarDesc(&cell, &var);
    EXPECT_EQ(image(var), "(variable = \"x\")");

    struct b_realarray *ra = alcrealarray(2);
    ASSERT_NE(ra, nullptr);
    ra->a[1] = 0.5;
    // A variable inside a block is addressed by the block's start plus an offset in 8-byte words
    // kept in the dword. Adding 1 to the offset of the array selects a[1], a raw double and not a
    // descriptor, so outimage has to recognise the block's type to print 0.5.
    var.dword = D_Var | uword(offsetof(b_realarray, a) / 8 + 1);
    var.vword.bptr = (union block *)ra;
    EXPECT_EQ(image(var), "(variable = 0.5)");

    // A keyword variable points at the live value, so the image has both the keyword's name and
    // what it holds now.
    descrip kw;
    kw.dword = D_Kywdint;
    kw.vword.descptr = &curpstate->k_error;
    EXPECT_EQ(image(kw), "&error = 0");
    kw.dword = D_Kywdsubj;
    kw.vword.descptr = &roottstate.k_subject;
    EXPECT_EQ(image(kw), "&subject = \"\"");

    static struct b_proc pr, fn;
    pr.title = fn.title = T_Proc;
    // The sign of ndynam tells the kinds apart: a count of zero or more is a procedure, -1 a
    // function.
    pr.ndynam = 2;
    fn.ndynam = -1;
    MakeStr(const_cast<char *>("main"), 4, &pr.pname);
    MakeStr(const_cast<char *>("write"), 5, &fn.pname);
    descrip p, q;
    MakeDesc(D_Proc, (union block *)&pr, &p);
    MakeDesc(D_Proc, (union block *)&fn, &q);
    EXPECT_EQ(image(p), "procedure main");
    EXPECT_EQ(image(q), "function write");

}

/* ------------------------------------------------------------ structures */

/* A record constructor with the given field names, in static storage as
   the linker's constructors are. */
struct b_proc *constructor(const char *name, std::initializer_list<const char *> fields)
{
    // Zeroed memory with one name slot more than blksize records. It stays allocated because
    // records go on using their constructor for their name and field count.
    auto *bp = static_cast<struct b_proc *>(calloc(1, ProcSize(fields.size() + 1)));
    bp->title = T_Proc;
    bp->blksize = word(ProcSize(fields.size()));
    bp->nparam = word(fields.size());
    bp->ndynam = -2;
    bp->fstatic = 1;   /* the serial counter */
    MakeStr(const_cast<char *>(name), word(strlen(name)), &bp->pname);
    int i = 0;
    for (const char *f : fields)
        MakeStr(const_cast<char *>(f), word(strlen(f)), &bp->lnames[i++]);
    return bp;
}

descrip record_of(struct b_proc *con, std::initializer_list<descrip> vals)
{
    // The record is sized by the constructor's nparam, so vals may be shorter than that but must
    // not be longer.
    struct b_record *rp = alcrecd(con->nparam, (union block *)con);
    int i = 0;
    for (const descrip &v : vals)
        rp->fields[i++] = v;
    descrip d;
    MakeDesc(D_Record, (union block *)rp, &d);
    return d;
}

/* A list of the integers 1..n, spread over blocks of at most 3 slots so
   that walks must cross blocks. */
descrip int_list(int n)
{
    struct b_list *lp = alclist(0, 3);
    static descrip l;   /* the collector may look at it: keep it addressable */
    // Each call overwrites the one static descriptor; callers work with the copy returned to them.
    MakeDesc(D_List, (union block *)lp, &l);
    for (int i = 1; i <= n; i++) {
        descrip v = I(i);
        EXPECT_EQ(list_append(&l, &v, 1), 1);
    }
    return l;
}

std::string image_to(FILE *f, descrip d, int depth)
{
    // The file is reused without being truncated, so a short image may be followed by the tail of
    // a longer earlier one. The length therefore comes from ftell after writing, not from the end
    // of the file. The rewinds are also what C requires between writing and reading one stream.
    rewind(f);
    outimage(f, &d, depth);
    fflush(f);
    long n = ftell(f);
    std::string s(size_t(n), '\0');
    rewind(f);
    EXPECT_EQ(fread(s.data(), 1, size_t(n), f), size_t(n));
    return s;
}

TEST_F(Image, Lists)
{
    descrip seven = int_list(7), six = int_list(6);
    // Serials depend on how many lists were made before, so the expected text is built from the
    // ids and not written as constants.
    word id7 = BlkLoc(seven)->list.id, id6 = BlkLoc(six)->list.id;
    // Up to six elements are all shown; from seven on, the first three and the last three with
    // dots between, so 7 loses only the 4.
    EXPECT_EQ(image(seven), "list_" + std::to_string(id7) + " = [1,2,3,...,5,6,7]");
    EXPECT_EQ(image(six), "list_" + std::to_string(id6) + " = [1,2,3,4,5,6]");

    /* Inside a structure only serial and size, except for an empty list. */
    struct b_list *outer = alclist(2, 2);
    struct b_list *empty = alclist(0, 4);
    outer->listhead->lelem.lslots[0] = six;
    MakeDesc(D_List, (union block *)empty, &outer->listhead->lelem.lslots[1]);
    descrip o;
    MakeDesc(D_List, (union block *)outer, &o);
    EXPECT_EQ(image(o), "list_" + std::to_string(outer->id) + " = [list_" + std::to_string(id6) + "(6),list_" +
                            std::to_string(empty->id) + " = []]");

    /* Packed arrays show their elements in the same selection. */
    struct b_intarray *ia = alcintarray(8);
    // Of the eight elements, 30 and 40 fall in the gap. The last is INT64_MIN, whose magnitude
    // does not fit a signed 64-bit integer, so printing it by negation would go wrong.
    for (int i = 0; i < 8; i++)
        ia->a[i] = (i == 7) ? INT64_MIN : i * 10;
    struct b_list *pk = alclisthdr(8, (union block *)ia);
    descrip p;
    MakeDesc(D_List, (union block *)pk, &p);
    EXPECT_EQ(image(p), "list_" + std::to_string(pk->id) + " = [0,10,20,...,50,60,-9223372036854775808]");
}

/* Records show their fields only away from standard error, and only at the
   outermost level; objects hide their two bookkeeping fields. */
TEST_F(Image, RecordsAndObjects)
{
    struct b_proc *point = constructor("point", {"x", "y"});
    descrip r = record_of(point, {I(1), S("two")});
    std::string serial = std::to_string(BlkLoc(r)->record.id);
    FILE *f = tmpfile();
    // A temporary file is not standard error, so the fields are written out.
    EXPECT_EQ(image_to(f, r, 0), "record point_" + serial + "(1,\"two\")");
    EXPECT_EQ(image_to(f, r, 1), "record point_" + serial + "(2)");
    descrip none = record_of(constructor("none", {}), {});
    EXPECT_EQ(image_to(f, none, 0), "record none_" + std::to_string(BlkLoc(none)->record.id) + "()");

    // The suffix __state marks the constructor of a class: the image drops it, and the word
    // "record" as well.
    struct b_proc *cls = constructor("shape__state", {"__s", "__m", "side"});
    descrip obj = record_of(cls, {nulldesc, nulldesc, I(4)});
    // The object refers to itself, which can only be stored once it exists. Since this field is
    // hidden, the image below neither shows nor follows the cycle.
    BlkLoc(obj)->record.fields[0] = obj;
    std::string oserial = std::to_string(BlkLoc(obj)->record.id);
    // The 4 is the value of side, the one visible field; the 3 at depth 1 is a count, and it
    // includes the two hidden fields.
    EXPECT_EQ(image_to(f, obj, 0), "shape_" + oserial + "(4)");
    EXPECT_EQ(image_to(f, obj, 1), "shape_" + oserial + "(3)");
    fclose(f);

    // Runs in a child so that its standard error can be captured. The flush is explicit because
    // _exit does not flush stdio buffers.
    Outcome o = run_child([&] {
        outimage(stderr, &r, 0);
        putc('|', stderr);
        outimage(stderr, &obj, 0);
        fflush(stderr);
        _exit(0);
    });
    EXPECT_EQ(o.err, "record point_" + serial + "|shape_" + oserial);
}

TEST_F(Image, FilesAndTrappedVariables)
{
    descrip stdname = S("anything");
    descrip out;
    MakeDesc(D_File, (union block *)alcfile(stdout, Fs_Write, &stdname), &out);
    EXPECT_EQ(image(out), "&output") << "a standard stream is named by its keyword";
    // Seven characters of name and two NULs make the 9; the length must be given because strlen
    // would stop before the NULs.
    descrip name = S("dir/a\"b\0\0", 9);
    struct b_file *fb = alcfile(nullptr, Fs_Read, &name);
    descrip fd;
    MakeDesc(D_File, (union block *)fb, &fd);
    EXPECT_EQ(image(fd), "file(dir/a\"b)") << "trailing NULs are dropped, quotes not escaped";
    fb->status = Fs_Read | Fs_Directory;
    EXPECT_EQ(image(fd), "directory(dir/a\"b)");

    /* A substring of a string variable shows the variable, the bounds and
       the part addressed. */
    static descrip cell = S("abcdef");
    descrip var;
    MakeVarDesc(&cell, &var);
    // The arguments are length, then position counted from 1: three characters from position 2 of
    // "abcdef" are "bcd". With length 1 the image drops the "+:" part.
    struct b_tvsubs *sub = alcsubstrtv(3, 2, &var);
    descrip tv;
    MakeDesc(D_Tvsubs, (union block *)sub, &tv);
    EXPECT_EQ(image(tv), "\"abcdef\"[2+:3] = \"bcd\"");
    sub->sslen = 1;
    EXPECT_EQ(image(tv), "\"abcdef\"[2] = \"b\"");
    sub->sspos = 9;
    EXPECT_EQ(image(tv), "\"abcdef\"[9]") << "a substring beyond the string is not shown";

    descrip t = make_hashed(T_Table, {{S("k"), 0}});
    // The key asked for, "abcdef", is not in the table, whose only key is "k"; the image gives the
    // table's size and the key, without a value.
    struct b_tvtbl *te = alctabletv(&t, const_cast<dptr>(&cell), 0);
    descrip tvt;
    MakeDesc(D_Tvtbl, (union block *)te, &tvt);
    EXPECT_EQ(image(tvt), "table_" + std::to_string(BlkLoc(t)->table.id) + "(1)[\"abcdef\"]");
}

/* ------------------------------------------------------------ value_image */

std::string vimage(descrip d)
{
    // Success is -7 and failure -8, as the last case of the next test shows.
    descrip r;
    EXPECT_EQ(value_image(&d, &r), -7);
    return Txt(r);
}

TEST_F(Image, ValueImages)
{
    std::string seventeen = "0123456789abcdefg";
    std::string all;
    for (int c = 0; c < 256; c++)
        all += char(c);
    static struct b_proc pr, fn;
    pr.title = fn.title = T_Proc;
    fn.ndynam = -1;
    MakeStr(const_cast<char *>("main"), 4, &pr.pname);
    MakeStr(const_cast<char *>("write"), 5, &fn.pname);
    descrip p, q, co;
    MakeDesc(D_Proc, (union block *)&pr, &p);
    MakeDesc(D_Proc, (union block *)&fn, &q);
    static struct b_coexpr ce;
    ce.title = T_Coexpr;
    ce.id = 7;
    ce.size = 3;
    MakeDesc(D_Coexpr, (union block *)&ce, &co);

    // Unlike outimage, value_image does not cut: the 17-character string comes out whole. Very
    // large integers are still shortened to a power of ten.
    const struct { descrip d; std::string img; } cases[] = {
        {S("a\n\"\xc8"), "\"a\\n\\\"\\xc8\""},
        {S(seventeen.c_str()), "\"" + seventeen + "\""},
        {S("it's"), "\"it's\""},
        {emptystr, "\"\""},
        {Cs("ba'"), "'\\'ab'"},
        {Cs("0123456789"), "&digits"},
        {Cs("0123456789a"), "'0123456789a'"},
        {nulldesc, "&null"},
        {I(12), "12"},
        {I(INT64_MIN), "-9223372036854775808"},
        {R(2.5), "2.5"},
        {Big("1000000000000000000000000000000000000000"), "integer(~10^39)"},
        {Big("-99999999999999999999999999999"), "-99999999999999999999999999999"},
        {p, "procedure main"},
        {q, "function write"},
        {co, "co-expression_7(3)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vimage(c.d), c.img);
    /* The cset of every code but 0, members in code order, within the room
       every cset image is known to fit. */
    std::string most = vimage(Cs(all.data() + 1, 255));
    // Code 0 is left out because the full set would be just "&cset". Codes 8 to 10 have letter
    // escapes between hex ones, and 127 is \d between the plain "~" and \x80.
    std::string head = "'\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\b\\t\\n", tail = "}~\\d\\x80";
    EXPECT_EQ(most.substr(0, head.size()), head);
    EXPECT_NE(most.find(tail), std::string::npos);
    EXPECT_EQ(most.substr(most.size() - 9), "\\xfe\\xff'");
    // The upper 128 codes alone take 512 characters, at four for each hex escape.
    EXPECT_LE(most.size(), 730u);

    struct b_proc *point = constructor("point", {"x", "y"});
    // Only one value is given, yet the image says 2: the count is that of the constructor's
    // fields.
    descrip r = record_of(point, {I(1)});
    EXPECT_EQ(vimage(r), "record point_" + std::to_string(BlkLoc(r)->record.id) + "(2)");
    descrip l = int_list(4);
    EXPECT_EQ(vimage(l), "list_" + std::to_string(BlkLoc(l)->list.id) + "(4)");
    descrip t = make_hashed(T_Table, {{S("k"), 0}, {S("j"), 3}});
    EXPECT_EQ(vimage(t), "table_" + std::to_string(BlkLoc(t)->table.id) + "(2)");
    descrip name = S("x\ty\0", 4);
    struct b_file *fb = alcfile(nullptr, Fs_Write, &name);
    descrip fd;
    MakeDesc(D_File, (union block *)fb, &fd);
    // The trailing NUL is dropped here too, but the tab inside the name is escaped.
    EXPECT_EQ(vimage(fd), "file(x\\ty)");

    /* A value with no image leaves error 123 pending with the value. */
    descrip elem, res;
    // A list element block is a part of a list and not a value a program can hold, which makes it
    // a handy type without an image.
    MakeDesc(D_Lelem, BlkLoc(l)->list.listhead, &elem);
    EXPECT_EQ(value_image(&elem, &res), -8);
    EXPECT_EQ(roottstate.pend_errnum, 123);
    EXPECT_EQ(roottstate.pend_hasval, 1);
    EXPECT_EQ(roottstate.pend_errval.dword, D_Lelem);
}

TEST_F(Image, Concatenation)
{
    // The empty string in the middle must add nothing and not end the joining early.
    descrip a = S("ab"), b = emptystr, c = S("c"), r;
    ASSERT_EQ(cat3_strings(&a, &b, &c, &r), -7);
    EXPECT_EQ(Txt(r), "abc");
}

}  // namespace
