# -s and -v 0 silence the progress lines; with -l they go to the log file
# alone, which is appended to.
procedure main()
end
