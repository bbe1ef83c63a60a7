# A fatal end removes the output only when this run wrote it: a file of the
# user's under the output name survives errors before the link.  A link with
# errors removes the output it wrote.
procedure main()
end
