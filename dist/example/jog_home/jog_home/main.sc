// Single axis: enable, jog forward for a moment, stop, then home and move to a position.
// Watch Step, Pos and Done; the axis view shows axis 1 moving.
Step = 0
Pos = 0
Done = 0

function Task1_Main()
  mc.clear(1)
  mc.enable(1, 1)
  Step = 1
  mc.jog(1, 20)          // 20 units/s forward
  delay(300)
  mc.stop(1)
  mc.waitaxis(1)
  Step = 2
  mc.home(1)
  mc.waitaxis(1)
  if (mc.getsts(1) & 8) == 0 then
    print("homing failed, status " .. mc.getsts(1))
    return
  end
  Step = 3
  mc.moveabs(1, 5, 50)
  mc.waitaxis(1)
  Pos = mc.getpos(1)
  print("axis 1 homed and at " .. Pos)
  Done = 1
end
