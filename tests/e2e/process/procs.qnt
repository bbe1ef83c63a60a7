# fork, wait, kill and exec with their POSIX meaning.

procedure on_usr1(s)
   write("handler ran for ", s)
end

procedure blocked()
   return <<@ &null
end

procedure main()
   write("uid as id -u: ", (getuid() = integer(getenv("UID_NUM")), "yes") | "no")
   write("gid as id -g: ", (getgid() = integer(getenv("GID_NUM")), "yes") | "no")
   write("euid, egid: ", (geteuid() = getuid() & getegid() = getgid(), "same") | "differ")
   write("pgrp: ", type(getpgrp()))

   me := getpid()
   if (pid := fork()) = 0 then {
      write("in the child, whose getppid is the parent: ", (getppid() = me, "yes") | "no")
      exit(7)
   }
   write("fork, wait: ", (wait(pid) == pid || " terminated:7", "child ended with 7") | "wrong")
   pid := system(["sleep", "5"], , , , "nowait")
   kill(pid, "SIGTERM")
   write("killed by SIGTERM: ", (wait(pid) == pid || " terminated:143", "128 + 15") | "wrong")

   trap("SIGUSR1", on_usr1)
   write("kill: ", type(kill(getpid(), "SIGUSR1")))
   write("kill 0 signal: ", type(kill(getpid(), 0)))
   write("a name this system lacks: ", (kill(getpid(), "SIGLOST") & "sent") | ("fails, &errno " || &errno))
   write("no such process: ", (kill(999999999, "SIGUSR1") & "sent") | ("fails, &errno " || &errno))

   t := spawn(create blocked())
   write("fork beside a thread: ", (fork() & "forked") | ("fails, &errno " || &errno))
   "go" @>> t
   <<@ t

   write("exec of a missing program: ", (exec("no-such-program-xyz") & "ran") | ("fails, &errno " || &errno))
   write("exec of a missing path: ", (exec("./no-such-program", "x") & "ran") | ("fails, &errno " || &errno))
   exec("sh", "sh", "-c", "echo exec replaced the program; exit 6")
   write("not reached")
end
