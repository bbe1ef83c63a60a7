/*
 * Texture uploads in a real rendering context of the surfaceless EGL
 * platform: the sizes OpenGL ends up holding.  A side that is not a power
 * of two makes both sides the largest power of two below them, so a
 * power-of-two side is halved too; two power-of-two sides go up as they
 * are.  Skipped where no EGL context can be had.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <vector>

#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"

namespace {

struct TexUpload : ::testing::Test {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
    EGLSurface surf = EGL_NO_SURFACE;

    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        auto get_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (get_display == nullptr)
            GTEST_SKIP() << "no EGL platform displays";
        dpy = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr))
            GTEST_SKIP() << "no surfaceless EGL";
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig cfg;
        EGLint n = 0;
        if (!eglChooseConfig(dpy, attrs, &cfg, 1, &n) || n < 1 || !eglBindAPI(EGL_OPENGL_API))
            GTEST_SKIP() << "no OpenGL config";
        ctx = eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, nullptr);
        const EGLint pb[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        surf = eglCreatePbufferSurface(dpy, cfg, pb);
        ASSERT_NE(ctx, EGL_NO_CONTEXT);
        ASSERT_TRUE(eglMakeCurrent(dpy, surf, surf, ctx));
    }

    void TearDown() override
    {
        if (dpy == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surf != EGL_NO_SURFACE)
            eglDestroySurface(dpy, surf);
        if (ctx != EGL_NO_CONTEXT)
            eglDestroyContext(dpy, ctx);
    }

    /* The size OpenGL holds after uploading a width x height image, and
       the colour of its first texel. */
    void upload(int width, int height, GLint *w, GLint *h, unsigned char first[3])
    {
        std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 200;
            rgb[i + 1] = 10;
            rgb[i + 2] = 30;
        }
        GLuint name;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        ASSERT_EQ(texture_upload(rgb.data(), width, height, GL_REPLACE, false), -7);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
        std::vector<unsigned char> back(size_t(*w) * size_t(*h) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        first[0] = back[0];
        first[1] = back[1];
        first[2] = back[2];
        GLint param = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &param);
        EXPECT_EQ(param, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &param);
        EXPECT_EQ(param, GL_NEAREST);
        /* The alignments are back at OpenGL's defaults. */
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &param);
        EXPECT_EQ(param, 4);
        glDeleteTextures(1, &name);
    }
};

TEST_F(TexUpload, SidesOfUploadedImages)
{
    struct {
        int width, height, want_w, want_h;
    } cases[] = {
        {64, 100, 32, 64}, {100, 100, 64, 64}, {64, 64, 64, 64}, {3, 1, 2, 1}, {1, 1, 1, 1}, {5, 7, 4, 4},
    };
    for (const auto &c : cases) {
        GLint w = 0, h = 0;
        unsigned char first[3];
        upload(c.width, c.height, &w, &h, first);
        EXPECT_EQ(w, c.want_w) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.want_h) << c.width << " x " << c.height;
        /* Scaling keeps a uniform image's colour; the width of 3 needs
           rows packed without padding. */
        EXPECT_EQ(first[0], 200) << c.width << " x " << c.height;
        EXPECT_EQ(first[1], 10);
        EXPECT_EQ(first[2], 30);
    }
}

TEST(TexSide, LargestPowerOfTwoBelow)
{
    EXPECT_EQ(tex_side_below(1), 1);
    EXPECT_EQ(tex_side_below(2), 1);
    EXPECT_EQ(tex_side_below(3), 2);
    EXPECT_EQ(tex_side_below(64), 32);
    EXPECT_EQ(tex_side_below(65), 64);
    EXPECT_EQ(tex_side_below(100), 64);
}

}  // namespace
