-- pat_words: the number of words (maximal runs of lower-case letters) in
-- the shared pattern text, and their total length, with LPeg.
local lpeg = require "lpeg"
local f = assert(io.open(os.getenv("BENCH_PATTEXT"), "rb"))
local text = f:read("a")
f:close()
local n, total = 0, 0
local word = lpeg.R("az") ^ 1
local pos = 1
local search = (1 - lpeg.R("az")) ^ 0 * lpeg.Cp() * word * lpeg.Cp()
while true do
   local s, e = search:match(text, pos)
   if not s then break end
   n = n + 1
   total = total + (e - s)
   pos = e
end
print("pat_words", n, total)
