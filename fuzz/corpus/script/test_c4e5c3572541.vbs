Set r = New RegExp : r.Pattern = "(\d+)-(\d+)" : r.Global = True
Set ms = r.Execute("a 12-34 b 5-6") : WScript.Echo ms.Count, ms(1).FirstIndex, ms(0).SubMatches(1), ms(1)
WScript.Echo r.Replace("1-2 3-4", "$2:$1"), r.Test("none")