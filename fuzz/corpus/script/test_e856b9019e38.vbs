On Error Resume Next
s = "x"
While CInt(s) > 0
i = i + 1 : If i = 2 Then s = "0"
Wend
WScript.Echo i