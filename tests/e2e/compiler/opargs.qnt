# Library operations of each number of parameters, called with fewer
# arguments than they take and with arguments that are variables of every
# kind: the routine must see &null for each missing argument and the value
# of each variable, whatever count the call's argument vector is built for.
record point(x, y)

procedure show(tag, v)
   local s, x
   if type(v) == "list" then {
      s := ""
      every x := !v do s ||:= " " || image(x)
      write(tag, ":", s)
   } else
      write(tag, ": ", image(v))
   return
end

procedure main()
   local L, T, r, s, n, c
   # No parameter; one to four, each with every argument given and with
   # some missing (a missing one is &null, which the routine defaults).
   show("errorclear()", errorclear())
   show("type()", type())
   show("type(L)", type([]))
   show("sort/1", sort([3, 1, 2]))
   show("sort/2", sort(["b", 2, "a"], 1))
   show("left/1", left("abc"))
   show("left/2", left("abc", 5))
   show("left/3", left("abc", 5, "."))
   show("map/1", map("aBc"))
   show("map/3", map("abc", "ab", "xy"))
   show("upto/1", upto('c') | "fails outside scanning")
   show("upto/2", upto('c', "abc"))
   show("upto/3", upto('c', "abcabc", 4))
   show("upto/4", upto('c', "abcabc", 1, 3) | "fails")
   show("find/4", find("bc", "abcabc", 3, 0))
   show("repl/2", repl("ab", 3))

   # Arguments that are variables: list elements, record fields, table
   # elements present and absent, substrings and keywords.
   L := ["abc", 5, "*"]
   T := table("dflt")
   T["k"] := "xyz"
   r := point("pq", 4)
   s := "hello"
   show("elements", left(L[1], L[2], L[3]))
   show("fields", right(r.x, r.y, "-"))
   show("table", center(T["k"], 7, "+"))
   show("table default", center(T["none"], 6))
   show("substring", left(s[2:4], 4, s[1]))
   s ? {
      move(2)
      show("keywords", left(&subject, &pos, &subject[-1]))
   }

   # Results discarded, and one routine fed from another's result.
   left("abc", 2)
   n := 0
   every c := !repl("ab", 2) do n +:= ord(c)
   show("ord sum", n)
   show("nested", left(right(left("abc", 2), 4, "<"), 6, ">"))
end
