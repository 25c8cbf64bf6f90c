// A coordinated move of axes 1 and 2: each axis gets the share of the path speed that makes both
// arrive together, so the tool travels a straight line. Watch X, Y and Done.
X = 0
Y = 0
Done = 0

// Moves both axes in a straight line to (x, y) at path speed v.
function LineTo(x, y, v)
  local dx = x - mc.getpos(1)
  local dy = y - mc.getpos(2)
  local len = math.sqrt(dx * dx + dy * dy)
  if len == 0 then return end
  mc.moveabs(1, x, math.max(v * math.abs(dx) / len, 0.001))
  mc.moveabs(2, y, math.max(v * math.abs(dy) / len, 0.001))
  mc.waitaxis(1)
  mc.waitaxis(2)
end

function Task1_Main()
  for axis = 1, 2 do
    mc.clear(axis)
    mc.enable(axis, 1)
    mc.setpos(axis, 0)
  end
  LineTo(6, 8, 100)    // 10 units long
  LineTo(0, 8, 100)
  LineTo(0, 0, 100)
  X = mc.getpos(1)
  Y = mc.getpos(2)
  print(string.format("back at %.3f, %.3f", X, Y))
  Done = 1
end
