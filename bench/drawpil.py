# drawpil: the drawing workload with Pillow's ImageDraw on a 1000 x 1000
# image in memory: the same lines and rectangles.
import sys
from PIL import Image, ImageDraw

N = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
image = Image.new("RGB", (1000, 1000), "white")
draw = ImageDraw.Draw(image)
s = 42
for i in range(N):
    s = (s * 1103515245 + 12345) % 2147483648; x = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648; y = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648
    draw.line((x, y, s % 1000, (s // 1000) % 1000), fill="black")
for i in range(N):
    s = (s * 1103515245 + 12345) % 2147483648; x = s % 1000
    s = (s * 1103515245 + 12345) % 2147483648; y = s % 1000
    w, h = s % 50, (s // 1000) % 50
    if w > 0 and h > 0:
        draw.rectangle((x, y, x + w - 1, y + h - 1), fill="black")
print("drawpil", N, s)
