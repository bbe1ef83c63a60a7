# Without a virtual machine beside the translator or on PATH, binding fails
# with one error; the linked icode stays under the temporary name it was
# moved to, which the message gives.
procedure main()
end
