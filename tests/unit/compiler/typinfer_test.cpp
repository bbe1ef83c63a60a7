// Type inference over small programs: each program is compiled in a child
// process (the compiler keeps its tables in globals), which reports what
// inference found through a pipe: for every procedure whether it is
// reached, the types of its parameters and locals, and the types each
// local has where a line reads it ("p.x@3").
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compiler/options.h"
#include "compiler/typinfer.h"
#include "translator/lexer.h"

using namespace qc;

namespace {

/* The rows a type holds, by their names, as "integer|string". */
std::string rows_of(tv_slot *h)
{
    static const struct {
        int row;
        const char *name;
    } rows[] = {{TR_String, "string"}, {TR_Integer, "integer"}, {TR_Record, "record"}, {TR_Proc, "proc"},
                {TR_Coexpr, "coexpr"}, {TR_Null, "null"},       {TR_Cset, "cset"},     {TR_Real, "real"},
                {TR_List, "list"},     {TR_Table, "table"},     {TR_File, "file"},     {TR_Pattern, "pattern"},
                {TR_Set, "set"},       {TR_Other, "other"}};
    std::string s;
    for (auto r : rows)
        if (tv_has_type(h, r.row, false)) {
            if (!s.empty())
                s += '|';
            s += r.name;
        }
    return s.empty() ? "-" : s;
}

struct facts {
    int status = -1;
    std::map<std::string, std::string> found;   // "p" -> reached 0/1, "p.x" -> types, "heap", "on"
};

/* Compiles the program with inference's cut-off at `cutoff` and answers
   what it found. */
facts infer(const std::string &program, std::uint64_t cutoff = 12000000)
{
    char dir[] = "/tmp/vqtinfXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {};
    std::string src = std::string(dir) + "/t.qnt";
    std::ofstream(src) << program;
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        if (chdir(dir) != 0)
            _exit(2);
        if (!getenv("VQ_TEST_SHOW"))
            dup2(open("/dev/null", O_WRONLY), 2);
        infer_cutoff = cutoff;
        tfatals = 0;   // other tests of this program count errors on purpose
        std::string rt = VQ_TEST_RT_DIR;
        const char *argv[] = {"qentc", "-s", "-c", "-r", rt.c_str(), "t.qnt", nullptr};
        int st = compiler_main(6, const_cast<char **>(argv));
        std::string out = "status " + std::to_string(st) + "\non " + std::to_string(TI.on) + "\n";
        for (proc_sym *p = procedure_list; p != nullptr; p = p->next) {
            out += std::string(p->name) + " " + std::to_string(p->reached) + "\n";
            if (proc_info *pi = TI.on ? info_of(p) : nullptr)
                for (size_t k = 0; k < pi->locals.size(); k++)
                    out += std::string(p->name) + "." + pi->locals[k]->name + " " + rows_of(pi->local_types[k]) +
                           "\n";
        }
        if (TI.on) {
            out += "heap " + rows_of(TI.heap) + "\n";

            std::vector<std::pair<tree_node *, tv_slot *>> reads;
            local_reads(&reads);
            std::map<std::string, tv_slot *> at;
            for (auto &r : reads) {
                auto *pi = static_cast<proc_info *>(r.first->ti[2]);
                std::string key = std::string(pi->proc->name) + "." +
                                  static_cast<local_sym *>(r.first->slots[0].p)->name + "@" +
                                  std::to_string(r.first->line);
                if (!at.count(key))
                    at[key] = tv_new();
                tv_union(at[key], r.second, TI.total);
            }
            for (auto &a : at)
                out += a.first + " " + rows_of(a.second) + "\n";
        }
        if (write(fd[1], out.data(), out.size()) != static_cast<ssize_t>(out.size()))
            _exit(3);
        _exit(0);
    }
    close(fd[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int wst;
    waitpid(pid, &wst, 0);
    std::system(("rm -rf " + std::string(dir)).c_str());
    facts f;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at), sp = text.find(' ', at);
        f.found[text.substr(at, sp - at)] = text.substr(sp + 1, nl - sp - 1);
        at = nl + 1;
    }
    f.status = f.found.count("status") ? std::stoi(f.found["status"]) : -1;
    return f;
}

/* Each variable, "proc.name" or read at a line "proc.name@line", has
   exactly the types named. */
struct read_types {
    const char *read, *types;
};
void expect_reads(facts &f, std::initializer_list<read_types> rows)
{
    for (const read_types &t : rows)
        EXPECT_EQ(f.found[t.read], t.types) << t.read;
}

}  // namespace

TEST(TypeInference, AssignmentsAndAlternationGiveTheUnionOfTheirValues)
{
    facts f = infer("procedure main()\n"
                    "   x := 1\n"
                    "   x := \"a\"\n"
                    "   y := (1 | 2.5)\n"
                    "   z := &null\n"
                    "   write(x, y, z, w)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["on"], "1");
    // Assigned by the first statements before anything names them: never
    // seen null.
    EXPECT_EQ(f.found["main.x"], "string|integer");
    // An alternation of values that cannot fail always assigns.
    EXPECT_EQ(f.found["main.y"], "integer|real");
    EXPECT_EQ(f.found["main.z"], "null");
    EXPECT_EQ(f.found["main.w"], "null");
}

TEST(TypeInference, ANameBeforeTheAssignmentOrAFailingValueKeepsTheNull)
{
    facts f = infer("procedure main()\n"
                    "   write(image(a))\n"
                    "   a := 1\n"
                    "   b := read()\n"
                    "   c := c\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["main.a"], "integer|null");
    EXPECT_EQ(f.found["main.b"], "string|null");
    EXPECT_EQ(f.found["main.c"], "null");
}

TEST(TypeInference, ParametersOfTwoCallSitesAndOfApply)
{
    facts f = infer("procedure main()\n"
                    "   p(1)\n"
                    "   p(\"s\")\n"
                    "   q ! [2.5]\n"
                    "end\n"
                    "procedure p(x)\n"
                    "end\n"
                    "procedure q(y, z)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["p.x"], "string|integer");
    // Applied to a list: any value a structure holds, or null.
    EXPECT_EQ(f.found["q.y"], "null|real");
    EXPECT_EQ(f.found["q.z"], "null|real");
    EXPECT_EQ(f.found["q"], "1");
}

TEST(TypeInference, MainsArgumentIsAListOfStrings)
{
    facts f = infer("procedure main(args)\n"
                    "   every write(!args)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    // "!" on a variable makes substrings of a string only: a list stays
    // one.
    EXPECT_EQ(f.found["main.args"], "list");
    EXPECT_EQ(f.found["heap"], "string");
}

TEST(TypeInference, ReachedProcedures)
{
    // r is reached only through q, which nothing calls; v only as a value.
    facts f = infer("procedure main()\n"
                    "   p()\n"
                    "   x := v\n"
                    "end\n"
                    "procedure p()\n"
                    "end\n"
                    "procedure q()\n"
                    "   r()\n"
                    "end\n"
                    "procedure r()\n"
                    "end\n"
                    "procedure v()\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["main"], "1");
    EXPECT_EQ(f.found["p"], "1");
    EXPECT_EQ(f.found["q"], "0");
    EXPECT_EQ(f.found["r"], "0");
    EXPECT_EQ(f.found["v"], "0");
}

TEST(TypeInference, CallsThatNoOneCanNameReachEveryProcedureValue)
{
    // By name, and through an operation that may call what it is given.
    facts by_name = infer("invocable all\n"
                          "procedure main()\n"
                          "   \"p\"(1)\n"
                          "end\n"
                          "procedure p(x)\n"
                          "end\n"
                          "procedure q()\n"
                          "end\n");
    ASSERT_EQ(by_name.status, 0);
    EXPECT_EQ(by_name.found["p"], "1");
    EXPECT_EQ(by_name.found["q"], "1");
    facts any = infer("procedure main()\n"
                      "   x := q\n"
                      "   variable(\"x\")\n"
                      "end\n"
                      "procedure q(y)\n"
                      "end\n");
    ASSERT_EQ(any.status, 0);
    EXPECT_EQ(any.found["q"], "1");
    EXPECT_EQ(any.found["q.y"], "string|integer|record|proc|coexpr|null|cset|real|list|table|file|pattern|set|other");
    // Through a field of an object that no declaration names, which may
    // be a method: any procedure at all.
    facts field = infer("record R__state(__s, __m)\n"
                        "procedure main()\n"
                        "   variable(\"v\").f()\n"
                        "end\n"
                        "procedure q()\n"
                        "end\n");
    ASSERT_EQ(field.found["on"], "1");
    EXPECT_EQ(field.found["q"], "1");
}

TEST(TypeInference, StructuresShareOneTypeForWhatTheyHold)
{
    facts f = infer("procedure main()\n"
                    "   L := []\n"
                    "   put(L, 1)\n"
                    "   T := table(0)\n"
                    "   T[\"k\"] := L\n"
                    "   x := get(L)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    // A subscript is a substring of its variable only when that holds a
    // string.
    EXPECT_EQ(f.found["main.L"], "list");
    EXPECT_EQ(f.found["main.T"], "null|table");
    EXPECT_EQ(f.found["heap"], "string|integer|null|list");
    EXPECT_EQ(f.found["main.x"], "string|integer|null|list");
}

TEST(TypeInference, WithoutInferenceEveryProcedureIsReached)
{
    for (const char *program : {"procedure main()\n   spawn\nend\nprocedure q()\nend\n",
                                "procedure p()\nend\nprocedure q()\nend\n"}) {
        facts f = infer(program);
        EXPECT_EQ(f.found["on"], "0") << program;
        EXPECT_EQ(f.found["q"], "1") << program;
    }
}

TEST(TypeInference, TheCutOffTurnsInferenceOff)
{
    const char *program = "procedure main()\n   x := 1\n   y := x + 1\n   p()\nend\nprocedure p()\nend\n"
                          "procedure q()\nend\n";
    facts within = infer(program);
    EXPECT_EQ(within.found["on"], "1");
    EXPECT_EQ(within.found["q"], "0");
    facts cut = infer(program, 3);
    ASSERT_EQ(cut.status, 0);
    EXPECT_EQ(cut.found["on"], "0");
    EXPECT_EQ(cut.found["q"], "1");
}

TEST(TypeInference, AnAssignmentToALocalReplacesItsTypeUntilControlJoins)
{
    facts f = infer("procedure main()\n"
                    "   x := 1\n"
                    "   write(x)\n"
                    "   x := \"a\"\n"
                    "   write(x)\n"
                    "   (x := 2) | (x := 2.5)\n"
                    "   write(x)\n"
                    "   if read() then y := 1 else y := \"b\"\n"
                    "   write(y)\n"
                    "   if (z := \"c\") & &fail then 0\n"
                    "   write(z)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.found["on"], "1");
    expect_reads(f, {
        {"main.x@3", "integer"},
        {"main.x@5", "string"},
        // Either alternative may be the one that ran.
        {"main.x@7", "integer|real"},
        {"main.y@9", "string|integer"},
        // The assignment stays after the failure that follows it.
        {"main.z@11", "string"},
    });
}

TEST(TypeInference, WhatIsAssignedLaterReachesTheReadsControlComesBackTo)
{
    facts f = infer("procedure main()\n"
                    "   x := 1\n"
                    "   every i := 1 to 3 do {\n"
                    "      write(x)\n"
                    "      x := \"s\"\n"
                    "   }\n"
                    "   write(x)\n"
                    "   y := 1\n"
                    "   every (1 to 2) & write(y) & (y := 2.5)\n"
                    "   z := 1\n"
                    "   (1 | 2) & write(z) & (z := \"t\") & &fail\n"
                    "   w := 1\n"
                    "   while read() do {\n"
                    "      write(w)\n"
                    "      w := \"u\"\n"
                    "      if read() then next\n"
                    "      break\n"
                    "   }\n"
                    "   write(w)\n"
                    "   v := 1\n"
                    "   repeat {\n"
                    "      write(v)\n"
                    "      v := \"r\"\n"
                    "      read() | break\n"
                    "   }\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    expect_reads(f, {
        // The next turn of a loop sees what the turn before assigned.
        {"main.x@4", "string|integer"},
        {"main.x@7", "string|integer"},
        // A generator resumed after an assignment that follows it.
        {"main.y@9", "integer|real"},
        {"main.z@11", "string|integer"},
        // next goes back with the assignment before it.
        {"main.w@14", "string|integer"},
        {"main.w@19", "string|integer"},
        {"main.v@22", "string|integer"},
    });
}

TEST(TypeInference, CoExpressionsAndSuspendedProceduresKeepTheirLocals)
{
    facts f = infer("procedure main()\n"
                    "   v := 1\n"
                    "   e := create write(v)\n"
                    "   v := \"s\"\n"
                    "   @e\n"
                    "   every write(g())\n"
                    "end\n"
                    "procedure g()\n"
                    "   x := 1\n"
                    "   every suspend 1 to 2 do\n"
                    "      write(x)\n"
                    "   x := \"s\"\n"
                    "   suspend x\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    // The body of a co-expression works on copies made at its creation.
    EXPECT_EQ(f.found["main.v@3"], "integer");
    EXPECT_EQ(f.found["g.x@11"], "integer");
    EXPECT_EQ(f.found["g.x@13"], "string");
    // Every type a local holds anywhere.
    EXPECT_EQ(f.found["main.v"], "string|integer");
}

TEST(TypeInference, ResumptionReachesTheGeneratorsItResumes)
{
    facts f = infer("procedure main()\n"
                    "   x := 1\n"
                    "   e := create (1 to 3) & write(x) & (x := \"s\")\n"
                    "   @e\n"
                    "   @e\n"
                    "   y := 1\n"
                    "   every (((1 to 2) & write(y)) | 0) & (y := 2.5)\n"
                    "   z := 1\n"
                    "   p(z, z := \"s\")\n"
                    "end\n"
                    "procedure p(a, b)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    // The second activation resumes the body after the assignment.
    EXPECT_EQ(f.found["main.x@3"], "string|integer");
    // A value of the first alternative is resumed before the second.
    EXPECT_EQ(f.found["main.y@7"], "integer|real");
    // An operand may be read before or after the operands that follow it.
    EXPECT_EQ(f.found["p.a"], "string|integer");
}

TEST(TypeInference, EachFieldOfEachRecordHasItsOwnType)
{
    facts f = infer("record R(a, b)\n"
                    "record S(a)\n"
                    "procedure main()\n"
                    "   r := R(1, \"s\")\n"
                    "   x := r.a\n"
                    "   y := r.b\n"
                    "   s := S(2.5)\n"
                    "   z := s.a\n"
                    "   r.a := []\n"
                    "   w := (r | s).a\n"
                    "   v := R().b\n"
                    "   u := (r | 1).c\n"
                    "   write(x, y, z, w, v, u)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    expect_reads(f, {
        // A field holds whatever any of its assignments gave it, and the
        // constructor called without it its null.
        {"main.x@13", "integer|null|list"},
        {"main.y@13", "string|null"},
        {"main.z@13", "real"},
        {"main.w@13", "integer|null|real|list"},
        {"main.v@13", "string|null"},
        // No declared record has the field: anything a structure holds.
        {"main.u@13", "string|integer|null|real|list"},
    });
}

TEST(TypeInference, AMethodCallRunsTheMethodsOfTheObjectsClassWithTheObjectFirst)
{
    const std::string classes = "record C__state(__s, __m, x)\n"
                                "record C__methods(get)\n"
                                "record plain(get)\n"
                                "global C__oprec\n"
                                "procedure C_get(self, k)\n"
                                "   return self.x + k\n"
                                "end\n"
                                "procedure shown(y)\n"
                                "end\n"
                                "procedure other(z)\n"
                                "end\n";
    facts f = infer(classes + "procedure main()\n"
                              "   C__oprec := C__methods(C_get)\n"
                              "   o := C__state(&null, C__oprec, 1)\n"
                              "   o.__s := o\n"
                              "   write(o.get(2))\n"
                              "   write((o | plain(shown)).get(\"s\"))\n"
                              "   x := other\n"
                              "end\n");
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["C_get"], "1");
    EXPECT_EQ(f.found["C_get.self"], "record|null");
    EXPECT_EQ(f.found["C_get.k"], "string|integer");
    // A plain record's field is called without a self.
    EXPECT_EQ(f.found["shown"], "1");
    EXPECT_EQ(f.found["shown.y"], "string");
    EXPECT_EQ(f.found["other"], "0");
}

TEST(TypeInference, ABoundedAlternationFailsOnlyWhenItsLastAlternativeCan)
{
    // f and g may fail; the default after them never does.
    facts f = infer("procedure main(args)\n"
                    "   n := f() | 35\n"
                    "   p(n)\n"
                    "   m := f() | g()\n"
                    "   write(m)\n"
                    "   k := 1\n"
                    "   ((k := \"s\") |\n"
                    "    write(k)) & &fail\n"
                    "   write(k)\n"
                    "end\n"
                    "procedure f()\n"
                    "   return integer(read())\n"
                    "end\n"
                    "procedure g()\n"
                    "   return read()\n"
                    "end\n"
                    "procedure p(x)\n"
                    "   return x + 1\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.found["on"], "1");
    expect_reads(f, {
        {"main.n", "integer"},
        {"main.n@3", "integer"},
        {"p.x", "integer"},
        // Both alternatives may fail: the statement may leave m null.
        {"main.m", "string|integer|null"},
        {"main.m@5", "string|integer|null"},
        // The second alternative runs once the failure after the first
        // has resumed it, with what the first assigned.
        {"main.k@8", "string"},
        // The statement always fails, after the assignment.
        {"main.k@9", "string"},
    });
}

TEST(TypeInference, TheElementsOfListsKeepTheTypesOfTheirSites)
{
    facts f = infer("procedure main()\n"
                    "   a := list(3, 0)\n"
                    "   b := list(2)\n"
                    "   c := [\"s\", 2.5]\n"
                    "   b[1] := 1\n"
                    "   d := list(3, 0)\n"
                    "   m := (c | d)\n"
                    "   m[1] := &null\n"
                    "   f := [0.5]\n"
                    "   e := list(f)\n"
                    "   put(e, [])\n"
                    "   every x := !a do\n"
                    "      write(x)\n"
                    "   every x := !b do\n"
                    "      write(x)\n"
                    "   every x := !c do\n"
                    "      write(x)\n"
                    "   every x := !d do\n"
                    "      write(x)\n"
                    "   every x := !e do\n"
                    "      write(x)\n"
                    "   every x := !f do\n"
                    "      write(x)\n"
                    "   T := table(\"t\")\n"
                    "   S := set(\"u\")\n"
                    "   g := list(1, 0)\n"
                    "   insert(g, 1, 2.5)\n"
                    "   every x := !g do\n"
                    "      write(x)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.found["on"], "1");
    expect_reads(f, {
        // Each constructor's lists hold what was given or assigned to them
        // alone.
        {"main.x@13", "integer"},
        {"main.x@15", "integer|null"},
        // A variable of the lists of two sites changes the elements of both.
        {"main.x@17", "string|null|real"},
        {"main.x@19", "integer|null"},
        // A list made of a list may be that list: both gain the new
        // element.
        {"main.x@21", "real|list"},
        {"main.x@23", "real|list"},
        // What tables and sets are given stays out of the lists; insert
        // puts its values into the list it is given.
        {"main.x@29", "integer|real"},
    });
}

TEST(TypeInference, TablesAndSetsKeepTheTypesOfTheirSites)
{
    facts f = infer("procedure main()\n"
                    "   A := table(0)\n"
                    "   A[\"k\"] := 1\n"
                    "   B := table()\n"
                    "   insert(B, 2.5, [])\n"
                    "   C := table(\"d\")\n"
                    "   M := (A | C)\n"
                    "   M[3] := 'c'\n"
                    "   S := set(\"a\")\n"
                    "   insert(S, 4)\n"
                    "   U := set([0.5])\n"
                    "   every x := !A do\n"
                    "      write(x)\n"
                    "   every x := key(A) do\n"
                    "      write(x)\n"
                    "   every x := !B do\n"
                    "      write(x)\n"
                    "   every x := !C do\n"
                    "      write(x)\n"
                    "   every x := !S do\n"
                    "      write(x)\n"
                    "   every x := !U do\n"
                    "      write(x)\n"
                    "   every x := !list(S ++ U) do\n"
                    "      write(x)\n"
                    "   every x := !list(U -- S) do\n"
                    "      write(x)\n"
                    "   V := S ** U\n"
                    "   insert(V, &null)\n"
                    "   every x := !S do\n"
                    "      write(x)\n"
                    "   every x := key(A ++ B) do\n"
                    "      write(x)\n"
                    "   every x := key(B -- A) do\n"
                    "      write(x)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.found["on"], "1");
    expect_reads(f, {
        // A table's values are its default and what is assigned into it;
        // a variable of the tables of two sites reaches both, and no
        // other.
        {"main.x@13", "integer|cset"},
        // Keys: what subscripts it (and, as table()'s arguments are taken
        // together, its default).
        {"main.x@15", "string|integer"},
        // insert puts into the table it is given alone (its key and value
        // both, as it takes any number of them).
        {"main.x@17", "null|real|list"},
        {"main.x@19", "string|cset"},
        // A set's members: what set() and insert give it; a list given to
        // set() gives its elements (and, as the arguments are taken
        // together, may be one).
        {"main.x@21", "string|integer"},
        {"main.x@23", "real|list"},
        // A union has the members of both, a difference those of its
        // first set; what goes into the new set stays out of the sets it
        // was made of.  (Each set may still be null here, as set() can
        // fail: list() of that gives a null element.)
        {"main.x@25", "string|integer|null|real|list"},
        {"main.x@27", "null|real|list"},
        {"main.x@31", "string|integer"},
        // Tables make new tables by the same operators: the keys of both
        // or of the first.
        {"main.x@33", "string|integer|null|real|list"},
        {"main.x@35", "integer|null|real|list"},
    });
}

TEST(TypeInference, ASubscriptReadsOnlyTheStructuresItsOperandCanBe)
{
    facts f = infer("record R(a, b)\n"
                    "procedure main()\n"
                    "   r := R(1, 2)\n"
                    "   T := table(0.5)\n"
                    "   L := [[]]\n"
                    "   x := r[1]\n"
                    "   write(x)\n"
                    "   x := T[\"k\"]\n"
                    "   write(x)\n"
                    "end\n");
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.found["on"], "1");
    // Neither the list's element nor the other structure's contents: the
    // fields of R, then the table's default (x keeps what it had when the
    // subscript fails).  No string: only a subscript of a string gives one.
    EXPECT_EQ(f.found["main.x@7"], "integer|null");
    EXPECT_EQ(f.found["main.x@9"], "integer|null|real");
}

TEST(TypeInference, AGlobalMainAssignsBeforeAnythingRunsIsNeverSeenNull)
{
    const std::string p = "procedure p()\n"
                          "   a := N\n"
                          "   b := K\n"
                          "   c := J\n"
                          "end\n";
    facts f = infer("global N, K, J\n"
                    "procedure main(args)\n"
                    "   N := integer(args[1]) | 12\n"
                    "   x := J\n"
                    "   J := 2\n"
                    "   p()\n"
                    "   K := 5\n"
                    "   p()\n"
                    "end\n" +
                    p);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.found["p.a"], "integer");
    // Assigned after a call, or named before the assignment.
    EXPECT_EQ(f.found["p.b"], "integer|null");
    EXPECT_EQ(f.found["p.c"], "integer|null");
    // A procedure that is a value could be called by an operation before
    // the assignment.
    facts v = infer("global N, K, J\n"
                    "procedure main()\n"
                    "   N := 1\n"
                    "   q := p\n"
                    "   p()\n"
                    "end\n" +
                    p);
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(v.found["p.a"], "integer|null");
}
