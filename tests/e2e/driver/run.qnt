# -x: the translator's process becomes the program built, with the words
# after -x as its arguments; -e sends its standard error elsewhere.  The
# stand-in virtual machine shows the command line it was given.
procedure main()
end
