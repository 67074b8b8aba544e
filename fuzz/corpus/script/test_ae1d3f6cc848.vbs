Set r = New RegExp : r.Pattern = "o" : r.Global = True
WScript.Echo r.Replace("foo boo", "0"), r.Replace("xox", "[$`|$']")