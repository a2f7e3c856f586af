-- Static calls and recursion (the port of PageMain.java beside it).
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end

local function add(a, b)
    return a + b
end

-- Java's int: the low 32 bits, signed.
local function int32(x)
    x = x & 0xFFFFFFFF
    if x >= 0x80000000 then x = x - 0x100000000 end
    return x
end

local f = fib(30)
local s = 0
for i = 0, 10000000 - 1 do s = add(s, i) end
print("calls " .. f .. " " .. int32(s))
