// IO interlock: output 1 (spindle) may only be on while input 1 (guard closed) is on and input 2
// (stop button) is off; output 2 (lamp) shows a fault. Inputs come from the controller's wiring: wire the
// guard switch to input 1 and the stop button to input 2 (the IO view shows inputs but cannot set them; in
// the simulator every input reads 0, so the spindle stays off and the lamp on). Watch Cycles, Spindle and
// Done, and the outputs in the IO view.
Cycles = 0
Spindle = 0
Done = 0

function Interlock()
  local guard = mc.getdi(1) == 1
  local stop = mc.getdi(2) == 1
  local run = guard and not stop
  mc.setdo(1, run)
  mc.setdo(2, not run)
  return run
end

function Task1_Main()
  while true do
    if Interlock() then Spindle = 1 else Spindle = 0 end
    if mc.getdo(1) ~= Spindle then
      print("interlock output does not follow")
      return
    end
    Cycles = Cycles + 1
    if Cycles >= 50 then Done = 1 end
    delay(10)
  end
end
