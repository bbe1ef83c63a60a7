# imggif: imgpil.py with GIF files; compare with imggif.qnt.
from imgpil import run

run("imggif", ".gif")
