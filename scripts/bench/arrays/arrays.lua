-- Array reads and writes: a sieve and a prefix sum (the port of PageMain.java beside it).
-- Indexes run from 0 as in Java; each new array is filled with zeros as Java's are.
local n = 2000000
local total = 0
for _ = 0, 5 do
    local composite = {}
    for i = 0, n - 1 do composite[i] = 0 end
    local primes = 0
    for i = 2, n - 1 do
        if composite[i] == 0 then
            primes = primes + 1
            for j = i + i, n - 1, i do composite[j] = 1 end
        end
    end
    local prefix = {}
    for i = 0, n - 1 do prefix[i] = 0 end
    for i = 1, n - 1 do prefix[i] = prefix[i - 1] + composite[i] end
    total = total + primes + prefix[n - 1]
end
print("arrays " .. total)
