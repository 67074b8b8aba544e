Sub Keep(ByVal x) : x = 0 : End Sub
Function Twice(x) : x = x * 2 : Twice = x : End Function
a = Array(3) : Keep a(0) : y = Twice(a(0)) : WScript.Echo a(0), y