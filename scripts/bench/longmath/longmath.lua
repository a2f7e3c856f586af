-- Long arithmetic in a tight loop (the port of PageMain.java beside it). Lua's integers
-- are 64-bit and wrap as Java's longs do; the remainder truncates towards zero as Java's.
local a, b, c = 1, 7, 0
for i = 0, 40000000 - 1 do
    a = a * 6364136223846793005 + 1442695040888963407
    b = b ~ (a >> 17)
    local r = b % 13
    if r ~= 0 and b < 0 then r = r - 13 end
    c = c + ((a & 1023) - r)
end
print("longmath " .. a .. " " .. b .. " " .. c)
