-- pat_rare: the occurrences of a rare literal in the shared pattern text,
-- and the sum of their positions, with LPeg.
local lpeg = require "lpeg"
local f = assert(io.open(os.getenv("BENCH_PATTEXT"), "rb"))
local text = f:read("a")
f:close()
local search = lpeg.P { lpeg.Cp() * "zqxj" + 1 * lpeg.V(1) }
local n, total, pos = 0, 0, 1
while true do
   local s = search:match(text, pos)
   if not s then break end
   n = n + 1
   total = total + s
   pos = s + 4
end
print("pat_rare", n, total)
