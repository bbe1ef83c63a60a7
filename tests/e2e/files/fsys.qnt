# remove, rename, chdir, delay, exit and getenv.
procedure put(name, text)
   local f
   f := open(name, "w") | stop("cannot write ", name)
   writes(f, text)
   close(f)
end

procedure get(name)
   local f, s
   f := open(name) | return "(none)"
   s := reads(f, -1) | ""
   close(f)
   return image(s)
end

procedure main()
   put("a", "A"); put("b", "B")
   write(image(rename("a", "b")), " ", get("a"), " ", get("b"))
   rename("missing", "b") | write("rename of a missing file fails, errno ", &errno)
   write("b is still ", get("b"))
   write(image(remove("b")), " ", get("b"))
   remove("b") | write("remove of a missing file fails, errno ", &errno)
   remove("full") | write("remove of a non-empty directory fails, errno ", &errno)
   write(image(remove("empty")))
   open("empty") | write("the empty directory is gone")

   here := chdir()
   if chdir() == here then write("chdir() stays")
   if chdir("full") == here || "/full" then write("in full: ", get("inside"))
   chdir("~/") | write("~/ alone is a plain name")
   if chdir("~/.") == here || "/full" then write("~/. is in HOME")
   if chdir("..") == here then write("back")
   chdir("missing") | write("chdir to a missing directory fails, errno ", &errno)

   write(image(delay(0)), " ", image(delay(1)))
   write(getenv("FSYS_VALUE"))
   getenv("FSYS_ABSENT") | write("an absent variable fails")
   exit(3)
end
