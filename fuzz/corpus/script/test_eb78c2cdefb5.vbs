WScript.Echo Twice(4)
Function Twice(n) : Twice = n * 2 : End Function