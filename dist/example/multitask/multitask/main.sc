// Two work tasks at different paces, and the cyclic task (every 10 ms) that samples them.
// Watch Fast, Slow, Ticks and Done.
Fast = 0
Slow = 0
Ticks = 0
Done = 0

function Task1_Main()
  while true do
    Fast = Fast + 1
    delay(5)
  end
end

function Task2_Main()
  while true do
    Slow = Slow + 1
    delay(50)
  end
end

// The cyclic task runs once per period; it must return quickly.
function TM_Task1_Main()
  Ticks = Ticks + 1
  if Ticks >= 20 and Fast > Slow and Slow > 0 then
    Done = 1
  end
end
