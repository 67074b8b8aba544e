total = 0
Sub Add(v) : total = total + v : End Sub
Add 2 : Add 3 : WScript.Echo total