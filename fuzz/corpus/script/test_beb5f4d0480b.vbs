On Error Resume Next
Select Case 2
Case 1 / 0 : WScript.Echo "a"
Case 2 : WScript.Echo "b"
End Select