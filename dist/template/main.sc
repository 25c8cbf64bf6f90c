// Task 1 starts here.
function Task1_Main()
end
