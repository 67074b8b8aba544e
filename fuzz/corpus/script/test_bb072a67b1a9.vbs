i = 0 : Do While i < 5 : i = i + 1 : If i = 3 Then Exit Do
Loop : WScript.Echo i