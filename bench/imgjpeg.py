# imgjpeg: imgpil.py with JPEG files at quality 95; compare with imgjpeg.qnt.
from imgpil import run

run("imgjpeg", ".jpg", show_pixel=False, quality=95)
