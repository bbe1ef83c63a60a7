# File status and permissions: stat and lstat records, chmod and umask with
# permission strings, mkdir modes, truncate, utime, links and chown.

procedure mode(name)
   return stat(name).mode
end

# The outcome of e: its value, a failure with &errno, or the run-time error
# it raised (turned into failure by &error).
procedure try(label, e)
   local r
   &error := 1
   r := image(@e) | (if &error = 0 then "error " || &errornumber
                     else "fails, &errno " || &errno)
   &error := 0
   write(label, ": ", r)
end

procedure made_mode(name, m)
   local r
   mkdir(name, m) | fail
   r := mode(name)
   rmdir(name)
   return r
end

procedure main()
   umask(8r022)
   f := open("plain", "w"); writes(f, "12345"); close(f)
   chmod("plain", 8r644)
   s := stat("plain")
   write("mode ", s.mode, " size ", s.size, " nlink ", s.nlink,
         " uid as id -u: ", (s.uid = integer(getenv("UID_NUM")), "yes") | "no",
         " gid as id -g: ", (s.gid = integer(getenv("GID_NUM")), "yes") | "no")
   write("blksize, blocks: ", (s.blksize > 0 & s.blocks >= 0, "set") | "zero")
   write("same constructor: ", (type(s) == type(stat(".")), type(s)))
   write("a quoted name: ", stat("\"plain\"").mode)
   write("directory: ", mode("."))
   symlink("plain", "alink")
   write("symlink: stat ", stat("alink").mode, ", lstat ", lstat("alink").mode, " -> ", lstat("alink").symlink)
   write("readlink: ", readlink("alink"))
   write("lstat of a plain file: ", image(lstat("plain").symlink))
   hardlink("plain", "hlink")
   write("hardlink: nlink ", stat("plain").nlink, ", same inode ", (stat("hlink").ino = s.ino, "yes") | "no")
   try("stat of a missing file", create stat("missing"))
   try("lstat of a quoted name", create lstat("\"plain\""))
   try("symlink onto an existing name", create symlink("plain", "hlink"))
   f := open("plain")
   write("stat of an open file: ", stat(f).mode)
   close(f)

   every m := "rwxrwxrwx" | "---------" | "-rw-r-----" | "drwx------" | "rwsr-Sr-T" |
              "u+x" | "go-w" | "=r" | "a=rw" | "+X" | "ug+s" | "o+t" | "u=g" | "uo" | "u!x" |
              "rwxrwxrw?" | "u=rw,g=r" do {
      chmod("plain", 8r664)
      try("chmod " || m, create (chmod("plain", m), mode("plain")))
   }
   try("chmod with a list", create chmod("plain", []))
   chmod("plain", 8r600)
   f := open("plain")
   try("chmod of an open file", create (chmod(f, "go+r"), mode("plain")))
   close(f)

   umask(8r027)
   chmod("plain", 8r666)
   try("=r under umask 027", create (chmod("plain", "=r"), mode("plain")))
   try("umask null", create umask())
   try("umask rwxr-xr-x", create umask("rwxr-xr-x"))
   try("then as an integer", create umask(18))
   try("then", create umask("rwxrwxrwx"))
   try("umask rwx", create umask("rwx"))
   try("umask rwxrwxrwz", create umask("rwxrwxrwz"))
   umask(8r022)

   every m := &null | 8r700 | "rwxr-x---" | "u=rwx" | "bad!" do
      try("mkdir " || image(m), create made_mode("d", m))
   try("mkdir over an existing one", create (mkdir("x1"), mkdir("x1")))
   try("rmdir of a missing one", create rmdir("no-such-dir"))

   try("truncate creating", create (truncate("new", 3000000000), stat("new").size))
   try("truncate shorter", create (truncate("new", 10), stat("new").size))
   f := open("new", "rw")
   try("truncate an open file", create (truncate(f, 4), stat("new").size))
   close(f)
   try("utime", create (utime("new", 1000000000, 1234567890), stat("new").mtime || " " || stat("new").atime))
   try("utime null", create utime("new", 1))
   try("chown to one's own ids", create chown("new", getuid(), getgid()))
   try("chown null keeps", create chown("new", &null, &null))
   try("chown by name", create chown("new", getpw(getuid()).name))
   try("chown to an unknown name", create chown("new", "no-such-user-xyz"))
   try("chown with a list", create chown("new", []))
end
