For Each v In Array(1, 5, 12, -1)
Select Case v
Case 1, 2 : WScript.Echo "small"
Case 3 To 10 : WScript.Echo "mid"
Case Is > 10 : WScript.Echo "big"
Case Else : WScript.Echo "other"
End Select
Next