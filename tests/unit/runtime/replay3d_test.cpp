/*
 * The 3D replay against a recording OpenGL table: what each display-list
 * entry asks of OpenGL, how marks hide entries, which entries stop a
 * replay, and the settings the attributes report.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/wrecords.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

std::vector<std::string> calls;
GLint modelview_depth = 1;

std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

void rec_translate(GLdouble x, GLdouble y, GLdouble z) { calls.push_back("T " + num(x) + " " + num(y) + " " + num(z)); }
void rec_rotate(GLdouble a, GLdouble x, GLdouble y, GLdouble z)
{
    calls.push_back("R " + num(a) + " " + num(x) + " " + num(y) + " " + num(z));
}
void rec_begin(GLenum m) { calls.push_back("B " + std::to_string(m)); }
void rec_end() { calls.push_back("E"); }
void rec_vertex2(GLdouble x, GLdouble y) { calls.push_back("V " + num(x) + " " + num(y)); }
void rec_vertex3(GLdouble x, GLdouble y, GLdouble z) { calls.push_back("V " + num(x) + " " + num(y) + " " + num(z)); }
void rec_normal(GLdouble x, GLdouble y, GLdouble z) { calls.push_back("N " + num(x) + " " + num(y) + " " + num(z)); }
void rec_push() { modelview_depth++; calls.push_back("push"); }
void rec_pop() { modelview_depth--; calls.push_back("pop"); }
void rec_identity() { calls.push_back("identity"); }
void rec_get(GLenum name, GLint *out) { *out = name == GL_MATRIX_MODE ? GL_MODELVIEW : modelview_depth; }
void ignore_vertex4(GLdouble, GLdouble, GLdouble, GLdouble) {}
void ignore_cap(GLenum) {}
void ignore_flush() {}

struct Replay3D : ::testing::Test {
    struct wbinding *w = nullptr;

    void SetUp() override
    {
        vm_setup();
        gl = gl_system_entries;
        gl.Translated = rec_translate;
        gl.Rotated = rec_rotate;
        gl.Begin = rec_begin;
        gl.End = rec_end;
        gl.Vertex2d = rec_vertex2;
        gl.Vertex3d = rec_vertex3;
        gl.Vertex4d = ignore_vertex4;
        gl.Normal3d = rec_normal;
        gl.PushMatrix = rec_push;
        gl.PopMatrix = rec_pop;
        gl.LoadIdentity = rec_identity;
        gl.GetIntegerv = rec_get;
        gl.Enable = ignore_cap;
        gl.Disable = ignore_cap;
        gl.Flush = ignore_flush;
        calls.clear();
        modelview_depth = 1;
        w = alc_wbinding();
        w->state = alc_winstate();
        w->context = alc_context(w);
        ASSERT_EQ(init_3dcontext(w->context), Succeeded);
        ASSERT_EQ(create_display_list(w, 16), Succeeded);
    }
    void TearDown() override
    {
        gl = gl_system_entries;
        free_binding(w);
    }

    dptr dl() { return &w->state->displaylist; }

    /* A record of the type with its numeric fields, appended. */
    void record(int type, const char *name, std::vector<descrip> fields)
    {
        descrip r;
        ASSERT_TRUE(make_record3d(type, name, &r));
        for (size_t i = 0; i < fields.size(); i++)
            BlkLoc(r)->record.fields[2 + i] = fields[i];
        c_put(dl(), &r);
    }
    /* A list entry [name, code, values...]. */
    void entry(const char *name, word code, std::vector<descrip> values)
    {
        descrip l, v;
        MakeDesc(D_List, reinterpret_cast<union block *>(alclist(0, 8)), &l);
        MakeStr(const_cast<char *>(name), word(std::strlen(name)), &v);
        c_put(&l, &v);
        MakeInt(code, &v);
        c_put(&l, &v);
        for (descrip &d : values)
            c_put(&l, &d);
        c_put(dl(), &l);
    }
    static descrip I(word i) { descrip d; MakeInt(i, &d); return d; }
    static descrip Str(const char *s) { descrip d; MakeStr(const_cast<char *>(s), word(std::strlen(s)), &d); return d; }
    static descrip reals(std::vector<double> v)
    {
        descrip src, out;
        MakeDesc(D_List, reinterpret_cast<union block *>(alclist(0, 8)), &src);
        for (double x : v) {
            descrip d;
            MakeReal(x, &d);
            c_put(&src, &d);
        }
        EXPECT_EQ(list_to_realarray(&src, &out, 0, word(v.size()), 0), Succeeded);
        return out;
    }
};

/* Fields are read by the code's count, numeric text included; the list
   entries change the settings the drawing after them uses. */
TEST_F(Replay3D, EntriesDispatchOnTheirCodes)
{
    record(Gl_Translate, "Translate", {I(1), Str("2"), I(3)});
    record(Gl_Rotate, "Rotate", {I(0), I(1), I(0), I(90)});
    entry("dim", 336, {I(2)});
    entry("DrawLine", 64, {reals({0, 0, 1, 1})});
    record(Gl_Pushmatrix, "PushMatrix", {});
    record(Gl_Popmatrix, "PopMatrix", {});
    ASSERT_EQ(traversefunctionlist(w), Succeeded);
    std::vector<std::string> want = {"T 1 2 3", "R 90 0 1 0", "N 0 0 1", "B 3", "V 0 0", "V 1 1", "E",
                                     "push",    "pop"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(ctx_of(w)->dim, 2);
}

/* A record of the program's own type with a valid code replays like the
   system's: the code, not the type, says what it is. */
TEST_F(Replay3D, ProgramRecordsReplayByCode)
{
    record(Gl_Scale, "Scale", {I(0), I(0), I(0)});
    struct b_record *r = &BlkLoc(BlkLoc(*dl())->list.listhead->lelem.lslots[0])->record;
    MakeStr(const_cast<char *>("mine"), 4, &r->fields[0]);
    MakeInt(323, &r->fields[1]);   /* Translate */
    MakeInt(4, &r->fields[2]);
    ASSERT_EQ(traversefunctionlist(w), Succeeded);
    EXPECT_EQ(calls, std::vector<std::string>{"T 4 0 0"});
}

/* A mark with skip 1 passes over count entries, even ones that would fail;
   with count 0 it hides nothing. */
TEST_F(Replay3D, HiddenSectionsAreNotReplayed)
{
    record(Gl_Mark, "Mark", {Str("s"), I(1), I(2), I(0), I(1)});
    entry("bogus", 999, {});
    record(Gl_Translate, "Translate", {I(1), I(1), I(1)});
    record(Gl_Mark, "Mark", {Str("t"), I(1), I(0), I(0), I(2)});
    record(Gl_Translate, "Translate", {I(2), I(2), I(2)});
    ASSERT_EQ(traversefunctionlist(w), Succeeded);
    EXPECT_EQ(calls, std::vector<std::string>{"T 2 2 2"});
}

/* What stops a replay, and that nothing after it is replayed. */
TEST_F(Replay3D, BadEntriesFailTheReplay)
{
    struct Case {
        const char *what;
        std::function<void(Replay3D *)> add;
        int rc;
    } cases[] = {
        {"dim 5", [](Replay3D *t) { t->entry("dim", 336, {I(5)}); }, Failed},
        {"text that is no number", [](Replay3D *t) { t->record(Gl_Translate, "Translate", {I(1), Str("x"), I(1)}); },
         Failed},
        {"drawing without a real array", [](Replay3D *t) { t->entry("DrawPoint", 80, {I(1)}); }, Failed},
        {"unknown opcode", [](Replay3D *t) { t->entry("what", 999, {}); }, Failed},
        {"pop of the last matrix", [](Replay3D *t) { t->record(Gl_Popmatrix, "PopMatrix", {}); }, Failed},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(create_display_list(w, 16), Succeeded);
        c.add(this);
        record(Gl_Translate, "Translate", {I(7), I(7), I(7)});
        calls.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = traversefunctionlist(w);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.rc) << c.what;
        if (c.rc == Failed)
            EXPECT_TRUE(calls.empty()) << c.what;
    }
}

/* Closing a section counts the entries after its mark, and finds a 3D
   text record by its code although its name is not an entry name. */
TEST_F(Replay3D, SectionLengthCountsToTheOpenMark)
{
    record(Gl_Mark, "Mark", {Str("a"), I(0), I(0), I(0), I(1)});
    record(Gl_Drawstring3d, "DrawString3d", {I(0), I(0), I(0), Str("hi")});
    struct b_record *text = &BlkLoc(BlkLoc(*dl())->list.listtail->lelem.lslots[1])->record;
    MakeStr(const_cast<char *>("DrawString"), 10, &text->fields[0]);
    entry("dim", 336, {I(3)});
    ASSERT_EQ(section_length(w), Succeeded);
    struct b_record *mark = &BlkLoc(BlkLoc(*dl())->list.listhead->lelem.lslots[0])->record;
    EXPECT_EQ(IntVal(mark->fields[4]), 2);
}

TEST_F(Replay3D, AttributeDefaults)
{
    char buf[128];
    struct Case {
        const char *name, *value;
    } cases[] = {{"slices", "15"}, {"rings", "10"}, {"meshmode", "polygon"}, {"normode", "auto"},
                 {"dim", "3"},     {"buffer", "off"}, {"fovangle", "0"},
                 {"eye", "0.00,0.00,0.00,0.00,0.00,-100.00,0.00,1.00,0.00"}};
    for (const Case &c : cases) {
        ASSERT_EQ(gl3d_query(w, c.name, buf, sizeof buf), Succeeded) << c.name;
        EXPECT_STREQ(buf, c.value) << c.name;
    }
}

/* The eye position is stored coordinate by coordinate, so a fault keeps
   what came before it; the eye attribute allows blanks, eyepos none. */
TEST_F(Replay3D, CameraTexts)
{
    char buf[128];
    EXPECT_EQ(seteyepos(w, "1,2,x"), RunError);
    gl3d_query(w, "eyepos", buf, sizeof buf);
    EXPECT_STREQ(buf, "1.00,2.00,0.00");
    for (const char *bad : {"1, 2,3", "1,2,3 ", "+1,2,3", "1,2", "1e2,0,0"})
        EXPECT_EQ(seteyepos(w, bad), RunError) << bad;
    EXPECT_EQ(seteyepos(w, " -.5,3.25,7"), Succeeded);
    gl3d_query(w, "eyepos", buf, sizeof buf);
    EXPECT_STREQ(buf, "-0.50,3.25,7.00");
    EXPECT_EQ(seteye(w, "1 , 2,3,4,5,6,7,8,9 and more"), Succeeded);
    gl3d_query(w, "eyeup", buf, sizeof buf);
    EXPECT_STREQ(buf, "7.00,8.00,9.00");
    EXPECT_EQ(setfov(w, "45  "), Succeeded);
    EXPECT_EQ(setfov(w, "180"), Failed);
    EXPECT_EQ(setfov(w, "-1"), Failed);
}

/* The fixed frustum without an angle; sizes below 1 count as 1. */
TEST_F(Replay3D, ViewExtent)
{
    double hw, hh;
    gl_view_extent(w, 200, 100, &hw, &hh);
    EXPECT_DOUBLE_EQ(hw, 0.125);
    EXPECT_DOUBLE_EQ(hh, 0.0625);
    gl_view_extent(w, 0, 0, &hw, &hh);
    EXPECT_DOUBLE_EQ(hh, 0.125);
    ctx_of(w)->fov = 90;
    gl_view_extent(w, 200, 100, &hw, &hh);
    EXPECT_DOUBLE_EQ(hh, 0.25);
    EXPECT_DOUBLE_EQ(hw, 0.5);
}

/* A clone's context picks into a name buffer of its own and keeps the
   camera, whatever becomes of the context it was cloned from. */
TEST_F(Replay3D, CloneOwnsItsSelectionNames)
{
    struct ctx3d *c = ctx_of(w);
    c->selnames.push_back("a");
    c->eyepos[0] = 4;
    struct wcontext *copy = clone_context(w, w->context);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->ctx3d, nullptr);
    EXPECT_NE(copy->ctx3d, c);
    EXPECT_TRUE(copy->ctx3d->selnames.empty());
    EXPECT_EQ(copy->ctx3d->eyepos[0], 4);
    free_context(w->context);
    w->context = copy;
    ctx_of(w)->selnames.push_back("b");
    EXPECT_EQ(ctx_of(w)->selnames[0], "b");
}

/* Off screen, with no X server: the software renderer answers. */
TEST_F(Replay3D, RendererOnTheSurfacelessPlatform)
{
    gl = gl_system_entries;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    w->state->width = w->state->height = 8;
    ASSERT_TRUE(gl_make_surface(w->state, 8, 8));
    char buf[256];
    ASSERT_EQ(gl3d_query(w, "glrenderer", buf, sizeof buf), Succeeded);
    EXPECT_NE(std::strstr(buf, "llvmpipe"), nullptr) << buf;
}

}
