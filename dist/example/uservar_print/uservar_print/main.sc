// User variables and print: the script keeps a recipe in the controller's user-variable area (type 0,
// 64-bit floats), reads it back and prints a table to the output pane. Watch Total and Done.
Total = 0
Done = 0

Recipe = { 12.5, 7.25, 3.0 }

function Task1_Main()
  for i, v in ipairs(Recipe) do
    mc.setvar(0, i - 1, v)
  end
  mc.setvar(2, 0, #Recipe)       // 32-bit integer 0: the count
  for i = 1, mc.getvar(2, 0) do
    local v = mc.getvar(0, i - 1)
    print(string.format("step %d: %.2f", i, v))
    Total = Total + v
  end
  print("total " .. Total)
  meminfo()
  Done = 1
end
