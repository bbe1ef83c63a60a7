# seq stops with error 203 at the step that would leave the 64-bit range,
# and the report names the call of seq, long after the call was made.
procedure main()
   every write(seq(9223372036854775807))
end
