x = 1
Sub S : Dim x : x = 2 : ExecuteGlobal "x = 3" : WScript.Echo x : End Sub
S : WScript.Echo x