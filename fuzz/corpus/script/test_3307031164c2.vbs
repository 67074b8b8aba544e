On Error Resume Next
If 1 / 0 = 1 Then
WScript.Echo "then"
Else
WScript.Echo "else"
End If
WScript.Echo Err.Number