# The object encoder of the class library: turns a value into one line of
# text from which the decoder (decode.qnt) rebuilds an equal structure, with
# shared and cyclic parts shared again.
#
# The text is a sequence of fields separated by "|".  A value begins with the
# field of its type name:
#   null                          no further field
#   integer, real                 the number as its string image
#   string                        the string, escaped
#   list                          the size, then each element as a value
#   table                         the default value, the size, then the key
#                                 and the value of each entry (keys sorted)
#   object                        the class-object form: the class name, the
#                                 pair count n, then n times the key and the
#                                 value
# Lists, tables and objects are numbered from 1 in the order in which they
# are first written (at their type-name field, before their contents); a
# value met again is written as its number alone, and a field of decimal
# digits alone therefore always means such a reference.  A string, a class
# name and a key keep every character from " " to "~" except "\" and "|";
# any other byte is written as "\" and its code in three decimal digits, so
# the line never holds a field separator or a line end of its own.
#
# An object's pairs are its members, by name, for this base encoder;
# subclasses override encode_class to write other objects the same way.
# Values of other types (csets, procedures, plain records, ...) cannot be
# encoded: encode fails.

link object, strbuf

record Encode__state(__s, __m, buf, seen, ntags, nfields)
record Encode__methods(get_class_name, encode, encode_value, encode_class, note_tag, put_field)
global Encode__oprec

procedure Encode()
   local self
   initial Encode__oprec := Encode__methods(Object_get_class_name, Encode_encode, Encode_encode_value,
                                            Encode_encode_class, Encode_note_tag, Encode_put_field)
   self := Encode__state(&null, Encode__oprec)
   self.__s := self
   return self
end

# The encoding of x, or failure when x holds a value that cannot be encoded.
# Every call starts afresh: references never reach into an earlier line.
procedure Encode_encode(self, x)
   self.buf := StringBuf()
   self.seen := table()
   self.ntags := 0
   self.nfields := 0
   self.encode_value(x) | fail
   return self.buf.get_string()
end

procedure Encode_encode_value(self, x)
   local t, y
   if t := \self.seen[x] then
      return self.put_field(t)
   case type(x) of {
      "null": self.put_field("null")
      "integer": { self.put_field("integer"); self.put_field(x) }
      "real": { self.put_field("real"); self.put_field(x) }
      "string": { self.put_field("string"); self.put_field(encode_escape(x)) }
      "list": {
         self.put_field("list")
         self.note_tag(x)
         self.put_field(*x)
         every y := !x do
            self.encode_value(y) | fail
      }
      "table": {
         self.put_field("table")
         self.note_tag(x)
         # A key never entered (a fresh list) yields the default.
         self.encode_value(x[[]]) | fail
         self.put_field(*x)
         every y := !sort(x) do {
            self.encode_value(y[1]) | fail
            self.encode_value(y[2]) | fail
         }
      }
      default: {
         classname(x) | fail
         self.put_field("object")
         self.encode_class(x) | fail
      }
   }
   return
end

# The class-object form of an instance: its members as the pairs.  The
# instance is numbered here, before its contents, so that a member that
# refers back to it is written as a reference.
procedure Encode_encode_class(self, x)
   local names, k
   self.note_tag(x)
   self.put_field(encode_escape(classname(x)))
   names := membernames(classname(x))
   self.put_field(*names)
   every k := !names do {
      self.put_field(encode_escape(k))
      self.encode_value(x[k]) | fail
   }
   return
end

procedure Encode_note_tag(self, x)
   self.seen[x] := self.ntags +:= 1
   return
end

procedure Encode_put_field(self, s)
   if self.nfields > 0 then
      self.buf.add("|")
   self.buf.add(s)
   self.nfields +:= 1
   return
end

procedure encode_escape(s)
   local r
   static plain
   initial plain := &ascii[33:128] -- '\\|'
   r := ""
   s ? until pos(0) do
      r ||:= tab(many(plain)) | ("\\" || right(ord(move(1)), 3, "0"))
   return r
end
