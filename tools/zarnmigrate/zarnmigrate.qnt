# zarnmigrate: rewrites the layout line that Zarn leaves at the end of a
# program from the older layout format to the current one, copying the rest
# of the program unchanged.
#
#   zarnmigrate [-o OUTPUT] SOURCEFILE
#
# Without -o the result goes to standard output.  When OUTPUT is the source
# file itself, opening it for writing would empty it before it is read, so
# the result is written to a temporary file beside it that replaces the
# source only once the conversion has succeeded.

link migrate, options

global in, out, tmpname

procedure main(args)
   local opts, src, oname, cs
   opts := options(args, "o:")
   if *args ~= 1 then {
      write("Usage: zarnmigrate [OPTIONS] SOURCEFILE")
      write("  -o OUTPUT FILE      Output file (if not given output is to stdout)")
      return
   }
   src := args[1]
   in := open(src) | stop("Couldn't open ", src)
   if oname := \opts["o"] then {
      if same_file(src, oname) then {
         tmpname := temp_name(oname)
         out := open(tmpname, "w") | stop("Couldn't open ", oname)
      }
      else
         out := open(oname, "w") | stop("Couldn't open ", oname)
   }
   else
      out := &output
   cs := create_converterset()
   migrate_lines(create |read(in), out, cs, quit)
   close(in)
   if out ~=== &output then
      close(out)
   if \tmpname then
      rename(tmpname, oname) | {
         remove(tmpname)
         tmpname := &null
         stop("Couldn't write ", oname)
      }
end

# Ends the program with a message; a temporary output goes with it, and so
# the source it was to replace stays as it was.
procedure quit(msg)
   if \tmpname then {
      close(out)
      remove(tmpname)
   }
   stop(msg)
end

# True when the two names are one file (the same device and file number).
procedure same_file(a, b)
   local sa, sb
   sa := stat(a) | fail
   sb := stat(b) | fail
   return sa.dev = sb.dev & sa.ino = sb.ino
end

# A name beside f that is not taken yet, on the same file system, so that
# the rename over f replaces it in one step.
procedure temp_name(f)
   local n, t
   every n := seq() do {
      t := f || ".zmtmp" || n
      stat(t) | return t
   }
end
