Set r = New RegExp : r.Pattern = "x*" : r.Global = True
WScript.Echo r.Replace("abc", "-"), r.Execute("axxb").Count