# The conversion of one layout through the tool's own modules, with the
# program's lines given by a co-expression and the result on standard
# output.  The old layout, written field by field below, exercises the whole
# conversion table: each proxy's pairs in the old order, then the new layout
# line, then its fields one per line for review.
link migrate

procedure old_layout()
   return [
      "object", "Canvas", 5,
         "Name", "string", "dlg",
         "Gen Methods", "integer", 1,
         "Size", "list", 2, "integer", 400, "real", 2.5,
         "Components", "list", 5,
            # A panel whose category comes after its name: the handler.
            "object", "CanvasPanel", 3,
               "Name", "string", "panel",
               "Var Category", "null",
               "Components", "list", 2,
                  "object", "CanvasButton", 2,
                     "Var Category", "integer", 1,
                     "Name", "string", "ok",
                  "object", "CanvasTextList", 3,
                     "Var Category", "integer", 2,
                     "Draw Border", "integer", 0,
                     "Name", "string", "list",
            # The category before the name: no handler; the added pair does
            # not replace the one there.
            "object", "CanvasLabel", 4,
               "Var Category", "null",
               "Name", "string", "label",
               "Import Name", "string", "old",
               "Label", "string", "a\\124b\\092c\\009",
            "object", "CanvasMenu", 3,
               "Name", "string", "file",
               "Var Category", "null",
               "Menus", "list", 1,
                  "object", "CanvasTextMenuItem", 2,
                     "Name", "string", "quit",
                     "Var Category", "integer", 7,
            "object", "CanvasOverlayItem", 1,
               "Components", "list", 0,
            # No converter; a key given twice; a table; a list referred
            # to again by its number (the "Size" list is number 2).
            "object", "MyWidget", 4,
               "Import Name", "string", "mine",
               "Import Name", "string", "again",
               "Props", "table", "integer", 0, 1, "string", "k", "real", 0.5,
               "Same Size", 2,
         "Extra", "null"]
end

procedure join(l)
   local s
   s := ""
   every s ||:= !l || "|"
   return s[1:-1]
end

procedure main()
   local old, lines, new
   old := join(old_layout())
   lines := ["procedure main()", "end", "", "### Zarn layout ###", "#" || old, "# not copied"]
   migrate_lines(create !lines, &output, create_converterset(), stop)
   write("--- fields of the new layout line")
   new := CustomEncode().encode(CustomDecode(create_converterset(), old).decode())
   new ? {
      while write(tab(upto('|'))) do
         move(1)
      write(tab(0))
   }
end
