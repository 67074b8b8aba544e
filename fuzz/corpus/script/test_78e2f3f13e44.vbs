On Error Resume Next
Select Case 1 / 0
Case 5 : WScript.Echo "five"
Case Else : WScript.Echo "else"
End Select