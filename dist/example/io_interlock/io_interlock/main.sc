// IO interlock: output 1 (spindle) may only be on while input 1 (guard closed) is on and input 2
// (stop button) is off; output 2 (lamp) shows a fault. Set the inputs in the IO view and watch the
// outputs follow. Watch Cycles, Spindle and Done.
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
