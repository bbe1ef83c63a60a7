# The option and argument errors of the translator, each ending the run
# before anything is translated (see options.cmd).
procedure main()
end
