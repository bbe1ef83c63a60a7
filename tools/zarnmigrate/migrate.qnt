# The conversion of a layout: the layout line at the end of a program laid
# out with Zarn is decoded into class proxies, whose pairs the conversion
# table rewrites for the current class library while they are read, and the
# proxies are encoded again as the new layout line.
#
# Classes are spelled by the run time's conventions (see object.qnt).  Every
# method that can do nothing still returns: a method that fails makes the
# decoding of the whole layout fail, which is how an action refuses a value
# it cannot convert.

link encode, decode

# ---------------------------------------------------------------- actions

record Action__state(__s, __m)
record Action__methods(apply)
global Action__oprec

procedure Action()
   local self
   initial Action__oprec := Action__methods(Action_apply)
   self := Action__state(&null, Action__oprec)
   self.__s := self
   return self
end

procedure Action_apply(self)
   runerr(700, "method apply()")
end

# The value moves to another key.
record RenameAction__state(__s, __m, new_key)
record RenameAction__methods(apply)
global RenameAction__oprec

procedure RenameAction(new_key)
   local self
   initial RenameAction__oprec := RenameAction__methods(RenameAction_apply)
   self := RenameAction__state(&null, RenameAction__oprec, new_key)
   self.__s := self
   return self
end

procedure RenameAction_apply(self, decode, proxy, key, val)
   proxy.add(self.new_key, val)
   return
end

# The key keeps a fixed value, whatever the layout held.
record ChangeAction__state(__s, __m, new_val)
record ChangeAction__methods(apply)
global ChangeAction__oprec

procedure ChangeAction(new_val)
   local self
   initial ChangeAction__oprec := ChangeAction__methods(ChangeAction_apply)
   self := ChangeAction__state(&null, ChangeAction__oprec, new_val)
   self.__s := self
   return self
end

procedure ChangeAction_apply(self, decode, proxy, key, val)
   proxy.add(key, self.new_val)
   return
end

# The key is dropped.
record RemoveAction__state(__s, __m)
record RemoveAction__methods(apply)
global RemoveAction__oprec

procedure RemoveAction()
   local self
   initial RemoveAction__oprec := RemoveAction__methods(RemoveAction_apply)
   self := RemoveAction__state(&null, RemoveAction__oprec)
   self.__s := self
   return self
end

procedure RemoveAction_apply(self, decode, proxy, key, val)
   return
end

# An extra: a pair the current library needs that old layouts never held,
# added after all the decoded pairs.
record AddAction__state(__s, __m, key, val)
record AddAction__methods(apply)
global AddAction__oprec

procedure AddAction(key, val)
   local self
   initial AddAction__oprec := AddAction__methods(AddAction_apply)
   self := AddAction__state(&null, AddAction__oprec, key, val)
   self.__s := self
   return self
end

procedure AddAction_apply(self, decode, proxy)
   proxy.add(self.key, self.val)
   return
end

# "Var Category" of a component becomes "Class Variable", and a component
# that had no category gets the handler the builder used to generate for it.
record VarCategoryAction__state(__s, __m)
record VarCategoryAction__methods(apply)
global VarCategoryAction__oprec

procedure VarCategoryAction()
   local self
   initial VarCategoryAction__oprec := VarCategoryAction__methods(VarCategoryAction_apply)
   self := VarCategoryAction__state(&null, VarCategoryAction__oprec)
   self.__s := self
   return self
end

procedure VarCategoryAction_apply(self, decode, proxy, key, val)
   local name
   if /val then {
      proxy.add("Class Variable", 1)
      if name := proxy.get_value("Name") then {
         name := handler_name(name) | fail
         proxy.add("Event Handlers", [["ACTION_EVENT", name]])
      }
   }
   else if val === 1 then
      proxy.add("Class Variable", 1)
   else if val === 2 then
      proxy.add("Class Variable", &null)
   return
end

# The same for menu items, whose handler is one method.
record MenuVarCategoryAction__state(__s, __m)
record MenuVarCategoryAction__methods(apply)
global MenuVarCategoryAction__oprec

procedure MenuVarCategoryAction()
   local self
   initial MenuVarCategoryAction__oprec := MenuVarCategoryAction__methods(MenuVarCategoryAction_apply)
   self := MenuVarCategoryAction__state(&null, MenuVarCategoryAction__oprec)
   self.__s := self
   return self
end

procedure MenuVarCategoryAction_apply(self, decode, proxy, key, val)
   local name
   if /val then {
      proxy.add("Class Variable", 1)
      if name := proxy.get_value("Name") then {
         name := handler_name(name) | fail
         proxy.add("Event Method", name)
      }
   }
   else if val === 1 then
      proxy.add("Class Variable", 1)
   else if val === 2 then
      proxy.add("Class Variable", &null)
   return
end

# The handler of a component is "handle_" and its name.  A name that is no
# string (a list, say) names no handler: the layout is damaged, and
# converting it anyway would end in a run-time error, so the decoding fails
# instead.
procedure handler_name(name)
   return "handle_" || string(name)
end

# The old "Components" list becomes "Children", and each child learns its
# parent.  Anything but a list of class proxies cannot be linked this way:
# the layout is refused rather than half converted.
record ChildrenAction__state(__s, __m)
record ChildrenAction__methods(apply)
global ChildrenAction__oprec

procedure ChildrenAction()
   local self
   initial ChildrenAction__oprec := ChildrenAction__methods(ChildrenAction_apply)
   self := ChildrenAction__state(&null, ChildrenAction__oprec)
   self.__s := self
   return self
end

procedure ChildrenAction_apply(self, decode, proxy, key, val)
   local c
   type(val) == "list" | fail
   every c := !val do
      type(c) == "ClassProxy__state" | fail
   proxy.add("Children", val)
   every c := !val do
      c.add("Parent Component", proxy)
   return
end

# ------------------------------------------------------------- converters

# How the pairs of one layout class are rewritten: an action per key that
# changes, the pairs of every other key kept as they are, then the extras.
record Converter__state(__s, __m, orig_name, new_name, actions, extras)
record Converter__methods(add_action, add_extra, get_new_name, get_orig_name, apply_extras, apply)
global Converter__oprec

procedure Converter(s, t)
   local self
   initial Converter__oprec := Converter__methods(Converter_add_action, Converter_add_extra,
                                                  Converter_get_new_name, Converter_get_orig_name,
                                                  Converter_apply_extras, Converter_apply)
   self := Converter__state(&null, Converter__oprec, s, \t | s, table(), [])
   self.__s := self
   return self
end

procedure Converter_add_action(self, key, a)
   self.actions[key] := a
   return
end

procedure Converter_add_extra(self, a)
   put(self.extras, a)
   return
end

procedure Converter_get_new_name(self)
   return .self.new_name
end

procedure Converter_get_orig_name(self)
   return .self.orig_name
end

procedure Converter_apply_extras(self, decode, proxy)
   local a
   every a := !self.extras do
      a.apply(decode, proxy) | fail
   return
end

procedure Converter_apply(self, decode, proxy, key, val)
   local a
   if a := \self.actions[key] then
      return a.apply(decode, proxy, key, val)
   proxy.add(key, val)
   return
end

record ConverterSet__state(__s, __m, map)
record ConverterSet__methods(add, get_converter)
global ConverterSet__oprec

procedure ConverterSet()
   local self
   initial ConverterSet__oprec := ConverterSet__methods(ConverterSet_add, ConverterSet_get_converter)
   self := ConverterSet__state(&null, ConverterSet__oprec, table())
   self.__s := self
   return self
end

procedure ConverterSet_add(self, c)
   self.map[c.get_orig_name()] := c
   return
end

procedure ConverterSet_get_converter(self, s)
   local c
   c := \self.map[s] | fail
   return c
end

# ---------------------------------------------------------------- proxies

# A layout object of any class, as a name and its pairs in order.  A key may
# occur more than once: the class library reads such a list pair by pair.
record ClassProxy__state(__s, __m, name, l)
record ClassProxy__methods(add, get_name, get_map, get_value)
global ClassProxy__oprec

procedure ClassProxy(name)
   local self
   initial ClassProxy__oprec := ClassProxy__methods(ClassProxy_add, ClassProxy_get_name,
                                                    ClassProxy_get_map, ClassProxy_get_value)
   self := ClassProxy__state(&null, ClassProxy__oprec, name, [])
   self.__s := self
   return self
end

procedure ClassProxy_add(self, name, val)
   put(self.l, [name, val])
   return
end

procedure ClassProxy_get_name(self)
   return .self.name
end

procedure ClassProxy_get_map(self)
   return .self.l
end

procedure ClassProxy_get_value(self, s)
   local p, v
   every p := !self.l do
      if p[1] == s then {
         v := p[2]
         return v
      }
end

# -------------------------------------------------- decoding and encoding

# Class objects are read into proxies, converted on the way by the set.
record CustomDecode__state(__s, __m, fields, pos, tags, cs)
record CustomDecode__methods(get_class_name, decode, decode_value, decode_class, note_tag, read_field, read_count)
global CustomDecode__oprec

procedure CustomDecode(cs, s)
   local self
   initial CustomDecode__oprec := CustomDecode__methods(Object_get_class_name, Decode_decode,
                                                        Decode_decode_value, CustomDecode_decode_class,
                                                        Decode_note_tag, Decode_read_field,
                                                        Decode_read_count)
   self := CustomDecode__state(&null, CustomDecode__oprec)
   self.__s := self
   self.cs := cs
   Decode_init(self, s)
   return self
end

# The proxy is numbered before its pairs are read, so that a child's pair
# can refer back to it.
procedure CustomDecode_decode_class(self)
   local name, c, proxy, n, key, val
   name := decode_unescape(self.read_field()) | fail
   if c := self.cs.get_converter(name) then {
      proxy := ClassProxy(c.get_new_name())
      self.note_tag(proxy)
      n := self.read_count() | fail
      every 1 to n do {
         key := decode_unescape(self.read_field()) | fail
         val := self.decode_value() | fail
         c.apply(self, proxy, key, val) | fail
      }
      c.apply_extras(self, proxy) | fail
   }
   else {
      proxy := ClassProxy(name)
      self.note_tag(proxy)
      n := self.read_count() | fail
      every 1 to n do {
         key := decode_unescape(self.read_field()) | fail
         val := self.decode_value() | fail
         proxy.add(key, val)
      }
   }
   return proxy
end

# Proxies are written in the class-object form under their own name, with
# their pairs in order.
record CustomEncode__state(__s, __m, buf, seen, ntags, nfields)
record CustomEncode__methods(get_class_name, encode, encode_value, encode_class, note_tag, put_field)
global CustomEncode__oprec

procedure CustomEncode()
   local self
   initial CustomEncode__oprec := CustomEncode__methods(Object_get_class_name, Encode_encode,
                                                        Encode_encode_value, CustomEncode_encode_class,
                                                        Encode_note_tag, Encode_put_field)
   self := CustomEncode__state(&null, CustomEncode__oprec)
   self.__s := self
   return self
end

procedure CustomEncode_encode_class(self, o)
   local l, p
   self.note_tag(o)
   self.put_field(encode_escape(o.get_name()))
   l := o.get_map()
   self.put_field(*l)
   every p := !l do {
      self.put_field(encode_escape(p[1]))
      self.encode_value(p[2]) | fail
   }
   return
end

# ------------------------------------------------------- conversion table

procedure create_cc_converter(s)
   local c
   c := Converter(s)
   c.add_action("Var Category", VarCategoryAction())
   c.add_extra(AddAction("Import Name", "gui"))
   return c
end

procedure create_cmc_converter(s)
   local c
   c := Converter(s)
   c.add_action("Var Category", MenuVarCategoryAction())
   c.add_extra(AddAction("Import Name", "gui"))
   return c
end

# The six placement pairs that overlay and tab items gained.
procedure add_placement_extras(c)
   c.add_extra(AddAction("X Spec", 0))
   c.add_extra(AddAction("Y Spec", 0))
   c.add_extra(AddAction("W Spec", "100%"))
   c.add_extra(AddAction("H Spec", "100%"))
   c.add_extra(AddAction("X Align", "l"))
   c.add_extra(AddAction("Y Align", "t"))
   return
end

procedure create_converterset()
   local cs, c, s
   cs := ConverterSet()

   c := Converter("Canvas")
   c.add_action("Gen Methods", RemoveAction())
   c.add_extra(AddAction("SuperClass Name", "Dialog"))
   c.add_extra(AddAction("Import Name", "gui"))
   cs.add(c)

   c := create_cc_converter("CanvasBorder")
   c.add_action("Components", ChildrenAction())
   cs.add(c)

   cs.add(create_cc_converter("CanvasButton"))

   c := Converter("CanvasButtonGroup")
   c.add_extra(AddAction("Import Name", "gui"))
   cs.add(c)

   cs.add(create_cc_converter("CanvasCheckBox"))

   c := Converter("CanvasCheckBoxGroup")
   c.add_extra(AddAction("Import Name", "gui"))
   cs.add(c)

   cs.add(create_cmc_converter("CanvasCheckBoxMenuItem"))
   cs.add(create_cc_converter("CanvasCustom"))

   c := create_cc_converter("CanvasEditableTextList")
   c.add_action("Draw Border", ChangeAction(1))
   cs.add(c)

   every s := "CanvasEditList" | "CanvasIcon" | "CanvasIconButton" | "CanvasImage" | "CanvasLabel" |
         "CanvasList" do
      cs.add(create_cc_converter(s))

   c := create_cmc_converter("CanvasMenu")
   c.add_action("Menus", RenameAction("Children"))
   cs.add(c)

   every s := "CanvasMenuBar" | "CanvasMenuButton" do
      cs.add(create_cc_converter(s))
   cs.add(create_cmc_converter("CanvasMenuSeparator"))

   c := create_cc_converter("CanvasOverlayItem")
   c.add_action("Components", ChildrenAction())
   add_placement_extras(c)
   cs.add(c)

   every s := "CanvasOverlaySet" | "CanvasPanel" do {
      c := create_cc_converter(s)
      c.add_action("Components", ChildrenAction())
      cs.add(c)
   }

   cs.add(create_cc_converter("CanvasScrollBar"))

   c := create_cc_converter("CanvasTabItem")
   c.add_action("Components", ChildrenAction())
   add_placement_extras(c)
   cs.add(c)

   every s := "CanvasTable" | "CanvasTableColumn" do
      cs.add(create_cc_converter(s))

   c := create_cc_converter("CanvasTabSet")
   c.add_action("Components", ChildrenAction())
   cs.add(c)

   every s := "CanvasTextButton" | "CanvasTextField" do
      cs.add(create_cc_converter(s))

   c := create_cc_converter("CanvasTextList")
   c.add_action("Draw Border", ChangeAction(1))
   cs.add(c)

   cs.add(create_cmc_converter("CanvasTextMenuItem"))
   cs.add(create_cc_converter("CanvasToolBar"))
   return cs
end

# ------------------------------------------------------------ the program

# Copies the lines that `lines` (a co-expression) produces to the file out,
# up to the layout line, which is replaced by the converted layout; nothing
# after it is copied.  A layout that cannot be converted ends through
# quit(message), which does not return.
procedure migrate_lines(lines, out, cs, quit)
   local line, enc, x, s
   while line := @lines do {
      write(out, line)
      if line == "### Zarn layout ###" then {
         enc := @lines | quit("Couldn't read encoded line")
         x := CustomDecode(cs, enc[2:0] | "").decode() | quit("Couldn't decode")
         s := CustomEncode().encode(x) | quit("Couldn't encode")
         write(out, "#", s)
         break
      }
   }
   return
end
