# Below the buffered layer: pipe, filepair, fdup, syswrite, flock, fcntl,
# ioctl and <@ on a process pipe.

procedure try(label, e)
   local r
   &error := 1
   r := image(@e) | (if &error = 0 then "error " || &errornumber
                     else "fails, &errno " || &errno)
   &error := 0
   write(label, ": ", r)
end

procedure lock_text(l)
   return type(l) || " " || l.value || ", held by the other process: " ||
          ((l.pid = integer(getenv("PY_PID")), "yes") | "no")
end

procedure main()
   L := pipe()
   write("pipe: ", *L, " ", image(L[1]), " ", image(L[2]))
   write(L[2], "through the pipe")
   write("read back: ", read(L[1]))
   try("syswrite to the write end", create syswrite(L[2], "raw\n"))
   write("read back: ", read(L[1]))
   try("syswrite to the read end", create syswrite(L[1], "x"))
   close(L[2])
   write("at its end: ", (read(L[1]) & "more") | "fails")
   close(L[1])

   P := filepair()
   write(P[1], "one way")
   write("filepair: ", read(P[2]))
   write(P[2], "and back")
   write("filepair: ", read(P[1]))
   close(P[1]); close(P[2])

   f := open("fdup-target", "w")
   g := open("fdup-source", "w")
   fdup(g, f)
   write(f, "written to f")
   close(f)
   close(g)
   h := open("fdup-source"); write("fdup: fdup-source holds ", image(read(h))); close(h)
   h := open("fdup-target"); write("fdup: fdup-target holds ", image(read(h)) | "nothing"); close(h)
   p := open("cat > cat-out", "pw")
   g := open("fdup-source", "w")
   fdup(g, p)
   write(p, "not to cat")
   write("fdup onto a command pipe, whose close then answers: ", image(close(p)))
   close(g)
   h := open("fdup-source"); write("fdup: fdup-source holds ", image(read(h))); close(h)
   write("cat ran and ended: ", (stat("cat-out").size = 0, "yes") | "no")

   f := open("lockme", "w")
   try("flock xb held by another process", create flock(f, "xb"))
   try("flock sb", create flock(f, "sb"))
   try("flock q", create flock(f, "q"))
   g := open("own-lock", "w")
   try("flock x", create flock(g, "x"))
   try("flock u", create flock(g, "u"))
   try("fcntl l", create lock_text(fcntl(f, "l", "w")))
   try("fcntl L w", create fcntl(f, "L", "w"))
   try("fcntl W on an unlocked file", create fcntl(g, "W", "w"))
   try("fcntl l after", create fcntl(g, "l", "w").value)
   try("fcntl F", create fcntl(g, "F"))
   try("fcntl F ad", create fcntl(g, "F", "ad"))
   try("fcntl F again", create fcntl(g, "F"))
   try("fcntl x", create fcntl(g, "x"))
   try("fcntl Q", create fcntl(g, "Q", 0))
   try("ioctl with a request the file lacks", create ioctl(g, 16r5401, 0))
   h := open("cat", "prw")
   try("ioctl of a process pipe", create ioctl(h, 16r541B, 0))
   close(h)
   close(f); close(g)

   f := open("sh -c \"echo first; read x; echo second\"", "prw")
   every 1 to 400 do if *(s := <@ f) > 0 then break else delay(25)
   write("<@ once something came: ", image(s))
   write("<@ with nothing waiting: ", image(<@ f))
   write(f, "go")
   write("then: ", read(f))
   close(f)
end
