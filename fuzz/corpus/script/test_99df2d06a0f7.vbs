If True Then
 Sub Inner : WScript.Echo "inner" : End Sub
End If
Inner