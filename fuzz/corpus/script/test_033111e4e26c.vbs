Set r = New RegExp : r.Pattern = "^B$" : r.IgnoreCase = True
a = r.Test("a" & vbLf & "b") : r.MultiLine = True : b = r.Test("a" & vbLf & "b")
r.MultiLine = False : r.Pattern = "b$" : c = r.Test("b" & vbLf)
r.Pattern = "\u0041\x42[^]" : d = r.Test("AB" & vbLf)
WScript.Echo a, b, c, d