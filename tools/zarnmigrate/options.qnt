# The command-line option parser of the class library.
#
# options(args, optstring) takes the options out of the list args, which is
# left holding the other words in order, and answers a table from option
# letter to value (absent options have the null value).  In optstring each
# letter declares an option; a letter followed by ":" takes a string value,
# "+" an integer and "." a real, any other letter is a flag whose value is 1.
# A value follows its letter in the same word (-ofile) or is the next word.
# Options may stand anywhere among the words; "--" ends them and is dropped,
# and "-" alone is an ordinary word (it conventionally names a stream).

procedure options(args, optstring)
   local opts, kinds, rest, w, c, v, k
   kinds := table()
   optstring ? while c := move(1) do
      kinds[c] := (tab(any(':+.')) | "")
   opts := table()
   rest := []
   while w := get(args) do {
      if w == "--" then {
         while put(rest, get(args))
         break
      }
      if *w < 2 | w[1] ~== "-" then {
         put(rest, w)
         next
      }
      w ? {
         move(1)
         while c := move(1) do {
            k := \kinds[c] | stop("Unrecognized option: -", c)
            if k == "" then {
               opts[c] := 1
               next
            }
            v := (not pos(0) & tab(0)) | get(args) | stop("No parameter following -", c)
            opts[c] := case k of {
               ":": v
               "+": integer(v) | stop("-", c, " needs numeric parameter")
               ".": real(v) | stop("-", c, " needs numeric parameter")
            }
         }
      }
   }
   every put(args, !rest)
   return opts
end
