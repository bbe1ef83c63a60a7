# A quoted pattern is expanded by the translator: every match is translated,
# the first names the output.  Plain names are completed with .qnt.
procedure main()
end
