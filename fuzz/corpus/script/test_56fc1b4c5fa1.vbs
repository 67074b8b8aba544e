c = True
If c Then x = 1 End If
Sub S() WScript.Echo "one line" End Sub
S : WScript.Echo x