# The ways a program's layout cannot be converted, one per run (the message
# ends the program): the marker as the last line, and a layout line that does
# not decode.  The lines before are in the output either way.
link migrate

procedure main(args)
   local lines
   lines := ["procedure main()", "end", "### Zarn layout ###"]
   case args[1] of {
      "last": &null
      "garbled": put(lines, "#object|Canvas|2|Name|string|dlg", "after")
      "empty": put(lines, "")
      "children": put(lines, "#object|CanvasPanel|1|Components|list|1|integer|3")
   }
   migrate_lines(create !lines, &output, create_converterset(), stop)
end
