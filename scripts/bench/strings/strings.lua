-- String building with builders and concatenation (the port of PageMain.java beside it):
-- the builder is a table of parts joined once.
local total = 0
for round = 0, 200000 - 1 do
    local sb = {}
    for i = 0, 9 do
        sb[#sb + 1] = i
        sb[#sb + 1] = ","
    end
    local s = table.concat(sb) .. round
    local at = string.find(s, "9,", 1, true)
    total = total + #s + (at and at - 1 or -1)
end
print("strings " .. total)
