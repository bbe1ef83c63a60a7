# The termination dump that &dump asks for: the current co-expression, the
# identifiers of every active procedure (parameters, locals, statics) from
# the innermost outward, then the globals in the order of their names.
# After a run-time error the dump comes after the traceback, which must
# leave the chain of calls as it found it.
global zz, aa, mode

procedure leaf(a, b)
   local here
   static count
   initial count := 0
   count +:= 1
   here := [a, "local"]
   case mode of {
      "stop": stop("stopped in leaf")
      "error": return a + b
   }
end

procedure branch(n)
   local twice
   twice := 2 * n
   return leaf(twice, "x")
end

procedure main(args)
   mode := args[1]
   zz := "last"
   aa := 'first'
   &dump := 1
   branch(21)
   write("main returns")
end
