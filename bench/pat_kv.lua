-- pat_kv: the key=value pairs of the shared pattern text: their number,
-- the sum of the values and the total length of the keys, with LPeg.
local lpeg = require "lpeg"
local f = assert(io.open(os.getenv("BENCH_PATTEXT"), "rb"))
local text = f:read("a")
f:close()
local R, C, P = lpeg.R, lpeg.C, lpeg.P
local pair = C(R("az") ^ 1) * "=" * C(R("09") ^ 1)
-- The leftmost pair from a position, as a regular-expression search finds it.
local search = P { lpeg.Cp() * pair * lpeg.Cp() + 1 * lpeg.V(1) }
local n, total, keys, pos = 0, 0, 0, 1
while true do
   local s, k, v, e = search:match(text, pos)
   if not s then break end
   n = n + 1
   total = total + tonumber(v)
   keys = keys + #k
   pos = e
end
print("pat_kv", n, total, keys)
