# Tables and sets built, counted into, inserted into, deleted from and
# tested: the builtins table, set, insert, delete, member and key, the size
# operator, subscripts with defaults, and their errors.

procedure keys(T)
   local L
   L := []
   every put(L, key(T))
   return sort(L)
end

procedure show(label, x)
   local L
   writes(label, ":")
   if type(x) == "table" then
      every L := !sort(x) do writes(" ", image(L[1]), "=", image(L[2]))
   else if type(x) == ("set" | "list") then
      every writes(" ", image(!sort(x)))
   else
      writes(" ", image(x))
   write()
end

procedure err(label)
   write(label, ": error ", &errornumber, " ", image(&errorvalue))
   &error := -1
end

procedure main()
   local T, S, k, n, words, L

   # Defaults: a missing key yields the default and is not inserted.
   T := table()
   write("table(): *T=", *T, " T[1]=", image(T[1]), " *T=", *T)
   T := table(0)
   write("table(0): T[\"x\"]=", T["x"], " *T=", *T, " member fails: ",
         (member(T, "x"), "no") | "yes")
   T := table("k", 1, "k", 2)
   show("table(k,1,k,2)", T)
   T := table("k", 1, 0)
   show("table(k,1,0)", T)
   write("  its default: ", T["other"])
   T := table(1, "one", 2, "two", [])
   write("table(1,\"one\",2,\"two\",[]) default: ", type(T[3]))

   # Counting with +:=, the common use.
   T := table(0)
   words := ["the", "cat", "and", "the", "hat", "and", "the", "end"]
   every T[!words] +:= 1
   show("counts", T)
   write("*T=", *T)

   # insert: a key alone gets the null value; an existing key is replaced.
   insert(T, "new")
   insert(T, "cat", 5)
   write("insert: T[\"new\"]=", image(T["new"]), " T[\"cat\"]=", T["cat"], " *T=", *T)
   write("insert answers its structure: ", if insert(T, "x", 1) === T then "yes" else "no")

   # delete: absent keys are ignored; several at once.
   delete(T, "the", "hat", "absent")
   show("after delete", T)

   # member and key.
   write("member(T, \"cat\"): ", member(T, "cat"))
   write("member(T, \"cat\", \"and\"): ", member(T, "cat", "and"))
   write("member(T, \"cat\", \"zebra\"): ", (member(T, "cat", "zebra"), "succeeds") | "fails")
   write("member(T) alone: ", type(member(T)))
   show("keys", keys(T))

   # Sets: set(), set([1,2,2],3), set([[1]]), insert, delete, member.
   S := set()
   write("set(): ", *S)
   S := set([1, 2, 2], 3)
   show("set([1,2,2],3)", S)
   S := set([[1]])
   write("set([[1]]): ", *S, " member of type ", type(!S))
   S := set("a", "b")
   insert(S, "c", "a")
   show("insert(S, c, a)", S)
   delete(S, "b", "zz")
   show("delete(S, b, zz)", S)
   write("member(S): ", type(member(S)))
   write("member(S, \"a\", \"c\"): ", member(S, "a", "c"))
   write("member(S, \"a\", \"b\"): ", (member(S, "a", "b"), "succeeds") | "fails")
   write("*S=", *S)

   # Members and keys are told apart by identity: 1 and 1.0 and "1" are
   # three members, two equal csets are one, two equal lists are two (a
   # list argument contributes its elements, here the two lists).
   S := set(1, 1.0, "1", 'ab', 'ba', [[], []])
   write("identity: ", *S, " members")
   T := table()
   T[1] := "a"; T[1.0] := "b"; T["1"] := "c"
   write("identity in tables: ", T[1], T[1.0], T["1"], " *T=", *T)

   # Large tables and sets stay right across many doublings.
   T := table(0)
   every T[1 to 5000] := 1
   every T[1 to 5000 by 2] +:= 1
   n := 0
   every k := key(T) do n +:= T[k]
   write("5000 keys: *T=", *T, " sum=", n)
   L := []
   every put(L, 1 to 20000)
   put(L, 1, 2, 3)
   S := set("x", L, "y")
   write("set(x, L, y) of ", *L, " elements: ", *S)
   every delete(S, 1 to 19990)
   write("after deleting most: ", *S, " ", member(S, 20000))

   # Errors, converted to failure so that the program goes on.
   &error := -1
   insert("abc", 1) | err("insert into a string")
   insert(3, 1) | err("insert into an integer")
   delete('abc', 1) | err("delete from a cset")
   member("abc", "a") | err("member of a string")
   key(S) | err("key of a set")
   key("abc") | err("key of a string")
   member(&output, "x") | err("member of a file")
   key(&output) | err("key of a file")
   delete(&output, 1) | err("delete from a file")
   insert(&output, "k") | err("insert into a file, key alone")
   &error := 0
end
