/*
 * The run-time error table, the exact text of the error report, the error
 * log, &error's conversion of errors into failure, and the fatal paths.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <netdb.h>
#include <sys/stat.h>
#include <zlib.h>

#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

/*
 * Runs inside a procedure of a (pretend) running program: the current
 * co-expression has a procedure frame.  Its code address lies outside any
 * code, so the position is the one the source-position lookup gives for
 * such an address.
 */
struct InProcedure {
    struct b_coexpr ce {};
    /* The procedure descriptor of `main`, then its frame: the traceback
       finds the callee just below a frame without arguments. */
    word stack[18] = {};
    InProcedure()
    {
        static struct b_proc main_block;
        main_block.title = T_Proc;
        MakeStr(const_cast<char *>("main"), 4, &main_block.pname);
        ce.title = T_Coexpr;
        ce.id = 1;
        ce.size = 1;
        MakeDesc(D_Proc, (union block *)&main_block, (dptr)stack);
        ce.pfp = (struct proc_frame *)(stack + 2);
        roottstate.c = &ce;
    }
    ~InProcedure() { roottstate.c = nullptr; }
};

/* The traceback of that one frame, and the offending-expression line of
   no operation at no position. */
#define TB "   main()\n   \n"

class Errors : public ::testing::Test {
protected:
    void SetUp() override
    {
        vm_setup();
        roottstate.c = nullptr;
        MakeInt(0, &curpstate->k_error);
        errlog_name = nullptr;
        unsetenv("VLOG");
    }
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(Errors, TableIsOrderedAndComplete)
{
    for (int i = 1; i < NumRuntimeErrors; i++)
        EXPECT_LT(runtime_error_table[i - 1].err_no, runtime_error_table[i].err_no);
    EXPECT_EQ(runtime_error_table[NumRuntimeErrors].err_no, 0);
    EXPECT_STREQ(runtime_error_table[NumRuntimeErrors].errmsg, "");
    EXPECT_STREQ(error_text(101), "integer expected or out of range");
    EXPECT_STREQ(error_text(307), "inadequate space in block region");
    EXPECT_STREQ(error_text(1209), "cannot determine smtpserver (set VEQENT_SMTPSERVER)");
    EXPECT_STREQ(error_text(1310), "bad socket attribute");
    EXPECT_STREQ(error_text(0), "");
    EXPECT_STREQ(error_text(149), "");
    EXPECT_STREQ(error_text(100000), "");
}

/* The report of an error raised before any procedure runs. */
TEST_F(Errors, StartupReports)
{
    const struct {
        int n;
        descrip value;
        bool hasvalue;
        const char *text;
    } cases[] = {
        {101, I(5), true, "\nRun-time error 101 in startup code\ninteger expected or out of range\noffending value: 5\n"},
        {103, S("a\n\"\xc8"), true,
         "\nRun-time error 103 in startup code\nstring expected\noffending value: \"a\\n\\\"\\xc8\"\n"},
        {102, R(1.0), true, "\nRun-time error 102 in startup code\nnumeric expected\noffending value: 1.0\n"},
        {104, nulldesc, true, "\nRun-time error 104 in startup code\ncset expected\noffending value: &null\n"},
        {117, nulldesc, false, "\nRun-time error 117 in startup code\nmissing main procedure\n"},
        {999, nulldesc, false, "\nRun-time error 999 in startup code\n\n"},
    };
    for (const auto &c : cases) {
        descrip v = c.value;
        Outcome o = run_child([&] {
            MakeInt(3, &curpstate->k_error);   /* start-up errors are never converted */
            err_msg(c.n, c.hasvalue ? &v : nullptr);
        });
        EXPECT_EQ(o.status, 1) << c.n;
        EXPECT_EQ(o.err, c.text) << c.n;
    }
}

TEST_F(Errors, PendingErrorsAndTypedValues)
{
    Outcome o = run_child([] {
        set_pending_error(307);
        err_msg(0, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 307 in startup code\ninadequate space in block region\n");

    o = run_child([] { err_msg_int(101, 5); });
    EXPECT_EQ(o.err, "\nRun-time error 101 in startup code\ninteger expected or out of range\noffending value: 5\n");

    o = run_child([] { err_msg_real(204, -2.5); });
    EXPECT_EQ(o.err,
              "\nRun-time error 204 in startup code\nreal overflow, underflow, or division by zero\n"
              "offending value: -2.5\n");
}

/* Errors of the system interface (1000 and up) name the system's reason,
   when there is one. */
TEST_F(Errors, SystemErrorLine)
{
    Outcome o = run_child([] {
        errno = ENOENT;
        err_msg(1050, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 1050 in startup code\ncommand not found\n"
                     "system error (errno 2): \"No such file or directory\"\n");
    o = run_child([] {
        errno = 0;
        err_msg(1050, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 1050 in startup code\ncommand not found\n");
    o = run_child([] {
        errno = ENOENT;
        err_msg(214, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 214 in startup code\ninput/output error\n");
}

TEST_F(Errors, ReportInsideAProcedure)
{
    descrip v = S("abc");
    Outcome o = run_child([&] {
        InProcedure proc;
        err_msg(102, &v);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\nRun-time error 102\nFile ?; Line 0\nnumeric expected\noffending value: \"abc\"\nTraceback:\n" TB);

    o = run_child([] {
        InProcedure proc;
        err_msg(201, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 201\nFile ?; Line 0\ndivision by zero\nTraceback:\n" TB);
}

/* The log gets the report too; the option's name wins over VLOG's. */
TEST_F(Errors, ErrorLog)
{
    std::string opt = "/tmp/vqerrlog_opt_" + std::to_string(getpid());
    std::string env = "/tmp/vqerrlog_env_" + std::to_string(getpid());
    unlink(opt.c_str());
    unlink(env.c_str());
    descrip v = I(-7);
    Outcome o = run_child([&] {
        InProcedure proc;
        setenv("VLOG", env.c_str(), 1);
        errlog_name = opt.c_str();
        err_msg(205, &v);
    });
    EXPECT_EQ(o.err, "\nRun-time error 205\nFile ?; Line 0\ninvalid value\noffending value: -7\nTraceback:\n" TB
                     "Complete error traceback written to " + opt + "\n\n");
    EXPECT_EQ(slurp(opt), "Run-time error 205\nFile ?; Line 0\ninvalid value\noffending value: -7\nTraceback:\n" TB "\n\n\n");
    EXPECT_FALSE(exists(env));

    /* VLOG alone; a second report is appended. */
    for (int i = 0; i < 2; i++)
        run_child([&] {
            InProcedure proc;
            setenv("VLOG", env.c_str(), 1);
            err_msg(203, nullptr);
        });
    EXPECT_EQ(slurp(env), "Run-time error 203\nFile ?; Line 0\ninteger overflow\nTraceback:\n" TB "\n\n\n"
                          "Run-time error 203\nFile ?; Line 0\ninteger overflow\nTraceback:\n" TB "\n\n\n");

    /* A log that cannot be opened leaves the report on standard error alone. */
    o = run_child([] {
        InProcedure proc;
        errlog_name = "/nonexistent-dir/log";
        err_msg(203, nullptr);
    });
    EXPECT_EQ(o.err, "\nRun-time error 203\nFile ?; Line 0\ninteger overflow\nTraceback:\n" TB);

    /* A start-up report is not logged, and does not create the log. */
    unlink(opt.c_str());
    run_child([&] {
        errlog_name = opt.c_str();
        err_msg(117, nullptr);
    });
    EXPECT_FALSE(exists(opt));
    unlink(env.c_str());
}

/*
 * &error = 2 converts two errors into failure, each setting the error
 * keywords; the third is reported.  Converted errors never touch the log.
 */
TEST_F(Errors, ErrorKeywordConvertsErrors)
{
    std::string log = "/tmp/vqerrlog_conv_" + std::to_string(getpid());
    unlink(log.c_str());
    Outcome o = run_child([&] {
        InProcedure proc;
        errlog_name = log.c_str();
        MakeInt(2, &curpstate->k_error);
        descrip v = I(1);
        err_msg(101, &v);
        if (roottstate.k_errornumber != 101 || Txt(roottstate.k_errortext) != error_text(101) ||
            !roottstate.have_errval || IntVal(roottstate.k_errorvalue) != 1 || IntVal(curpstate->k_error) != 1)
            _exit(40);
        err_msg(102, nullptr);
        if (roottstate.k_errornumber != 102 || roottstate.have_errval || IntVal(curpstate->k_error) != 0)
            _exit(41);
        struct stat st;
        if (stat(log.c_str(), &st) == 0)
            _exit(42);   /* the log was opened for a converted error */
        err_msg(103, nullptr);
        _exit(43);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\nRun-time error 103\nFile ?; Line 0\nstring expected\nTraceback:\n" TB
                     "Complete error traceback written to " + log + "\n\n");
    unlink(log.c_str());

    /* A negative &error converts every error, moving away from zero. */
    o = run_child([] {
        InProcedure proc;
        MakeInt(-1, &curpstate->k_error);
        for (int i = 0; i < 3; i++)
            err_msg(205, nullptr);
        _exit(IntVal(curpstate->k_error) == -4 ? 0 : 44);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");

    /* fatalerr is never converted. */
    o = run_child([] {
        InProcedure proc;
        MakeInt(10, &curpstate->k_error);
        fatalerr(302, nullptr);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\nRun-time error 302\nFile ?; Line 0\nmemory violation\nTraceback:\n" TB);
}

TEST_F(Errors, QuietSetters)
{
    descrip keep = I(77);
    roottstate.k_errorvalue = keep;
    roottstate.have_errval = 1;
    set_errortext(103);
    EXPECT_EQ(roottstate.k_errornumber, 103);
    EXPECT_EQ(Txt(roottstate.k_errortext), "string expected");
    EXPECT_EQ(IntVal(roottstate.k_errorvalue), 77) << "&errorvalue is left alone";
    set_errortext(4242);
    EXPECT_EQ(Txt(roottstate.k_errortext), "");

    char name[] = "somefile";
    set_errortext_name(218, name);
    EXPECT_EQ(roottstate.k_errornumber, 218);
    EXPECT_EQ(Txt(roottstate.k_errorvalue), "somefile");
    EXPECT_NE(StrLoc(roottstate.k_errorvalue), name) << "the name is copied";
    EXPECT_EQ(roottstate.have_errval, 1);

    roottstate.k_errornumber = 5;
    set_syserrortext(ENOENT);
    EXPECT_EQ(IntVal(roottstate.k_errno), ENOENT);
    EXPECT_EQ(Txt(roottstate.k_errortext), "No such file or directory");
    EXPECT_EQ(roottstate.k_errornumber, 5) << "&errornumber is left alone";
    set_syserrortext(0);
    EXPECT_EQ(Txt(roottstate.k_errortext), "Success");

    set_gai_errortext(EAI_NONAME);
    EXPECT_EQ(roottstate.k_errornumber, EAI_NONAME);
    EXPECT_EQ(Txt(roottstate.k_errortext), gai_strerror(EAI_NONAME));

    std::string path = "/tmp/vqgz_" + std::to_string(getpid());
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    set_file_errortext(gz);
    EXPECT_EQ(IntVal(roottstate.k_errno), 214);
    EXPECT_EQ(Txt(roottstate.k_errortext), "");
    gzclose(gz);
    unlink(path.c_str());
}

TEST_F(Errors, FatalPaths)
{
    Outcome o = run_child([] { syserr("something broke"); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "System error in startup code\nsomething broke\n");
    o = run_child([] {
        InProcedure proc;
        syserr("inside");
    });
    EXPECT_EQ(o.err, "System error at line 0 in ?\ninside\n");
    o = run_child([] { err(); });
    EXPECT_EQ(o.err, "System error in startup code\ncall to 'err'\n\n");

    o = run_child([] { startup_error("prog", "cannot open icode file"); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "error in startup code\nprog: cannot open icode file\n");
    o = run_child([] { startup_error(nullptr, "no memory"); });
    EXPECT_EQ(o.err, "error in startup code\nno memory\n");

    /* QENTCORE turns the endings into an abort. */
    o = run_child([] {
        signal(SIGABRT, SIG_DFL);
        abort_flag = 1;
        err_msg(101, nullptr);
    });
    EXPECT_EQ(o.status, 128 + SIGABRT);

    /* c_exit keeps the status and writes the termination dump when &dump
       asks for it once the program has started. */
    o = run_child([] { c_exit(3); });
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "");
    o = run_child([] {
        InProcedure proc;
        started_flag = 1;
        MakeInt(1, &k_dump);
        c_exit(0);
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "\nTermination dump:\n\nco-expression #1(1)\n\nglobal identifiers:\n");
}

}  // namespace
