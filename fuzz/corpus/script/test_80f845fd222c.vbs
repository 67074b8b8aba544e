Select Case 3
 Case "x" : WScript.Echo "x"
 Case 3 : WScript.Echo "three"
End Select