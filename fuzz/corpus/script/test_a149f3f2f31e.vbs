If x Then
WScript.Echo 1
