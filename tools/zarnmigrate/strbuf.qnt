# A string buffer: the encoder collects the many small pieces of a layout
# line here and concatenates them once, instead of copying the growing line
# for every field.

record StringBuf__state(__s, __m, l)
record StringBuf__methods(add, get_string, clear)
global StringBuf__oprec

procedure StringBuf()
   local self
   initial StringBuf__oprec := StringBuf__methods(StringBuf_add, StringBuf_get_string, StringBuf_clear)
   self := StringBuf__state(&null, StringBuf__oprec, [])
   self.__s := self
   return self
end

procedure StringBuf_add(self, s)
   put(self.l, string(s))
   return
end

# Pieces are joined pairwise, level by level, so that each byte is copied
# about log2(pieces) times rather than once per later piece.
procedure StringBuf_get_string(self)
   local l, m, i
   l := self.l
   while *l > 1 do {
      m := []
      every i := 1 to *l by 2 do
         put(m, l[i] || (l[i + 1] | ""))
      l := m
   }
   self.l := l
   return l[1] | ""
end

procedure StringBuf_clear(self)
   self.l := []
   return
end
