# The libraries of windows, sound, TLS, databases and crypt are not mapped
# until a program calls into one of them, and the first call reaches the
# library's function with its arguments and result intact.
procedure mapped(name)
   local f, line
   f := open("/proc/self/maps") | stop("no /proc/self/maps")
   while line := read(f) do
      if find(name, line) then {
         close(f)
         return
      }
   close(f)
end

procedure main()
   write("mapped at start: ",
         if mapped("libcrypt.") | mapped("libX11.") | mapped("libGL.") | mapped("libasound.") |
            mapped("libssl.") | mapped("libcrypto.") | mapped("libodbc.") then "some" else "none")
   write("crypt DES: ", crypt("password", "ab"))
   write("crypt SHA-512: ", crypt("password", "$6$saltsalt$"))
   write("libcrypt mapped after the calls: ", if mapped("libcrypt.") then "yes" else "no")
   write("the window libraries still not: ", if mapped("libX11.") | mapped("libGL.") then "no" else "yes")
end
