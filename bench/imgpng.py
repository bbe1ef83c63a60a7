# imgpng: imgpil.py with PNG files; compare with imgpng.qnt.
from imgpil import run

run("imgpng", ".png")
