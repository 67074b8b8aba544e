Set r = New RegExp : r.Pattern = "(a)|(b)" : r.Global = True
For Each m In r.Execute("ab") : s = s & m.FirstIndex & ":" & m.Length & ":" & IsEmpty(m.SubMatches(0)) & " " : Next
For Each g In r.Execute("b")(0).SubMatches : s = s & "[" & g & "]" : Next
WScript.Echo s