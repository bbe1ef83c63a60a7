# system: a string is a command line for the shell, a list the argument
# vector itself; f1 to f3 become the command's standard streams; without
# waiting it gives the child's pid, which wait collects.

procedure sleeper()
   "ready" @>> &null
   return system("sleep 2")
end

procedure waiter()
   local p
   p := system(["sleep", "2"], , , , "nowait")
   "ready" @>> &null
   return wait(p) ? (tab(upto(' ')), tab(0))
end

procedure filler()
   local f, s
   f := open("sh -c 'sleep 2; cat >/dev/null'", "pw")
   s := repl("x", 1000)
   "ready" @>> &null
   every 1 to 300 do write(f, s)
   close(f)
   return "wrote into the full pipe"
end

procedure main()
   write("exit 5: ", system("exit 5"))
   write("redirect by the shell: ", system("echo hi > out.txt"))
   f := open("out.txt"); write("out.txt: ", read(f)); close(f)
   write("list: ", system(["printf", "%s\\n", "a;b > c"]))
   write("no file c made: ", (stat("c") & "no") | "yes")
   f := open("in.txt", "w"); write(f, "through f1 and f2"); close(f)
   write("cat: ", system(["cat"], "in.txt", "copy.txt"))
   f := open("copy.txt"); write("copy.txt: ", read(f)); close(f)
   write("f2 = f3: ", system(["sh", "-c", "echo one; echo two >&2"], , "both.txt", "both.txt"))
   f := open("both.txt"); every write("  ", !f); close(f)
   g := open("file-value.txt", "w")
   write("file value: ", system(["echo", "via a file"], , g))
   close(g)
   f := open("file-value.txt"); write("file-value.txt: ", read(f)); close(f)
   write("missing program: ", system(["no-such-program-xyz"]), ", an empty line: ", system(" "),
         ", an empty list: ", system([]))
   write("a bad f1 name fails: ", (system(["cat"], "no-such-input") & "no") | ("yes, &errno " || &errno))

   p := system(["sh", "-c", "exit 4"], , , , "nowait")
   write("nowait gives an integer: ", type(p))
   write("wait: ", (wait(p) == p || " terminated:4", "pid terminated:4") | "wrong")
   p := system(["true"], , , , 1)
   delay(200)
   system("true")                 # reaps p without waiting for it
   write("reaped, then waited: ", (wait(p) == p || " terminated:0", "pid terminated:0") | "wrong")
   write("second wait fails: ", (wait(p) & "no") | "yes")
   (system(["no-such-program-xyz"], , , , "nowait") & write("started?")) |
      write("nowait of a missing program fails, &errno ", &errno)

   # A thread waiting for a command, a child or room in a pipe lets another
   # collect: the collections end while it still waits.
   every f := sleeper | waiter | filler do {
      t := spawn(create f())
      <<@ t
      n := &collections
      every 1 to 20 do collect()
      write("collections while the thread waits: ", &collections - n,
            ", still waiting: ", (<@ t & "no") | "yes")
      write("then: ", <<@ t)
   }
end
