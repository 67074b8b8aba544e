On Error Resume Next
If False Then
WScript.Echo "a"
ElseIf Check() Then
WScript.Echo "elseif"
Else
WScript.Echo "else"
End If
Function Check() : Check = CInt("x") : End Function