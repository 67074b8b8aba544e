On Error Resume Next
x = Fail()
WScript.Echo Err.Number, Err.Description, "after"
Function Fail() : Fail = 1 : y = 1 / 0 : Fail = 2 : End Function