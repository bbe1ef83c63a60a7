#== at the start of a declaration
x := 1
#== after invocable
invocable 1
#== after link
link 1
#== after procedure
procedure 1()
end
#== after record
record 1()
#== after a procedure heading
procedure p() x
end
#== after global
global 1
#== after a global's identifiers
global x y
#== after a string and ":" in an invocable list
invocable "p":x
#== after "," in an invocable list
invocable "p", 1
#== after "," in a link list
link a, 1
#== after the procedure name
procedure p;
end
#== after the record name
record r x
#== after "," in an identifier list
global a, 1
#== after "(" of a parameter list
procedure p(1)
end
#== after "(" of a field list
record r(1)
#== after a parameter list
procedure p(a b)
end
#== after a field list
record r(a b)
#== after "[" of a parameter list
procedure p(a[ )
end
#== after local
procedure p()
   local 1
end
#== after a local's identifiers
procedure p()
   local x y
end
#== after initial
procedure p()
   initial )
end
#== after the initial expression
procedure p()
   initial x y
end
#== at the start of a procedure body
procedure p();
   )
end
#== after an expression in a body
procedure p()
   x := 1 2
end
#== a closing brace too many
procedure p()
   x := 1 }
end
#== after ";" in a body
procedure p()
   x;;]
end
#== a body that runs into the next declaration
procedure p()
   x := 1
procedure q()
end
#== a body that runs into the end of the file
procedure p()
   x := 1
#== after break
procedure p()
   break end
#== after case
procedure p()
   case end
#== after create
procedure p()
   create end
#== after every
procedure p()
   every end
#== after if
procedure p()
   if end
#== after repeat
procedure p()
   repeat end
#== after return
procedure p()
   return end
#== after suspend
procedure p()
   suspend end
#== after until
procedure p()
   until end
#== after while
procedure p()
   while end
#== after a prefix operator
procedure p()
   x := -)
end
#== after not
procedure p()
   not )
end
#== after "&"
procedure p()
   x := &1
end
#== after "(" of an expression list
procedure p()
   x := (]
end
#== after "[" of a list
procedure p()
   x := [)
end
#== after "(" of an invocation
procedure p()
   f(]
end
#== after "{" of a compound expression
procedure p()
   { ] }
end
#== after the control expression of case
procedure p()
   case x do
end
#== after of
procedure p()
   case x of (
end
#== after the control expression of if
procedure p()
   if x do y
end
#== after then
procedure p()
   if x then )
end
#== after else
procedure p()
   if x then y else )
end
#== after do
procedure p()
   while x do )
end
#== after to
procedure p()
   every 1 to )
end
#== after by
procedure p()
   every 1 to 2 by )
end
#== after default
procedure p()
   case x of { default y }
end
#== after a case selector
procedure p()
   case x of { 1 2 }
end
#== after default and ":"
procedure p()
   case x of { default : ) }
end
#== in a case clause list
procedure p()
   case x of { ) }
end
#== after a selector and ":"
procedure p()
   case x of { 1 : ) }
end
#== after the clauses of a case
procedure p()
   case x of { 1 : 2 3 }
end
#== after :=
procedure p()
   x := )
end
#== after :=:
procedure p()
   x :=: )
end
#== after <-
procedure p()
   x <- )
end
#== after <->
procedure p()
   x <-> )
end
#== after an augmented assignment
procedure p()
   x +:= )
   y ?:= )
   z @:= )
   w &:= )
end
#== after |
procedure p()
   x | )
end
#== after other binary operators
procedure p()
   x + )
   x & )
   x ? )
   x = )
   x || )
   x * )
   x ^ )
   x \ )
   x @ )
   x ! )
end
#== after "." that follows an expression
procedure p()
   x.if
end
#== after "[" that follows an expression
procedure p()
   x[)
end
#== after a section operator
procedure p()
   x[1:)
end
#== after "{" that follows an expression
procedure p()
   f{)
end
#== after "," in a co-expression list
procedure p()
   f{1, )
end
#== after "," in an expression list
procedure p()
   f(1, end)
end
#== where ")" is expected
procedure p()
   f(x ]
end
#== where "]" is expected
procedure p()
   x := [1 )
   y[1:2 )
end
#== where "}" is expected
procedure p()
   { x )
end
