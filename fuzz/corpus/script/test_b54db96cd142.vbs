On Error Resume Next
Foo 1
WScript.Echo Err.Number