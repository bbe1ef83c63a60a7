/*
 * What 3D windows draw: polygons, lines and points from arrays of reals,
 * the five solids, and the matrix stacks with the limits the system keeps
 * below OpenGL's own (two projection matrices, 32 model-view ones).
 */
#include <cmath>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/wrecords.h"

namespace {
constexpr const char *mesh_words[] = {"points",       "lines",       "lineloop", "linestrip", "triangles",
                                      "trianglestrip", "trianglefan", "quads",    "quadstrip", "polygon"};
}

const char *meshmode_word(int v)
{
    return v >= 0 && v <= 9 ? mesh_words[v] : nullptr;
}

// Cross product of b - a and c - a, not normalised. The points (0,0,0), (1,0,0), (0,1,0) give
// (0,0,1); swapping two of them flips the sign.
static void calcNormal(const double *a, const double *b, const double *c, double *out)
{
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

// Draws n reals as vertices of dim coordinates each. Without a 3D context, or with dim outside 2
// to 4, it draws nothing and still succeeds. The Failed returns all come before gl.Begin, so no
// primitive is left open.
int drawpoly(struct wbinding *w, const double *v, word n, int kind, int dim)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr || dim < 2 || dim > 4)
        return Succeeded;
    makecurrent(w);
    // Rounds up so that a trailing partial vertex still counts: 7 reals at dim 3 make (7 + 2) / 3
    // = 3 vertices.
    word nv = (n + dim - 1) / dim;
    bool explicit_tex = c->texmode != 0 && !c->texcoordsauto;
    if (explicit_tex && word(c->texcoords.size()) < 2 * nv)
        return Failed;
    bool own_normals = dim == 3 && c->normode == 2;
    if (own_normals && word(c->normals.size()) < n)
        return Failed;
    // torus leaves the generation mode at GL_SPHERE_MAP, so each polygon sets it to object-linear
    // again.
    if (c->texmode != 0 && c->texcoordsauto) {
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    }
    // In normal mode 1 a face normal is computed only for more than 9 reals, which also guarantees
    // that calcNormal has three full vertices to read.
    if (dim == 2 || (dim == 3 && c->normode == 0) || (dim == 3 && c->normode == 1 && n <= 9))
        gl.Normal3d(0, 0, 1);
    else if (dim == 3 && c->normode == 1) {
        double nn[3];
        calcNormal(v, v + 3, v + 6, nn);
        gl.Normal3d(nn[0], nn[1], nn[2]);
    }
    gl.Begin(GLenum(kind));
    for (word i = 0; i < nv; i++) {
        const double *p = v + i * dim;
        word left = n - i * dim;
        // Coordinates the array does not reach keep these defaults: with 7 reals at dim 3 the
        // third vertex is (v[6], 0, 0), and a short 4D vertex keeps w = 1.
        double q[4] = {0, 0, 0, 1};
        for (word k = 0; k < dim && k < left; k++)
            q[k] = p[k];
        if (explicit_tex)
            gl.TexCoord2d(c->texcoords[size_t(2 * i)], c->texcoords[size_t(2 * i + 1)]);
        if (own_normals)
            gl.Normal3d(c->normals[size_t(3 * i)], c->normals[size_t(3 * i + 1)], c->normals[size_t(3 * i + 2)]);
        if (dim == 2)
            gl.Vertex2d(q[0], q[1]);
        else if (dim == 3)
            gl.Vertex3d(q[0], q[1], q[2]);
        else
            gl.Vertex4d(q[0], q[1], q[2], q[3]);
    }
    gl.End();
    return Succeeded;
}

void cube(double len, double x, double y, double z, int tex)
{
    // The cube is centred on (x, y, z): a len of 2 puts each face 1 away from the centre.
    double h = len / 2;
    const double p[8][3] = {{-h, -h, h}, {h, -h, h}, {h, h, h},   {-h, h, h},
                            {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}};
    // Corners run counterclockwise seen from outside. Rows here match the rows of normals, and the
    // corner order matches tc, so the tables have to change together.
    static const int faces[6][4] = {{0, 1, 2, 3}, {1, 4, 7, 2}, {4, 5, 6, 7}, {5, 0, 3, 6}, {3, 2, 7, 6}, {5, 4, 1, 0}};
    static const double normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    static const double tc[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gl.PushMatrix();
    gl.Translated(x, y, z);
    // Generated coordinates would replace the ones given per corner, so generation is off while
    // the faces are drawn. It is switched on again afterwards without a check, so tex should be
    // nonzero only while automatic coordinates are in use, as texturing() in the replay arranges.
    if (tex) {
        gl.Disable(GL_TEXTURE_GEN_S);
        gl.Disable(GL_TEXTURE_GEN_T);
    }
    gl.Begin(GL_QUADS);
    for (int k = 0; k < 6; k++) {
        int f = tex ? k : 5 - k;
        gl.Normal3d(normals[f][0], normals[f][1], normals[f][2]);
        for (int j = 0; j < 4; j++) {
            if (tex)
                gl.TexCoord2d(tc[j][0], tc[j][1]);
            const double *q = p[faces[f][j]];
            gl.Vertex3d(q[0], q[1], q[2]);
        }
    }
    gl.End();
    if (tex) {
        gl.Enable(GL_TEXTURE_GEN_S);
        gl.Enable(GL_TEXTURE_GEN_T);
    }
    gl.PopMatrix();
}

/* The quadrics share their frame: moved to the position, filled with
   smooth normals, texture coordinates from the quadric when texturing. */
template <typename F>
static void quadric(double x, double y, double z, int tex, F draw)
{
    gl.PushMatrix();
    gl.Translated(x, y, z);
    GLUquadric *q = gl.NewQuadric();
    // When no quadric can be made nothing is drawn, but the matrix is still popped below, so the
    // stack stays balanced.
    if (q != nullptr) {
        gl.QuadricDrawStyle(q, GLU_FILL);
        gl.QuadricNormals(q, GLU_SMOOTH);
        if (tex) {
            gl.QuadricTexture(q, GL_TRUE);
            gl.Disable(GL_TEXTURE_GEN_S);
            gl.Disable(GL_TEXTURE_GEN_T);
        }
        draw(q);
        if (tex) {
            gl.Enable(GL_TEXTURE_GEN_S);
            gl.Enable(GL_TEXTURE_GEN_T);
        }
        gl.DeleteQuadric(q);
    }
    gl.PopMatrix();
}

void sphere(double r, double x, double y, double z, int slices, int rings, int tex)
{
    quadric(x, y, z, tex, [&](GLUquadric *q) { gl.Sphere(q, r, slices, rings); });
}

void cylinder(double r1, double r2, double h, double x, double y, double z, int slices, int rings, int tex)
{
    quadric(x, y, z, tex, [&](GLUquadric *q) {
        // GLU builds the cylinder along +z, and this turn points it along +y. So r1 is the radius
        // at the given position and r2 the radius h above it.
        gl.Rotated(270, 1, 0, 0);
        gl.Cylinder(q, r1, r2, h, slices, rings);
    });
}

void disk(double r1, double r2, double a1, double a2, double x, double y, double z, int slices, int rings,
          int tex)
{
    quadric(x, y, z, tex, [&](GLUquadric *q) {
        // a1 is the start angle and a2 the sweep, in degrees. A sweep of 360 or more becomes a
        // full disk of 15 slices and 5 loops, where a1, slices and rings play no part.
        if (a2 < 360)
            gl.PartialDisk(q, r1, r2, slices, rings, a1, a2);
        else
            gl.Disk(q, r1, r2, 15, 5);
    });
}

// r1 is the radius of the tube and r2 the distance from the centre to the middle of the tube: 1
// and 3 give a ring reaching from 2 to 4.
void torus(double r1, double r2, double x, double y, double z, int slices, int rings, int tex)
{
    if (tex) {
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    gl.PushMatrix();
    gl.Translated(x, y, z);
    gl.Rotated(130, 1, 0, 0);
    // Both counts are divisors and must be positive. With 4 rings each quad strip covers a quarter
    // turn.
    float ringstep = float(2 * M_PI / rings), sidestep = float(2 * M_PI / slices);
    float t0 = 0;
    for (int i = 0; i < rings; i++) {
        float t1 = t0 + ringstep;
        gl.Begin(GL_QUAD_STRIP);
        float phi = sidestep;
        // Runs slices + 1 times so that the last pair of vertices meets the first and closes the
        // tube: 10 slices take 11 pairs.
        for (int j = 0; j <= slices; j++, phi += sidestep) {
            double cp = std::cos(phi), sp = std::sin(phi), d = r1 * cp + r2;
            gl.Normal3d(cp * std::cos(t1), -cp * std::sin(t1), sp);
            gl.Vertex3d(d * std::cos(t1), -d * std::sin(t1), r1 * sp);
            gl.Normal3d(cp * std::cos(t0), -cp * std::sin(t0), sp);
            gl.Vertex3d(d * std::cos(t0), -d * std::sin(t0), r1 * sp);
        }
        gl.End();
        t0 = t1;
    }
    gl.PopMatrix();
    gl.Flush();
}

static bool in_projection()
{
    GLint mode = 0;
    gl.GetIntegerv(GL_MATRIX_MODE, &mode);
    return mode == GL_PROJECTION;
}

// The depth GL reports includes the current matrix and starts at 1, so the projection stack takes
// one push and the model-view stack 31. Testing first keeps GL from ever seeing an overflow.
int pushmatrix()
{
    GLint depth = 0;
    if (in_projection()) {
        gl.GetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        if (depth >= 2)
            return Failed;
    } else {
        gl.GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        if (depth >= 32)
            return Failed;
    }
    gl.PushMatrix();
    return Succeeded;
}

int popmatrix()
{
    GLint depth = 0;
    gl.GetIntegerv(in_projection() ? GL_PROJECTION_STACK_DEPTH : GL_MODELVIEW_STACK_DEPTH, &depth);
    // The last matrix of a stack cannot be popped, so a depth of 1 fails here instead of raising a
    // GL underflow.
    if (depth < 2)
        return Failed;
    gl.PopMatrix();
    return Succeeded;
}

int setmatrixmode(const char *s, size_t len)
{
    if (len == 9 && std::memcmp(s, "modelview", 9) == 0)
        gl.MatrixMode(GL_MODELVIEW);
    else if (len == 10 && std::memcmp(s, "projection", 10) == 0)
        gl.MatrixMode(GL_PROJECTION);
    else
        return RunError;
    return Succeeded;
}

// Records the mode in the display list as well as in the context, so that a replay switches modes
// at the same point between the drawing entries.
int setmeshmode(struct wbinding *w, const char *s)
{
    struct ctx3d *c = ctx_of(w);
    if (c == nullptr)
        return Failed;
    int v = -1;
    for (int i = 0; i <= 9; i++)
        if (std::strcmp(s, mesh_words[i]) == 0)
            v = i;
    if (v < 0)
        return Failed;
    makecurrent(w);
    Tended<1> t;
    if (!make_record3d(Gl_Meshmode, "MeshMode", &t[0]))
        return -1;
    // Field 2 is where the replay reads the mode back.
    MakeInt(v, &BlkLoc(t[0])->record.fields[2]);
    if (!append_entry(w, &t[0]))
        return -1;
    // Set only once the entry is in the list, so a failed append leaves the current mode
    // unchanged.
    c->meshmode = v;
    return Succeeded;
}
