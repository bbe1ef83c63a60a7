# Only regular files are included: a device that never ends and a pipe that
# waits for a writer are refused, each a counted error naming it, and the
# rest of the source is still read.
$include "/dev/zero"
$include "fifo"
$include "."
procedure main()
   write("after")
end
