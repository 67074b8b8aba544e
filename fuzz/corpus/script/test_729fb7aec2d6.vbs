Sub Guarded() : On Error Resume Next : z = CInt("x") : WScript.Echo Err.Number : End Sub
Guarded
WScript.Echo "still running"