/*
 * The window system's back ends below the portable layer: the messages
 * each sends for what the window code asks of it, the null one always,
 * the X11 one on a virtual server of the test's own (skipped without
 * Xvfb).
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/graphics/plat/plat.h"

namespace {

void *const Cookie = reinterpret_cast<void *>(intptr_t(77));

/* What the back end reported by now, waiting up to a second for the
   kinds asked for to come. */
std::vector<plat_msg> gather(const plat_backend *b, std::vector<plat_msg_kind> want = {})
{
    std::vector<plat_msg> got;
    for (int i = 0; i < 100; i++) {
        b->pump(&got);
        bool all = true;
        for (plat_msg_kind k : want) {
            bool seen = false;
            for (const plat_msg &m : got)
                seen = seen || (m.kind == k && m.cookie == Cookie);
            all = all && seen;
        }
        if (all)
            break;
        b->wait(10);
    }
    return got;
}

const plat_msg *last_of(const std::vector<plat_msg> &v, plat_msg_kind k)
{
    const plat_msg *r = nullptr;
    for (const plat_msg &m : v)
        if (m.kind == k && m.cookie == Cookie)
            r = &m;
    return r;
}

TEST(PlatNull, SendsTheMessagesOfAWindowSystem)
{
    const plat_backend *b = &plat_null_backend;
    ASSERT_TRUE(b->connect());
    int w, h, d;
    b->screen(&w, &h, &d);
    EXPECT_EQ(w * 10000 + h * 10 + d / 24, 1280 * 10000 + 1024 * 10 + 1);
    plat_window *pw = b->create(Cookie, "t", 5, 6, 640, 192);
    b->map(pw);
    std::vector<plat_msg> m = gather(b);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, PM_Size);
    EXPECT_EQ(m[0].a, 640);
    EXPECT_EQ(m[1].kind, PM_Paint);

    b->move_resize(pw, 10, 20, 300, 200);
    b->move_resize(pw, -1, -1, 300, 200);   /* no change: no message */
    m = gather(b);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, PM_Move);
    EXPECT_EQ(m[0].b, 20);
    EXPECT_EQ(m[1].kind, PM_Size);
    EXPECT_EQ(m[1].b, 200);

    b->set_state(pw, false, true);
    b->set_state(pw, false, false);
    m = gather(b);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].a, 1280);
    EXPECT_EQ(m[3].a, 300);

    int x = -1, y = -1;
    b->warp_pointer(pw, 7, 8);
    EXPECT_TRUE(b->query_pointer(pw, &x, &y));
    EXPECT_EQ(x * 100 + y, 708);

    /* A window destroyed takes its pending messages with it. */
    b->move_resize(pw, 1, 1, -1, -1);
    b->destroy(pw);
    EXPECT_TRUE(gather(b).empty());
}

/* A virtual X server on a free display, stopped when the test ends. */
class PlatX11 : public ::testing::Test {
protected:
    pid_t server = -1;

    void SetUp() override
    {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no Xvfb";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes the number and then the line feed: closing the
        // pipe between the two writes kills it, so read the whole line.
        std::string display = ":";
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        ASSERT_GT(display.size(), 1u) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
    }

    void TearDown() override
    {
        if (server > 0) {
            plat_x11_backend.disconnect();
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }
};

TEST_F(PlatX11, WindowsMessagesAndPointer)
{
    const plat_backend *b = &plat_x11_backend;
    ASSERT_TRUE(b->connect());
    int w, h, d;
    b->screen(&w, &h, &d);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(d, 24);
    plat_window *pw = b->create(Cookie, "platform", 0, 0, 320, 200);
    ASSERT_NE(pw, nullptr);
    b->map(pw);
    /* Without a window manager, mapping sends no size: the window has
       the size it was made with. */
    std::vector<plat_msg> m = gather(b, {PM_Paint});
    ASSERT_NE(last_of(m, PM_Paint), nullptr);
    EXPECT_EQ(last_of(m, PM_Size), nullptr);

    /* Without a window manager there is no frame, and a maximise is the
       screen's size. */
    int l, r, t, bt;
    b->frame_extents(pw, &l, &r, &t, &bt);
    EXPECT_EQ(l + r + t + bt, 0);
    b->move_resize(pw, 30, 40, 300, 100);
    m = gather(b, {PM_Size});
    ASSERT_NE(last_of(m, PM_Size), nullptr);
    EXPECT_EQ(last_of(m, PM_Size)->b, 100);
    EXPECT_EQ(last_of(m, PM_Move)->a, 30);
    b->set_state(pw, false, true);
    m = gather(b, {PM_Size});
    ASSERT_NE(last_of(m, PM_Size), nullptr);
    EXPECT_EQ(last_of(m, PM_Size)->a, 1280);

    int x = -1, y = -1;
    b->warp_pointer(pw, 11, 12);
    EXPECT_TRUE(b->query_pointer(pw, &x, &y));
    EXPECT_EQ(x * 100 + y, 1112);
    for (const char *shape : {"arrow", "cross", "ibeam", "uparrow", "wait", "starting", "icon", "size",
                              "sizenesw", "sizens", "sizenwse", "sizewe", "no"})
        EXPECT_TRUE(b->set_cursor(pw, shape)) << shape;
    EXPECT_FALSE(b->set_cursor(pw, "crosshair"));

    std::vector<uint32_t> px(size_t(1280) * 1024, 0xFF0000);
    std::vector<uint32_t *> rows(1024);
    for (size_t r = 0; r < rows.size(); r++)
        rows[r] = px.data() + r * 1280;
    b->present(pw, rows.data(), 1280, 1024, 0, 0, 64, 64);
    b->size_lock(pw, true, 1280, 1024);
    b->destroy(pw);
    /* Nothing names a destroyed window afterwards. */
    m = gather(b);
    EXPECT_EQ(last_of(m, PM_Destroy), nullptr);
}

}  // namespace
