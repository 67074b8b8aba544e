s = String(50000, "a") & String(50000, "b")
Set r = New RegExp : r.Pattern = "(a|b)*c"
WScript.Echo r.Test(s), r.Execute(s & "c")(0).Length