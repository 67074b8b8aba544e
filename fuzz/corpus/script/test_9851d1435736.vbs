For i = 1 To 3 : ExecuteGlobal "Dim v" & i & " : v" & i & " = " & i : Next
WScript.Echo v1 + v2 + v3