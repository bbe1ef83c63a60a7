# A program that ends by stop, or by a run-time error inside a
# co-expression, leaves nothing allocated that the leak checker of the
# sanitizer build would report (the regions stay reachable until exit).
procedure main(args)
   case args[1] of {
      "stop": { write("stopping"); stop("stopped") }
      "error": { c := create (1 + "a"); @c }
   }
end
