# Accounts from the account database (never from the environment), crypt,
# the time texts, gettimeofday, getrusage, setenv and sys_errstr.

procedure main()
   p := getpw(getuid())
   write("getpw by id: ", (p.name == getenv("USER_NAME"), "name as id -un") | p.name,
         ", uid ", (p.uid = getuid(), "ok") | "wrong", ", gid ", (p.gid = getgid(), "ok") | "wrong",
         ", dir ", (p.dir == getenv("HOME_DIR"), "as getent") | p.dir)
   write("getpw by name: ", (getpw(p.name).uid = getuid(), "same uid") | "wrong")
   write("USER is not trusted: ", (getpw("no-such-user-xyz") & "found") | "fails")
   g := getgr(getgid())
   write("getgr by id: ", (g.name == getenv("GROUP_NAME"), "name as id -gn") | g.name,
         ", by name: ", (getgr(g.name).gid = getgid(), "same gid") | "wrong", ", members a string: ", type(g.members))
   write("getgr of a missing group: ", (getgr("no-such-group-xyz") & "found") | "fails")
   setpwent()
   first := getpw().name
   n := 1
   while getpw() do n +:= 1
   setpwent()
   write("entries: ", (n = integer(getenv("PW_COUNT")), "as getent") | n, ", rewound: ", (getpw().name == first, "yes") | "no")
   setgrent()
   write("a group entry: ", type(getgr()))
   write("getpw of a list: ", (&error := 1, getpw([])) | &errornumber)
   &error := 0

   write("crypt DES: ", crypt("password", "ab"))
   write("crypt SHA-512: ", crypt("password", "$6$saltsalt$"))
   write("crypt of a bad salt: ", (crypt("x", "$9$") & "hash") | "fails")

   write("ctime(0): ", ctime(0))
   write("gtime(0): ", gtime(0), " (", *gtime(0), " characters)")
   t := gettimeofday()
   write("gettimeofday: ", type(t), ", usec in range ", (0 <= t.usec < 1000000, "yes") | "no",
         ", not rounded to ms: ", (every 1 to 50 do if gettimeofday().usec % 1000 ~= 0 then break "yes") | "no")
   r := getrusage("children")
   write("getrusage: ", type(r), " ", type(r.utime), " ", type(r.maxrss))
   write("getrusage of a bad name: ", (getrusage("everyone") & "ok") | ("fails, &errno " || &errno))

   setenv("FROM_THE_PROGRAM", "seen by the child")
   system("echo $FROM_THE_PROGRAM")
   write("sys_errstr(0): ", sys_errstr(0))
   write("sys_errstr(2): ", sys_errstr(2))
end
