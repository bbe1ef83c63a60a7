# A monitored program without signal handlers: it waits until its monitor
# has seen the signal and marked it so.
global seen

procedure main()
   write(&errout, "ready")
   t := &time
   until \seen | &time - t > 20000
   write("target: ", if \seen then "goes on after the monitor saw the signal" else "timed out")
end
