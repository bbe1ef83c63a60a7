# scene3d: the scene of scene3d.qnt drawn in immediate mode through
# PyOpenGL in a GLUT window, 100 times, each frame swapped and finished.
import sys

from OpenGL.GL import *
from OpenGL.GLU import *
from OpenGL.GLUT import *

n = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 100
glutInit(sys.argv[:1])
glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)
glutInitWindowSize(640, 192)
glutCreateWindow(b"scene3d")
glEnable(GL_DEPTH_TEST)
glEnable(GL_LIGHTING)
glEnable(GL_LIGHT0)
glClearColor(1, 1, 1, 0)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
glFrustum(-0.125, 0.125, -0.0375, 0.0375, 0.25, 50000)
glMatrixMode(GL_MODELVIEW)
entries = 0
for f in range(frames):
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
    glPushMatrix()
    glLoadIdentity()
    gluLookAt(0, 0, 0, 0, 0, -100, 0, 1, 0)
    entries = 0
    for i in range(n):
        if i % 10 == 0:
            glTranslated(0.001, 0, 0)
            entries += 1
        x = (i % 100) * 0.02 - 1
        y = (i // 100 % 100) * 0.02 - 1
        glNormal3d(0, 0, 1)
        glBegin(GL_POLYGON)
        glVertex3d(x, y, -5)
        glVertex3d(x + 0.015, y, -5)
        glVertex3d(x, y + 0.015, -5)
        glEnd()
        entries += 1
    glPopMatrix()
    glutSwapBuffers()
    glFinish()
print("scene3d", n, frames, entries)
