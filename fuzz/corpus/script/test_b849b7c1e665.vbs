On Error Resume Next
With Nothing.Missing
WScript.Echo "inside", Err.Number
End With