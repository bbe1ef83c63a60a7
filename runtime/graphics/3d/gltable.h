/*
 * The OpenGL and GLU entry points the 3D windows use, in one table of our
 * own.  Every call of the subsystem goes through `gl`, so a unit test can
 * put recording functions in the table and check what a replay asked of
 * OpenGL without a context or a renderer.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_3D_GLTABLE_H
#define VEQENT_RUNTIME_GRAPHICS_3D_GLTABLE_H

#include <GL/gl.h>
#include <GL/glu.h>

/* Holds one function pointer for each OpenGL or GLU routine, so a call such as gl.Flush() jumps to
   whatever the entry holds at that moment. The calls carry no window: they act on the context
   current in the calling thread, so makecurrent comes before them. A new field needs its
   initializer at the same position in gl_system_entries; a trailing one left out there would be a
   null pointer. */
struct gl_entries {
    void (*Begin)(GLenum mode);
    void (*End)();
    void (*Vertex2d)(GLdouble x, GLdouble y);
    void (*Vertex3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*Vertex4d)(GLdouble x, GLdouble y, GLdouble z, GLdouble w);
    void (*Normal3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*TexCoord2d)(GLdouble s, GLdouble t);
    void (*Clear)(GLbitfield mask);
    void (*ClearColor)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*Viewport)(GLint x, GLint y, GLsizei w, GLsizei h);
    void (*MatrixMode)(GLenum mode);
    void (*LoadIdentity)();
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*GetIntegerv)(GLenum name, GLint *out);
    /* Multiplies the current matrix, so the projection is reset to identity first; both n and f
       must be positive. */
    void (*Frustum)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f);
    void (*Translated)(GLdouble x, GLdouble y, GLdouble z);
    void (*Rotated)(GLdouble a, GLdouble x, GLdouble y, GLdouble z);
    void (*Scaled)(GLdouble x, GLdouble y, GLdouble z);
    /* Takes 16 values column by column: a translation sits in m[12], m[13] and m[14]. */
    void (*MultMatrixd)(const GLdouble *m);
    void (*LineWidth)(GLfloat w);
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*ShadeModel)(GLenum mode);
    void (*BlendFunc)(GLenum s, GLenum d);
    void (*TexGeni)(GLenum coord, GLenum name, GLint param);
    void (*Materialfv)(GLenum face, GLenum name, const GLfloat *v);
    void (*Materialf)(GLenum face, GLenum name, GLfloat v);
    void (*Flush)();
    /* OpenGL keeps the pointer, so buf must outlive the selection pass, and it must be given
       before RenderMode enters GL_SELECT. */
    void (*SelectBuffer)(GLsizei n, GLuint *buf);
    /* The result belongs to the mode being left: leaving GL_SELECT gives the number of hits, or a
       negative value when the buffer overflowed. */
    GLint (*RenderMode)(GLenum mode);
    void (*InitNames)();
    void (*PushName)(GLuint name);
    void (*PopName)();
    const GLubyte *(*GetString)(GLenum name);
    /* Rows are padded to the pack alignment, 4 by default: three RGB pixels take 12 bytes, not 9,
       while RGBA bytes need no padding. */
    void (*ReadPixels)(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void *out);
    void (*ReadBuffer)(GLenum mode);
    void (*LookAt)(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
                   GLdouble ux, GLdouble uy, GLdouble uz);
    /* Goes onto the projection matrix before Frustum; y counts from the bottom of the viewport,
       unlike window coordinates. */
    void (*PickMatrix)(GLdouble x, GLdouble y, GLdouble w, GLdouble h, GLint *viewport);
    GLUquadric *(*NewQuadric)();
    void (*DeleteQuadric)(GLUquadric *q);
    void (*QuadricDrawStyle)(GLUquadric *q, GLenum style);
    void (*QuadricNormals)(GLUquadric *q, GLenum normals);
    void (*QuadricTexture)(GLUquadric *q, GLboolean on);
    void (*Sphere)(GLUquadric *q, GLdouble r, GLint slices, GLint stacks);
    void (*Cylinder)(GLUquadric *q, GLdouble base, GLdouble top, GLdouble h, GLint slices, GLint stacks);
    void (*Disk)(GLUquadric *q, GLdouble in, GLdouble out, GLint slices, GLint loops);
    /* Angles are in degrees from the +y axis towards +x: start 0 and sweep 90 cover the quarter
       between them. */
    void (*PartialDisk)(GLUquadric *q, GLdouble in, GLdouble out, GLint slices, GLint loops, GLdouble start,
                        GLdouble sweep);
    /* Lights, materials and textures. */
    void (*Lightfv)(GLenum light, GLenum name, const GLfloat *v);
    /* GL_POSITION comes back in eye coordinates, already transformed by the model-view matrix in
       force when Lightfv set it. */
    void (*GetLightfv)(GLenum light, GLenum name, GLfloat *v);
    /* Writes four floats for a colour but one for GL_SHININESS, which is why getmaterials can pass
       a single float there. */
    void (*GetMaterialfv)(GLenum face, GLenum name, GLfloat *v);
    void (*Color4fv)(const GLfloat *v);
    GLboolean (*IsEnabled)(GLenum cap);
    void (*GenTextures)(GLsizei n, GLuint *names);
    void (*BindTexture)(GLenum target, GLuint name);
    void (*TexImage2D)(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                       GLenum format, GLenum type, const void *pixels);
    void (*TexSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                          GLenum type, const void *pixels);
    void (*TexParameteri)(GLenum target, GLenum name, GLint v);
    void (*TexEnvi)(GLenum target, GLenum name, GLint v);
    void (*PixelStorei)(GLenum name, GLint v);
    void (*GetTexLevelParameteriv)(GLenum target, GLint level, GLenum name, GLint *out);
    /* Returns zero on success, otherwise a GLU error code. */
    GLint (*ScaleImage)(GLenum format, GLsizei wi, GLsizei hi, GLenum typei, const void *in, GLsizei wo,
                        GLsizei ho, GLenum typeo, GLvoid *out);
};

/* The table in use; it starts as the system's OpenGL and GLU. */
extern gl_entries gl;
/* The system's entries, for restoring the table after a test. */
extern const gl_entries gl_system_entries;

#endif
