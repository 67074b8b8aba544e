On Error Resume Next
s = "x"
Do While CInt(s) > 0
i = i + 1 : If i = 3 Then s = "0"
Loop
WScript.Echo i