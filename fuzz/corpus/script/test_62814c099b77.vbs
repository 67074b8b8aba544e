Set r = CreateObject("VBScript.RegExp") : r.Pattern = "^b" : r.IgnoreCase = True : r.MultiLine = True
WScript.Echo r.Test("a" & vbLf & "B"), r.Replace("bb", "x")