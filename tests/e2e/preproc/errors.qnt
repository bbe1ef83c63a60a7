# Every directive error, each reported and counted; -E goes on to the end.
$define
$define 9x 1
$define f(x) x
$define s "abc
$define V 1
$define V 2
$undef
$undef V W
$ifdef
$endif
$ifndef V W
$endif
$else
$endif
$ifdef V
$else extra
$endif extra
$ifdef NOPE
$else extra
$endif
$frobnicate now
$ # nothing
$include
$include ""
$include a b
$include "nosuch.qnt"
$line
$line 7 "unterminated
$line 8 f g
#line 9 silently ignored when wrong
$error stop here
$error
V
$ifdef V
