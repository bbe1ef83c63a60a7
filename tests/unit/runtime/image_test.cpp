/*
 * The shortened images of the error report and the traceback, for the
 * values they show in full.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/image.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

// Checks the text outimage writes for one value at a time. Each test runs vm_setup first, then
// builds descriptors by hand or through the Cs and Big helpers, which use the runtime's own
// conversions. image() sends a descriptor to a memory stream and returns the text for comparison.
class Image : public ::testing::Test {
protected:
    void SetUp() override { vm_setup(); }
};

std::string image(descrip d)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    outimage(f, &d, 0);
    // The stream brings buf and len up to date only when flushed or closed, so it is closed before
    // they are read. The buffer is then the caller's to free.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

// The length is explicit so that a set can hold character 0. The check is EXPECT because ASSERT
// needs a function that returns void.
descrip Cs(const char *members, size_t n)
{
    descrip s = S(members, n), d;
    EXPECT_EQ(cnv_cset_0(&s, &d), 1);
    return d;
}
descrip Cs(const char *members) { return Cs(members, strlen(members)); }

descrip Big(const char *text)
{
    descrip s = S(text), d;
    EXPECT_EQ(cnv_int_0(&s, &d), 1);
    return d;
}

TEST_F(Image, Scalars)
{
    // Large integers switch form between the first two Big rows: 10^29 has 30 digits and is
    // printed, 2^100 has 31 and becomes an estimate.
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
    EXPECT_EQ(image(S("0123456789abcdef")), "\"0123456789abcdef\"");
    // Sixteen characters are shown; the 17th, g, gives way to the dots.
    EXPECT_EQ(image(S("0123456789abcdefg")), "\"0123456789abcdef...\"");
    EXPECT_EQ(image(emptystr), "\"\"");
}

TEST_F(Image, Csets)
{
    // Members come out in character order, whatever the order of the string: the apostrophe (39)
    // precedes a (97). It is escaped here because it is also the delimiter.
    EXPECT_EQ(image(Cs("ba'")), "'\\'ab'");
    EXPECT_EQ(image(Cs("ba\"")), "'\"ab'");
    EXPECT_EQ(image(Cs("0123456789")), "&digits");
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
    // A variable inside a block keeps the block's address in vword and the offset in words in
    // dword. Elements are 8 bytes, so a[1] lies one word past the start of a.
    var.dword = D_Var | uword(offsetof(b_realarray, a) / 8 + 1);
    var.vword.bptr = (union block *)ra;
    EXPECT_EQ(image(var), "(variable = 0.5)");

    descrip kw;
    kw.dword = D_Kywdint;
    kw.vword.descptr = &curpstate->k_error;
    EXPECT_EQ(image(kw), "&error = 0");
    kw.dword = D_Kywdsubj;
    kw.vword.descptr = &roottstate.k_subject;
    EXPECT_EQ(image(kw), "&subject = \"\"");

    // Static storage starts zeroed, so only the fields the image depends on are set. An ndynam of
    // -1 selects "function" instead of "procedure".
    static struct b_proc pr, fn;
    pr.title = fn.title = T_Proc;
    pr.ndynam = 2;
    fn.ndynam = -1;
    MakeStr(const_cast<char *>("main"), 4, &pr.pname);
    MakeStr(const_cast<char *>("write"), 5, &fn.pname);
    descrip p, q;
    MakeDesc(D_Proc, (union block *)&pr, &p);
    MakeDesc(D_Proc, (union block *)&fn, &q);
    EXPECT_EQ(image(p), "procedure main");
    EXPECT_EQ(image(q), "function write");

    /* Until lists get images of their own, their type name. */
    struct b_list *l = alclist(0, 8);
    descrip lst;
    MakeDesc(D_List, (union block *)l, &lst);
    EXPECT_EQ(image(lst), "list");
}

}  // namespace
