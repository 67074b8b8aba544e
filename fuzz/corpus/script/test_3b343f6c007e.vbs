If 1 > 2 Then
WScript.Echo "a"
ElseIf 2 > 1 Then
WScript.Echo "b"
Else
WScript.Echo "c"
End If