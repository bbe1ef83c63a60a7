# Definitions, expansion and conditionals, as -E shows them.
$define LIMIT 100
$define EMPTY
$define GREETING "hello # not a comment"   # but this is
$define A B
$define B A
$define TWICE LIMIT+LIMIT
$define LIMIT 100
procedure main()
   x := LIMIT EMPTY; y := TWICE
   s := GREETING || "LIMIT" || 'LIMIT'   # LIMIT stays in comments
   n := 16rLIMIT + 1e10 + LIMIT2 + _LIMIT
   write(A, B)
$undef LIMIT
   z := LIMIT
$ifdef _UNIX
   unix := 1
$else
   other := 1
$endif
$ifndef _MS_WINDOWS_NT
   notwin := 1
$endif
$ifdef NOTDEFINED
   $ifdef _UNIX
   nested := 1
   $else
   nested := 2
   $endif
$line 500 "elsewhere.qnt"
$else   # comment
   kept := 1
$endif
   $ define spaced 1
   spaced
$(  $)
   _V9 _UNIX _POSIX _DBM _ASCII _CO_EXPRESSIONS _NATIVECOSWITCH _CONCURRENT
   _DYNAMIC_LOADING _EVENT_MONITOR _EXTERNAL_FUNCTIONS _KEYBOARD_FUNCTIONS
   _LARGE_INTEGERS _MULTITASKING _PATTERNS _PTY _SYSTEM_FUNCTION _MESSAGING
   _LIBZ_COMPRESSION _JPEG _PNG _SQL _MS_WINDOWS_NT
$line 40 "renamed.qnt"
   last := 1
end
