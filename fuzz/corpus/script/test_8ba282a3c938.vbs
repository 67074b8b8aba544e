ExecuteGlobal "Sub Later : WScript.Echo ""later"" : End Sub"
Later