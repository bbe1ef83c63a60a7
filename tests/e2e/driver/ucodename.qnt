# -O names the ucode file of the source (completed with .qnt when it has no
# extension); only the first source takes the name.
procedure main()
end
