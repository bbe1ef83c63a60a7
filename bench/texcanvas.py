# texcanvas: the lines of texcanvas.qnt drawn into a 256 x 256 RGB buffer
# in Python, the texture replaced with glTexSubImage2D after each line,
# then one frame of a textured cube in a GLUT window.
import sys

from OpenGL.GL import *
from OpenGL.GLU import *
from OpenGL.GLUT import *

n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
size = 256
glutInit(sys.argv[:1])
glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)
glutInitWindowSize(size, size)
glutCreateWindow(b"texcanvas")
pixels = bytearray(b"\xff" * (size * size * 3))
name = glGenTextures(1)
glBindTexture(GL_TEXTURE_2D, name)
glPixelStorei(GL_UNPACK_ALIGNMENT, 1)
glTexImage2D(GL_TEXTURE_2D, 0, 3, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes(pixels))
glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)
glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)
glEnable(GL_TEXTURE_2D)


def line(x1, y1, x2, y2):
    dx, dy = abs(x2 - x1), abs(y2 - y1)
    sx, sy = (1 if x2 >= x1 else -1), (1 if y2 >= y1 else -1)
    major, minor = (dx, dy) if dx >= dy else (dy, dx)
    x, y, err = x1, y1, 0
    for _ in range(major + 1):
        k = ((size - 1 - y) * size + x) * 3
        pixels[k:k + 3] = b"\x00\x00\x00"
        err += minor
        if dx >= dy:
            x += sx
            if 2 * err >= major:
                y += sy
                err -= major
        else:
            y += sy
            if 2 * err >= major:
                x += sx
                err -= major


for i in range(n):
    line(i * 7 % 256, i * 13 % 256, i * 29 % 256, i * 31 % 256)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, bytes(pixels))
glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
glFrustum(-0.125, 0.125, -0.125, 0.125, 0.25, 50000)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity()
glTranslated(0, 0, -2)
glutSolidCube(1)
glutSwapBuffers()
glFinish()
print("texcanvas", n, size)
