# Helpers for tables of cases, one line per case:
#
#    t("1 / 0"); show(1 / 0) | failed()
#
# Every run-time error is converted into failure (&error stays negative
# and counts down once per error), so failed() tells an error, with its
# number and offending value, from a plain failure by whether &error moved.
global case_label, last_error

# A value written so that its kind shows: strings in double quotes, csets
# in single quotes, lists by their elements, numbers as written, anything
# else by a word.
procedure img(x)
   local s, i
   if /x then return "&null"
   if x === string(x) then return "\"" || x || "\""
   if x === numeric(x) then return x
   if x === cset(x) then return "'" || x || "'"
   if x ||| [] then {
      s := "["
      every i := 1 to *x do s ||:= (if i > 1 then "," else "") || img(x[i])
      return s || "]"
   }
   return "(other)"
end

procedure setup()
   &error := -1
   last_error := &error
end

procedure t(label)
   case_label := label
   while *case_label < 36 do case_label ||:= " "
   last_error := &error
   return
end

procedure show(v)
   write(case_label, " -> ", img(v))
   return
end

# What the last case did when it failed, as text.
procedure outcome()
   local r
   if &error = last_error then r := "fails"
   else r := "error " || &errornumber || ((" " || img(&errorvalue)) | "")
   last_error := &error
   return r
end

procedure failed()
   write(case_label, " -> ", outcome())
   return
end
