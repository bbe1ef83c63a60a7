# A pattern that matches no file is reported and used as it stands; with -c
# and only ucode arguments nothing is translated, and the run succeeds.
procedure main()
end
