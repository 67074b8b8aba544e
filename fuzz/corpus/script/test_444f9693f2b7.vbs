s = String(1048576, "a")
Set r = New RegExp : r.Pattern = "a*" : WScript.Echo r.Execute(s)(0).Length
r.Pattern = ".*x" : WScript.Echo r.Test(s), r.Test(s & "x")
r.Pattern = "[a-z]+$" : WScript.Echo r.Execute(s)(0).Length, r.Test(s & "1")