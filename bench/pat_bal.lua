-- pat_bal: the outermost balanced parenthesised groups of the shared
-- pattern text: their number and total length, with a recursive LPeg
-- grammar.
local lpeg = require "lpeg"
local f = assert(io.open(os.getenv("BENCH_PATTEXT"), "rb"))
local text = f:read("a")
f:close()
local P, S, V = lpeg.P, lpeg.S, lpeg.V
local bal = P { "(" * ((1 - S "()") + V(1)) ^ 0 * ")" }
local search = (1 - P "(") ^ 0 * lpeg.Cp() * bal * lpeg.Cp()
local n, total, pos = 0, 0, 1
while true do
   local s, e = search:match(text, pos)
   if not s then break end
   n = n + 1
   total = total + (e - s)
   pos = e
end
print("pat_bal", n, total)
