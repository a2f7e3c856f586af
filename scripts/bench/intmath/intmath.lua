-- Integer arithmetic in a tight loop (the port of PageMain.java beside it). Java's ints
-- wrap at 32 bits: a and b are kept as their low 32 bits, read signed where the sign
-- matters (the remainder, which truncates towards zero as Java's does).
local a, b, c = 1, 7, 0
for i = 0, 60000000 - 1 do
    a = (a * 31 + i) & 0xFFFFFFFF
    b = b ~ (a >> 3)
    local sb = b >= 0x80000000 and b - 0x100000000 or b
    local r = sb % 13
    if r ~= 0 and sb < 0 then r = r - 13 end
    c = (c + (a & 1023) - r) & 0xFFFFFFFF
end

local function int32(x)
    if x >= 0x80000000 then x = x - 0x100000000 end
    return x
end
print("intmath " .. int32(a) .. " " .. int32(b) .. " " .. int32(c))
