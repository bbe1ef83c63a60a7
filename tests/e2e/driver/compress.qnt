# An icode file larger than 1,000,000 bytes is compressed unless -Z.
procedure main()
end
