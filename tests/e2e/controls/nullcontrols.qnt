# Controls on the null back end: their records answer every builtin that
# reads them; no one can answer a dialog, so every dialog fails.
procedure main()
   w := open("controls", "g") | stop("no window")
   write("button answers its window: ", if WinButton(w, "OK", 10, 10) === w then "yes" else "no")
   write("no name: ", image(WinButton(w)) | "failed")
   WinButton(w, "OK", 20, 20)      # the same name moves it
   WinScrollBar(w, "sb", 1, 10)
   &error := 10
   WinButton(w, "Go", "left") | write("x not integer: error ", &errornumber, " ", image(&errorvalue))
   WinScrollBar(w, "sb2", "low") | write("min not integer: error ", &errornumber)

   WinEditRegion(w, "ed", "first line\nsecond")
   write("text: ", image(WinEditRegion(w, "ed")))
   write("getsel, nothing selected: ", WinEditRegion(w, "ed", "!getsel"))
   WinEditRegion(w, "ed", "!setsel", 1, 6)
   writes("getsel:")
   every writes(" ", WinEditRegion(w, "ed", "!getsel"))
   write()
   write("set text not modified: ", image(WinEditRegion(w, "ed", "!modified")) | "failed")
   WinEditRegion(w, "ed", "!copy")
   WinEditRegion(w, "ed", "!setsel", 11, 11)
   WinEditRegion(w, "ed", "!paste")
   write("pasted: ", image(WinEditRegion(w, "ed")))
   write("modified: ", if WinEditRegion(w, "ed", "!modified") then "yes" else "no")
   WinEditRegion(w, "ed", "!modified=0")
   write("after !modified=0: ", if WinEditRegion(w, "ed", "!modified") then "yes" else "no")
   WinEditRegion(w, "ed", "!undo")
   write("undone: ", image(WinEditRegion(w, "ed")))
   WinEditRegion(w, "ed", "!setsel", 1, 6)
   WinEditRegion(w, "ed", "!cut")
   write("cut: ", image(WinEditRegion(w, "ed")))
   WinEditRegion(w, "ed", "!clear")
   write("clear, nothing selected: ", image(WinEditRegion(w, "ed")))
   write("bad font: ", image(WinEditRegion(w, "ed", "!font=sans,demi,bold")) | "failed")
   write("new region answers its window: ", if WinEditRegion(w, "ed2") === w then "yes" else "no")
   write("its text: ", image(WinEditRegion(w, "ed2")))

   L1 := ["File", "Open", "Quit"]
   L2 := ["Help", "About"]
   write("menu bar answers its window: ", if WinMenuBar(w, L1, L2) === w then "yes" else "no")
   every writes(!L1 | !L2, " ")
   write()
   WinMenuBar(w, L1, "Help") | write("not a list: error ", &errornumber, " ", image(&errorvalue))
   WinMenuBar(w, ["File", 3]) | write("not a string: error ", &errornumber, " ", image(&errorvalue))

   M := ["Save?"]
   B := ["Yes", "No", "Cancel"]
   write("select: ", WinSelectDialog(w, M, B) | "failed")
   write("Ok and Retry: ", WinSelectDialog(w, M, ["Ok", "Retry"]) | "failed")
   every writes(!M | !B, " ")
   write()
   WinSelectDialog(w, "Save?") | write("message not a list: error ", &errornumber)
   write("open: ", WinOpenDialog(w) | "failed")
   write("save: ", WinSaveDialog(w, "Save as:", "notes", 50, "Text|*.txt|") | "failed")
   write("colour: ", WinColorDialog(w, "red") | "failed")
   write("bad colour: ", WinColorDialog(w, "very red") | "failed")
   write("font: ", WinFontDialog(w) | "failed")
end
