-- Static fields of this class and another (the port of PageMain.java beside it): the
-- fields live in one table per class.
local PageMain = { counter = 0, sum = 0 }
local Totals = { count = 0 }

for _ = 0, 20000000 - 1 do
    PageMain.counter = PageMain.counter + 1
    PageMain.sum = PageMain.sum + PageMain.counter
    Totals.count = Totals.count + (PageMain.counter & 7)
end
print("fields " .. PageMain.counter .. " " .. PageMain.sum .. " " .. Totals.count)
