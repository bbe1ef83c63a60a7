/*
 * The system's OpenGL and GLU behind the table of gltable.h, in the
 * table's order.
 */
#include "runtime/graphics/3d/gltable.h"

// Fills the table by position, so each address must stand where gl_entries declares its field. The
// compiler catches a slip only where signatures differ: glTranslated and glScaled could change
// places unnoticed.
const gl_entries gl_system_entries = {
    glBegin, glEnd, glVertex2d, glVertex3d, glVertex4d, glNormal3d, glTexCoord2d, glClear, glClearColor,
    glViewport, glMatrixMode, glLoadIdentity, glPushMatrix, glPopMatrix, glGetIntegerv, glFrustum,
    glTranslated, glRotated, glScaled, glMultMatrixd, glLineWidth, glEnable, glDisable, glShadeModel,
    glBlendFunc, glTexGeni, glMaterialfv, glMaterialf, glFlush, glSelectBuffer, glRenderMode, glInitNames,
    glPushName, glPopName, glGetString, glReadPixels, glReadBuffer, gluLookAt, gluPickMatrix, gluNewQuadric,
    gluDeleteQuadric, gluQuadricDrawStyle, gluQuadricNormals, gluQuadricTexture, gluSphere, gluCylinder,
    gluDisk, gluPartialDisk,
    glLightfv, glGetLightfv, glGetMaterialfv, glColor4fv, glIsEnabled, glGenTextures, glBindTexture,
    glTexImage2D, glTexSubImage2D, glTexParameteri, glTexEnvi, glPixelStorei, glGetTexLevelParameteriv,
    gluScaleImage,
};

// A writable copy, taken after the constant table defined above it; replacing an entry here leaves
// the system's table whole to copy back.
gl_entries gl = gl_system_entries;
