// Modbus registers: input register 1 shows the digital input word, input register 2 axis 1's
// position x10; the script counts in holding register 10 and reads it back. Open the Modbus view.
// Watch Count, Back and Done.
Count = 0
Back = -1
Done = 0

function Task1_Main()
  mbus.modbusinit(2, 1, 502, 115200, 0)  // TCP, slave 1
  mbus.setregmap(1, 1, 0)                // input register 1: input word
  mbus.setregmap(2, 3, 1)                // input register 2: axis 1 position x10
  while Count < 20 do
    Count = Count + 1
    mbus.setreg(3, 10, Count)
    Back = mbus.getreg(3, 10)
    if Back ~= Count then
      print("holding register 10 reads " .. Back)
      return
    end
    delay(10)
  end
  print("inputs word " .. mbus.getreg(2, 1) .. ", holding 10 = " .. Back)
  Done = 1
end
