# qentt -c: one source into one ucode file, the globals section first, then
# a form feed line and the code section; the section files are gone after.
global g
record r(a, b)
procedure main()
   write("Hello, world!")
end
