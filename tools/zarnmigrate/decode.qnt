# The object decoder of the class library: rebuilds the value that the
# encoder (encode.qnt, whose header describes the text) wrote as one line.
#
# Decoding fails, rather than guessing, when the text is not such a line: an
# unknown type name, a field missing, a size or count that is not a whole
# number of 0 or more, a malformed number or escape, a reference to a number
# not given yet, or fields left over after the value.  A table is numbered
# before its default is read, like every composite value, but it can be made
# only once the default is known: a reference to it from inside its own
# default finds no value yet and fails.
#
# The base decoder makes an object by calling the constructor procedure named
# by the class name without arguments and then assigning each pair to the
# member of that name; subclasses override decode_class to build other
# values from the same form.

link object

record Decode__state(__s, __m, fields, pos, tags)
record Decode__methods(get_class_name, decode, decode_value, decode_class, note_tag, read_field, read_count)
global Decode__oprec

procedure Decode(s)
   local self
   initial Decode__oprec := Decode__methods(Object_get_class_name, Decode_decode, Decode_decode_value,
                                            Decode_decode_class, Decode_note_tag, Decode_read_field,
                                            Decode_read_count)
   self := Decode__state(&null, Decode__oprec)
   self.__s := self
   Decode_init(self, s)
   return self
end

# Shared by the constructors of the subclasses.
procedure Decode_init(self, s)
   local l
   l := []
   s ? {
      while put(l, tab(upto('|'))) do
         move(1)
      put(l, tab(0))
   }
   self.fields := l
   self.pos := 0
   self.tags := []
   return
end

# The value the whole text encodes, or failure.
procedure Decode_decode(self)
   local x
   self.pos := 0
   self.tags := []
   x := self.decode_value() | fail
   self.pos = *self.fields | fail
   return x
end

procedure Decode_decode_value(self)
   local f, x, l, t, n, i, d, k
   f := self.read_field() | fail
   if f ? (tab(many(&digits)) & pos(0)) then {
      x := self.tags[integer(f)] | fail
      return \x
   }
   case f of {
      "null": return &null
      "integer": return decode_integer(self.read_field())
      "real": return real(self.read_field())
      "string": return decode_unescape(self.read_field())
      "list": {
         l := []
         self.note_tag(l)
         n := self.read_count() | fail
         every 1 to n do {
            x := self.decode_value() | fail
            put(l, x)
         }
         return l
      }
      "table": {
         self.note_tag(&null)
         i := *self.tags
         d := self.decode_value() | fail
         t := table(d)
         self.tags[i] := t
         n := self.read_count() | fail
         every 1 to n do {
            k := self.decode_value() | fail
            x := self.decode_value() | fail
            t[k] := x
         }
         return t
      }
      "object": return self.decode_class()
   }
end

procedure Decode_decode_class(self)
   local name, c, o, n, k, x
   name := decode_unescape(self.read_field()) | fail
   c := proc(name) | fail
   o := c() | fail
   classname(o) == name | fail
   self.note_tag(o)
   n := self.read_count() | fail
   every 1 to n do {
      k := decode_unescape(self.read_field()) | fail
      x := self.decode_value() | fail
      (o[k] := x) | fail
   }
   return o
end

procedure Decode_note_tag(self, x)
   put(self.tags, x)
   return
end

# The next field, or failure at the end of the text.
procedure Decode_read_field(self)
   local f
   self.pos < *self.fields | fail
   f := self.fields[self.pos +:= 1]
   return f
end

# A size or count: decimal digits alone.
procedure Decode_read_count(self)
   local f
   f := self.read_field() | fail
   f ? (tab(many(&digits)) & pos(0)) | fail
   return integer(f)
end

procedure decode_integer(f)
   f ? (="-" | "", tab(many(&digits)), pos(0)) | fail
   return integer(f)
end

procedure decode_unescape(f)
   local r, d
   r := ""
   f ? {
      while r ||:= tab(upto('\\')) do {
         move(1)
         d := move(3) | fail
         (d ? (tab(many(&digits)) & pos(0)) & d <= 255) | fail
         r ||:= char(d)
      }
      r ||:= tab(0)
   }
   return r
end
