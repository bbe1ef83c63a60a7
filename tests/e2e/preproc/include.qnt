# Included files: by path, along LPATH, nested, missing and circular.
$include "inc/defs.qnt"
x := DEFVAL
$ifdef _V9
$include deeper
y := 2
$endif
$include "nosuch.qnt"
z := 3
