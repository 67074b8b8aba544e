On Error Resume Next
Set r = New RegExp : r.Pattern = "a(b" : x = r.Test("ab")
WScript.Echo Err.Number, Err.Description