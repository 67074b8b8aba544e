Sub P : WScript.Echo 1 : End Sub
Sub P : WScript.Echo 2 : End Sub
P : GetRef("P")()