# A source with errors leaves no ucode behind; the next source is still
# translated, and the run ends with status 1 before linking.
procedure main()
   x := (1 + 
end
